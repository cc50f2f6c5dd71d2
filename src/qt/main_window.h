// Form1: the main window with its three commands, built from its design. It
// implements the application's user-interface seam over Qt: its boxes through
// TDialogs, the event loop and timer of a file command, the progress window,
// the note and the way back to the password dialog (Ctrl+P and the context
// menu); it forwards clicks and drops to the application.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/desktop/application.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEventLoop;
class QLabel;
class QPushButton;

namespace norvane {

class TDesktopProgress;
class TDialogs;
class TPasswordDlg;
class TProgressWindow;

class TForm1 : public QWidget, public TUserInterface {
    Q_OBJECT
public:
    // File dialogs open in the user's home folder until a file is chosen in
    // them. `slot`: which run of the program this is (TInstanceSlot), its
    // windows set apart from the other runs' by that many steps.
    explicit TForm1(TDialogs& dialogs, int slot = 0);
    ~TForm1() override;

    TNorvaneApplication& Application() { return *FApplication; }
    TPasswordDlg& PasswordDlg() { return *FPasswordDlg; }
    QPushButton* Button1() const { return FButton1; }
    QPushButton* Button2() const { return FButton2; }
    QPushButton* Button3() const { return FButton3; }
    QLabel* Note() const { return FNote; }
    TProgressWindow* ProgressWindow() const { return FProgress.get(); }
    // Shows the commands' progress outside the windows on the bus at
    // `address` in place of the session bus (a bus of a test's own).
    void UseDesktopBus(const QString& address);

    // TUserInterface.
    void SetFileCommandsEnabled(bool enabled) override;
    void FocusControl(const char* name) override;
    void ShowNote(const std::string& text) override;
    void EndProgram() override;
    void ShowPasswordDialog() override;
    void HidePasswordDialog() override;
    void EmptyPasswordField() override;
    void FocusPasswordField() override;
    bool AskPasswordAgain(const std::function<void(std::u16string_view)>& typed) override;
    bool ExecuteFileDialog(TFileDialog& dialog) override;
    void ShowMessage(const std::string& text) override;
    void ShowAbout(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool Ask(const std::string& question) override;
    TCommandChoice AskCommand(const std::string& question) override;
    TRecoveryChoice AskRecovery(const std::string& question) override;
    TEachChoice AskEach(const std::string& question) override;
    void DismissQuestion() override;
    void CloseBoxes() override;
    void Post(std::function<void()> call) override;
    void StartTimer(int milliseconds, std::function<void()> call) override;
    void StopTimer() override;
    void RunEventLoop() override;
    void QuitEventLoop() override;
    void ShowProgress(const TProgressView& view) override;
    void UpdateProgress(const TProgressView& view) override;
    void ActivateProgress() override;
    void HideProgress() override;
    void ShowCommandProgress(const TCommandProgress& progress) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Drops on the window outside its buttons open the file.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs a handler of the application as the event loop does.
    void Handle(const std::function<void()>& handler);
    // A drag over, or a drop on, a target: whether it may end there.
    bool TakesDrag(TDropTarget target, const QDropEvent& event) const;
    // Runs the drop's handler once the drop has ended, so that the program
    // the file came from is not kept waiting for it.
    void HandleDrop(TDropTarget target, QDropEvent& event);
    bool DragAndDrop(TDropTarget target, QEvent* event);
    // Sizes the window for its title and note, the buttons' column centred.
    void Arrange();
    // The window a box stands in front of: the active one of the program.
    QWidget* BoxParent();

    TDialogs& FDialogs;
    std::unique_ptr<TNorvaneApplication> FApplication;
    std::unique_ptr<TPasswordDlg> FPasswordDlg;
    std::unique_ptr<TProgressWindow> FProgress;
    std::unique_ptr<TDesktopProgress> FDesktopProgress;
    bool FActiveWhileRunning = false;  // a window of the program was active at the command's last report
    QPushButton* FButton1;
    QPushButton* FButton2;
    QPushButton* FButton3;
    QLabel* FNote;
    int FTitleWidth = 0;
    int FSlot = 0;
    QTimer FTimer;
    std::function<void()> FTimerCall;
    QPointer<QEventLoop> FLoop;
    bool FShown = false;  // FormShow ran
};

}  // namespace norvane
