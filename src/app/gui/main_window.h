// Form1: the main window with its three commands; it shows the password
// dialog when it is shown and answers the application's requests.
#pragma once

#include <QWidget>
#include <memory>

#include "app/application.h"

class QPushButton;

namespace norvane {

class TDialogs;
class TPasswordDlg;

class TForm1 : public QWidget, public TUserInterface {
    Q_OBJECT
public:
    TForm1(TDialogs& dialogs, std::string programFolder);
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
    std::unique_ptr<TFileCommandObserver> FileProgress(const std::string& fileName) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs a command unless another one is still under way.
    void Command(void (TNorvaneApplication::*handler)());

    TDialogs& FDialogs;
    std::unique_ptr<TNorvaneApplication> FApplication;
    std::unique_ptr<TPasswordDlg> FPasswordDlg;
    QPushButton* FButton1;
    QPushButton* FButton2;
    QPushButton* FButton3;
    bool FBusy = false;
};

}  // namespace norvane
