// The progress window of a file command, as the application layer words it:
// what runs on which file (the whole name, wrapped wherever it must be), the
// bar in percent, the bytes done, and Cancel; during the restore no Cancel and
// the keyboard on the window. Escape, a click on Cancel and the close box
// cancel; Enter does not. Its size is fixed, grown only for a long name.
#pragma once

#include <QDialog>

#include "app/desktop/user_interface.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace norvane {

class TProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit TProgressWindow(QWidget* parent);

    void Show(const TProgressView& view);
    bool Restoring() const { return FRestoring; }

    QLabel* Label() const { return FLabel; }
    QLabel* Bytes() const { return FBytes; }
    QProgressBar* Bar() const { return FBar; }
    QPushButton* CancelButton() const { return FCancel; }

    // Escape, the Cancel button and the close box.
    void reject() override;

signals:
    void CancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* FLabel;
    QLabel* FBytes;
    QProgressBar* FBar;
    QPushButton* FCancel;
    QString FLabelText;
    bool FRestoring = false;
};

}  // namespace norvane
