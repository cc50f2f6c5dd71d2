// The password dialog's widgets and handlers.
#include "app/gui/password_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>

#include "app/application.h"
#include "app/gui/decoration.h"
#include "app/gui/dialogs.h"
#include "core/windows1252.h"
#include "platform/secure_memory.h"

namespace norvane {
namespace {

// Shows every character of a password field as "X".
class TPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return 'X';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Overwrites the field's text where the field keeps it, then empties the field.
// The text it gives shares the field's own buffer, so writing through it
// reaches the field; text the program did not allocate is left alone.
void WipeField(QLineEdit& field) {
    QString text = field.text();  // data_ptr() and constData() do not detach it
    if (!text.isEmpty() && text.data_ptr().d_ptr() != nullptr)
        SecureZero(const_cast<QChar*>(text.constData()), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    field.clear();
}

}  // namespace

TPasswordDlg::TPasswordDlg(TNorvaneApplication& application, TDialogs& dialogs, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FApplication(application),
      FDialogs(dialogs) {
    setObjectName("PasswordDlg");
    setWindowTitle("Enter password");
    setFixedSize(238, 84);
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* image2 = new TPictureBox(this, KeyPicture);
    image2->setObjectName("Image2");
    image2->setGeometry(8, 56, 49, 25);

    FLabel1 = new QLabel("Enter password for en/decryption:", this);
    FLabel1->setObjectName("Label1");
    FLabel1->move(8, 9);
    QFont labelFont("MS Sans Serif");
    labelFont.setPixelSize(11);
    FLabel1->setFont(labelFont);
    FLabel1->setStyleSheet("color: yellow; background: transparent;");
    FLabel1->adjustSize();

    FPassword = new QLineEdit(this);
    FPassword->setObjectName("Password");
    FPassword->setGeometry(8, 27, 225, 21);
    auto* style = new TPasswordStyle;
    style->setParent(FPassword);
    FPassword->setStyle(style);
    FPassword->setEchoMode(QLineEdit::Password);

    FOKBtn = new QPushButton("OK", this);
    FOKBtn->setObjectName("OKBtn");
    FOKBtn->setGeometry(70, 56, 75, 20);
    FOKBtn->setDefault(true);
    FCancelBtn = new QPushButton("Cancel", this);
    FCancelBtn->setObjectName("CancelBtn");
    FCancelBtn->setGeometry(150, 56, 75, 20);

    setTabOrder(FPassword, FOKBtn);
    setTabOrder(FOKBtn, FCancelBtn);
    connect(FOKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(FCancelBtn, &QPushButton::clicked, this, &TPasswordDlg::reject);
}

void TPasswordDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A password typed at once goes into the field.
    FPassword->setFocus();
}

void TPasswordDlg::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, BackgroundPicture(size(), devicePixelRatioF()));
    QDialog::paintEvent(event);
}

void TPasswordDlg::OKBtnClick() {
    if (FApplication.Busy()) return;  // nothing keys the managers while a command runs over them
    // The password is digested as the Windows-1252 bytes it always was,
    // converted from the field's own text straight into a secret text.
    std::optional<SecureString> bytes;
    {
        const QString typed = FPassword->text();
        bytes = Utf16ToWindows1252({reinterpret_cast<const char16_t*>(typed.utf16()),
                                    static_cast<std::size_t>(typed.size())});
    }
    if (!bytes) {
        FDialogs.ShowError(this,
                           "The password holds a character that cannot be used. Use letters, digits and signs of "
                           "Western European languages only.");
        return;
    }
    WipeField(*FPassword);
    FApplication.PasswordDlg().Password.SetText(std::move(*bytes));
    FApplication.RunHandler([&] { FApplication.OKBtnClick(); });
    // The field now holds the first digest of the chain, not the typed password.
    FPassword->setText(DisplayText(FApplication.PasswordDlg().Password.Text()));
}

void TPasswordDlg::reject() {
    FApplication.RunHandler([&] { FApplication.CancelBtnClick(); });
}

void TPasswordDlg::closeEvent(QCloseEvent* event) {
    // Closing from the title bar hides the dialog without running a handler.
    event->accept();
}

}  // namespace norvane
