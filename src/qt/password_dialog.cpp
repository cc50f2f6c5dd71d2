// The password dialogs' widgets and handlers.
#include "qt/password_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "app/desktop/application.h"
#include "qt/caps_lock.h"
#include "qt/decoration.h"
#include "qt/dialogs.h"
#include "qt/screen.h"
#include "qt/widgets.h"

namespace norvane {

TPasswordBox::TPasswordBox(const TWindowDesign& design, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    SetUpWindow(*this, design);
    setAttribute(Qt::WA_QuitOnClose, false);
    for (const TControlDesign& control : design.controls) {
        if (control.kind == TControlKind::Picture && std::string_view(control.name) == "Image2") {
            auto* picture = new TPictureBox(this, KeyPicture);
            picture->setObjectName(control.name);
            picture->setGeometry(ToQRect(control.bounds));
        }
    }
    FLabel1 = MakeLabel(this, design.Control("Label1"));
    FPassword = MakePasswordField(this, design.Control("Password"));
    FLabel1->setBuddy(FPassword);  // the field is named by its label
    FOKBtn = MakeButton(this, design.Control("OKBtn"));
    FCancelBtn = MakeButton(this, design.Control("CancelBtn"));
    FCapsLock = MakeLabel(this, design.Control("CapsLock"));
    FCapsLock->hide();
    FPassword->installEventFilter(this);
    setTabOrder(FPassword, FOKBtn);
    setTabOrder(FOKBtn, FCancelBtn);
    // A password typed at once goes into the field: it takes the keyboard when
    // the window does. Given while the window is hidden, not from its show
    // event: there a Wayland compositor without a keyboard makes Qt 6.4 draw
    // the field's cursor and ask a text input that does not exist (a crash).
    FPassword->setFocus();
    connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPasswordBox::ShowCapsLock() {
    // Unknown (no way to ask the system) shows nothing.
    FCapsLock->setVisible(CapsLockState().value_or(false));
}

bool TPasswordBox::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) ShowCapsLock();
    return QDialog::event(event);
}

bool TPasswordBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FPassword && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
                                 event->type() == QEvent::FocusIn))
        ShowCapsLock();
    return QDialog::eventFilter(watched, event);
}

void TPasswordBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, BackgroundPicture(size(), devicePixelRatioF()));
    QDialog::paintEvent(event);
}

TPasswordDlg::TPasswordDlg(TNorvaneApplication& application, QWidget* mainWindow)
    : TPasswordBox(PasswordDialogDesign(), mainWindow), FApplication(application) {
    connect(OKBtn(), &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
}

void TPasswordDlg::OKBtnClick() {
    std::optional<SecureString> shown;
    {
        const QString typed = Password()->text();  // shares the field's buffer
        FApplication.RunHandler([&] { shown = FApplication.PasswordEntered(TypedText(typed)); });
    }
    if (!shown) return;  // refused: the dialog stays, with what was typed
    WipeField(*Password());
    // The field now holds the first digest of the chain, not the typed password.
    Password()->setText(DisplayText(shown->view()));
}

void TPasswordDlg::reject() {
    FApplication.RunHandler([&] { FApplication.CancelBtnClick(); });
}

void TPasswordDlg::closeEvent(QCloseEvent* event) {
    // The close box gives up as Cancel does, so that the main window says how to go on.
    event->accept();
    if (isVisible()) FApplication.RunHandler([&] { FApplication.CancelBtnClick(); });
}

bool AskPasswordAgain(QWidget* parent, const std::function<void(std::u16string_view)>& typed) {
    TPasswordBox box(PasswordAgainDesign(), parent);
    QObject::connect(box.OKBtn(), &QPushButton::clicked, &box, &QDialog::accept);
    const bool confirmed = box.exec() == QDialog::Accepted;
    if (confirmed) {
        const QString text = box.Password()->text();
        typed(TypedText(text));
    }
    WipeField(*box.Password());
    return confirmed;
}

}  // namespace norvane
