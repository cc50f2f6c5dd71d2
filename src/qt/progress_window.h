// The progress of a file command in a window of its own: the file's name, a
// bar and Cancel; after Cancel, the restore's progress without a Cancel.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace norvane {

class TProgressWindow : public QDialog {
    Q_OBJECT
public:
    TProgressWindow(QWidget* parent, const QString& fileName);

    void SetProgress(std::int64_t done, std::int64_t total);
    // From now on the window tells of the restore, which cannot be cancelled.
    void SetRestoring();
    bool Restoring() const { return FRestoring; }

    QLabel* Label() const { return FLabel; }
    QProgressBar* Bar() const { return FBar; }
    QPushButton* CancelButton() const { return FCancel; }

    // Esc, the Cancel button and the close box.
    void reject() override;

signals:
    void CancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString FFileName;
    QLabel* FLabel;
    QProgressBar* FBar;
    QPushButton* FCancel;
    bool FRestoring = false;
};

}  // namespace norvane
