// Form1: the main window with its three commands; it shows the password
// dialog when it first becomes visible, takes files dropped on its two file
// commands, and answers the application's requests.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

#include "app/application.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QPushButton;

namespace norvane {

class TDialogs;
class TFileCommandRun;
class TPasswordDlg;

class TForm1 : public QWidget, public TUserInterface {
    Q_OBJECT
public:
    // File dialogs open in the user's home folder until a file is chosen in them.
    explicit TForm1(TDialogs& dialogs);
    ~TForm1() override;

    TNorvaneApplication& Application() { return *FApplication; }
    TPasswordDlg& PasswordDlg() { return *FPasswordDlg; }
    QPushButton* Button1() const { return FButton1; }
    QPushButton* Button2() const { return FButton2; }
    QPushButton* Button3() const { return FButton3; }

    // TUserInterface.
    void SetFileCommandsEnabled(bool enabled) override;
    void ShowPasswordDialog() override;
    void HidePasswordDialog() override;
    bool ExecuteFileDialog(TFileDialog& dialog) override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool Ask(const std::string& question) override;
    TCommandChoice AskCommand(const std::string& question) override;
    TFileCommandResult RunFileCommand(const std::string& fileName, const TFileCommandWork& work) override;
    void CancelFileCommand() override;
    void EndProgram() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Drops on the window outside its buttons open the file.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs a command's handler; a file command only when none is under way.
    void Command(void (TNorvaneApplication::*handler)());
    // A drag over, or a drop on, Button1 or Button2.
    bool DragAndDrop(QPushButton* button, QEvent* event);
    // Whether a drag may end here: files, and the window takes drops now.
    bool TakesDrag(const QDropEvent& event) const;
    // Runs the drop's handler once the drop has ended, so that the program
    // the file came from is not kept waiting for it.
    void HandleDrop(QDropEvent& event,
                    void (TNorvaneApplication::*handler)(const std::vector<std::optional<std::string>>&));

    TDialogs& FDialogs;
    std::unique_ptr<TNorvaneApplication> FApplication;
    std::unique_ptr<TPasswordDlg> FPasswordDlg;
    QPushButton* FButton1;
    QPushButton* FButton2;
    QPushButton* FButton3;
    TFileCommandRun* FRun = nullptr;  // the file command under way
    bool FShown = false;              // FormShow ran
    QElapsedTimer FDialogShown;       // the dialog takes the main window's first activation soon after
};

}  // namespace norvane
