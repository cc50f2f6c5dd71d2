// PasswordDlg: asks for the password without blocking the main window; OK
// runs the key chain, Cancel or Esc gives up, closing from the title bar only hides it.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace norvane {

class TNorvaneApplication;
class TDialogs;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog stands in front of the main window, which stays usable.
    TPasswordDlg(TNorvaneApplication& application, TDialogs& dialogs, QWidget* mainWindow);

    QLineEdit* Password() const { return FPassword; }
    QPushButton* OKBtn() const { return FOKBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }
    QLabel* Label1() const { return FLabel1; }

    // Esc and the Cancel button.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OKBtnClick();

    TNorvaneApplication& FApplication;
    TDialogs& FDialogs;
    QLabel* FLabel1;
    QLineEdit* FPassword;
    QPushButton* FOKBtn;
    QPushButton* FCancelBtn;
};

}  // namespace norvane
