// The two windows through their real widgets on the offscreen platform; file
// dialogs and message boxes are answered through the dialogs seam.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <deque>
#include <optional>

#include "app/gui/dialogs.h"
#include "gui/scripted_dialogs.h"
#include "app/gui/main_window.h"
#include "app/gui/password_dialog.h"
#include "hash/snefru.h"
#include "support/test_support.h"

namespace norvane {
namespace {

using test::ScriptedDialogs;

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(dialogs, "/opt/norvane/");
        form->show();
        QApplication::processEvents();
    }
    TPasswordDlg& Dialog() { return form->PasswordDlg(); }
    void TypeAndConfirm(const QString& password) {
        QTest::keyClicks(Dialog().Password(), password);
        QTest::keyClick(Dialog().Password(), Qt::Key_Return);
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    test::TempDir dir;
};

TEST_F(Windows, StartState) {
    EXPECT_EQ(form->windowTitle(), "NORVANE");
    EXPECT_EQ(form->size(), QSize(157, 113));
    EXPECT_EQ(form->Button1()->text(), "Encrypt file");
    EXPECT_EQ(form->Button2()->text(), "Decrypt file");
    EXPECT_EQ(form->Button3()->text(), "About software");
    EXPECT_FALSE(form->Button1()->isEnabled());
    EXPECT_FALSE(form->Button2()->isEnabled());
    EXPECT_TRUE(form->Button3()->isEnabled());

    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Dialog().windowTitle(), "Enter password");
    EXPECT_EQ(Dialog().size(), QSize(238, 84));
    EXPECT_EQ(Dialog().Label1()->text(), "Enter password for en/decryption:");
    EXPECT_EQ(Dialog().OKBtn()->text(), "OK");
    EXPECT_EQ(Dialog().CancelBtn()->text(), "Cancel");
    EXPECT_TRUE(Dialog().OKBtn()->isDefault());
    EXPECT_EQ(Dialog().Password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(
        Dialog().Password()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, Dialog().Password()),
        'X');
    EXPECT_TRUE(Dialog().Password()->text().isEmpty());
}

TEST_F(Windows, EnterConfirmsAndTheFieldHoldsTheFirstDigest) {
    TypeAndConfirm("secret");
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_TRUE(form->Button1()->isEnabled());
    EXPECT_TRUE(form->Button2()->isEnabled());
    EXPECT_EQ(Dialog().Password()->text().toStdString(),
              THash_Snefru::ClassDescriptor().DigestText("secret", nullptr, -1));
}

TEST_F(Windows, EscCancelsForGood) {
    QTest::keyClicks(Dialog().Password(), "secret");
    QTest::keyClick(Dialog().Password(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(form->Button1()->isEnabled());
    EXPECT_FALSE(form->Button2()->isEnabled());
    EXPECT_EQ(form->Application().State(), TApplicationState::WithoutPassword);
}

TEST_F(Windows, ClosingTheDialogFromItsTitleBarRunsNoHandler) {
    Dialog().close();
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(form->Button1()->isEnabled());
    EXPECT_EQ(form->Application().State(), TApplicationState::WaitingForPassword);
}

TEST_F(Windows, AboutInEveryStateWhileTheMainWindowStaysUsable) {
    QTest::mouseClick(form->Button3(), Qt::LeftButton);  // the dialog is shown
    TypeAndConfirm("x");
    QTest::mouseClick(form->Button3(), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>(2, TNorvaneApplication::kAboutText));
}

TEST_F(Windows, RealButtonsTransformAFileAndReportFailures) {
    TypeAndConfirm("secret");
    const std::string name = dir.Path("file.txt");
    test::WriteFile(name, "hello, world");

    dialogs.answers.push_back(name);
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    EXPECT_NE(test::ReadFile(name), "hello, world");
    EXPECT_EQ(dialogs.messages.back(), "Encrypted - " + name);

    dialogs.answers.push_back(dir.Path("missing"));
    QTest::mouseClick(form->Button2(), Qt::LeftButton);
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot open file " + dir.Path("missing") + ".\nNo such file or directory"});

    dialogs.answers.push_back(name);
    QTest::mouseClick(form->Button2(), Qt::LeftButton);
    EXPECT_EQ(test::ReadFile(name), "hello, world");
    EXPECT_EQ(dialogs.messages.back(), "Decrypted - " + name);
    EXPECT_EQ(dialogs.fileDialogs, (std::vector<std::string>{"open: Select file to ENCRYPT", "save: ", "save: "}));
}

TEST_F(Windows, APasswordOutsideWindows1252IsRefusedAndTheDialogStays) {
    // Typed text that the key-click helper cannot produce is put in the field as text.
    Dialog().Password()->setText(QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"));
    QTest::mouseClick(Dialog().OKBtn(), Qt::LeftButton);
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_FALSE(form->Button1()->isEnabled());

    // Western European letters are fine: the same chain as their Windows-1252 bytes.
    Dialog().Password()->setText(QString::fromUtf8("K\xC3\xA4se"));  // "Käse"
    QTest::keyClick(Dialog().Password(), Qt::Key_Return);
    EXPECT_EQ(Dialog().Password()->text().toStdString(),
              THash_Snefru::ClassDescriptor().DigestText("K\xE4se", nullptr, -1));
}

}  // namespace
}  // namespace norvane
