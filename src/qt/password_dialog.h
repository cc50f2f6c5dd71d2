// The two password dialogs, built from their designs: PasswordDlg, which asks
// for the password without blocking the main window (OK hands the field's text
// to the application; Cancel, Escape and the close box give up), and the small
// modal dialog that asks for it again before the first file is encrypted.
#pragma once

#include <QDialog>
#include <functional>
#include <string_view>

#include "app/desktop/window_design.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace norvane {

class TNorvaneApplication;

// A prompt, a masked field with the keyboard, OK (Enter) and Cancel (Escape);
// the Caps Lock warning, looked at when the window becomes active and at
// every key in it.
class TPasswordBox : public QDialog {
    Q_OBJECT
public:
    TPasswordBox(const TWindowDesign& design, QWidget* parent);

    QLineEdit* Password() const { return FPassword; }
    QPushButton* OKBtn() const { return FOKBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }
    QLabel* Label1() const { return FLabel1; }
    // The warning under the buttons, shown while Caps Lock is on.
    QLabel* CapsLock() const { return FCapsLock; }
    // Shows or hides the warning as the key's state is now (CapsLockState).
    void ShowCapsLock();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* FLabel1;
    QLabel* FCapsLock;
    QLineEdit* FPassword;
    QPushButton* FOKBtn;
    QPushButton* FCancelBtn;
};

class TPasswordDlg : public TPasswordBox {
    Q_OBJECT
public:
    // The dialog stands in front of the main window, which stays usable.
    TPasswordDlg(TNorvaneApplication& application, QWidget* mainWindow);

    // Escape and the Cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OKBtnClick();

    TNorvaneApplication& FApplication;
};

// The second entry of the password: modal; on OK gives the field's text to
// `typed` and wipes the field.
bool AskPasswordAgain(QWidget* parent, const std::function<void(std::u16string_view)>& typed);

}  // namespace norvane
