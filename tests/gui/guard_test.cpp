// The guard in the real windows: a question before encrypting an encrypted
// file, and a file named on the command line ("Open with") or dropped on the
// main window outside its buttons, offered the command that makes sense.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "app/desktop/command_line.h"
#include "qt/main_window.h"
#include "qt/password_dialog.h"
#include "gui/scripted_dialogs.h"
#include "support/content_fixtures.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// Drives the main window with key clicks, mouse clicks and drop events, while scripted dialogs
// give the user's answers, and checks both the questions asked and the bytes left on disk. Each
// test starts from a new window and a plain PDF in a temporary folder, and confirms a password
// before it expects a question. The scripted dialogs are shared state: a test sets its answers
// there before it acts and reads the recorded questions and messages afterwards.
class Guard : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(dialogs);
        form->show();
        QApplication::processEvents();
        test::WriteFile(name, pdf);
    }
    void TypeAndConfirm(const QString& password) {
        // Set before Return is pressed, because the key click runs the window's handling before it
        // comes back.
        dialogs.passwordAgain = password;
        QTest::keyClicks(form->PasswordDlg().Password(), password);
        QTest::keyClick(form->PasswordDlg().Password(), Qt::Key_Return);
    }
    void Encrypt() {
        // The path has to be queued before the click, which returns only when the command is over;
        // the tests therefore read the file straight afterwards.
        dialogs.answers.push_back(name);
        QTest::mouseClick(form->Button1(), Qt::LeftButton);
    }

    test::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    // Declared before name, whose initializer calls dir.Path: members are initialized in the order
    // of declaration.
    test::TempDir dir;
    const std::string pdf = test::PdfDocument();
    const std::string name = dir.Path("document.pdf");
};

TEST_F(Guard, EncryptingAnEncryptedFileAsksAndNoLeavesItUntouched) {
    TypeAndConfirm("secret");
    Encrypt();
    ASSERT_TRUE(dialogs.questions.empty());
    const std::string encrypted = test::ReadFile(name);
    ASSERT_NE(encrypted, pdf);
    ASSERT_EQ(dialogs.messages, std::vector<std::string>{"Encrypted - " + name});

    dialogs.yes = false;
    Encrypt();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              name +
                  " looks encrypted under this password already; encrypting it again would decrypt it.\n"
                  "Encrypt it anyway?");
    EXPECT_EQ(test::ReadFile(name), encrypted);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(form->Button1()->isEnabled());
}

TEST_F(Guard, AFileNamedOnTheCommandLineIsOfferedDecrypt) {
    TypeAndConfirm("secret");
    Encrypt();
    const std::string encrypted = test::ReadFile(name);

    // A new start of the program with the file's name as its argument.
    form.reset();
    // Assigned in place once the old window is gone, so the new window gets the same object
    // without the earlier questions and messages.
    dialogs = test::ScriptedDialogs();
    const char* argv[] = {"norvane", name.c_str()};
    const TCommandLine line = ParseCommandLine(2, argv);
    ASSERT_EQ(line.file, name);
    form = std::make_unique<TForm1>(dialogs);
    form->Application().SetFileToOpen(line.file);
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.questions.empty()) << "nothing before the password";
    TypeAndConfirm("secret");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    // A search from position 0 backwards can match only at the start, so a result of 0 means the
    // question begins with this text.
    EXPECT_EQ(dialogs.questions[0].rfind(name + " looks encrypted under this password (it decrypts to PDF document", 0),
              0u)
        << dialogs.questions[0];
    EXPECT_TRUE(dialogs.questions[0].ends_with(").\nDecrypt it?")) << dialogs.questions[0];
    EXPECT_EQ(test::ReadFile(name), pdf);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Decrypted - " + name});
}

TEST_F(Guard, AFileDroppedOnTheWindowOutsideTheButtonsIsOpened) {
    TypeAndConfirm("secret");
    dialogs.yes = false;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(name))});
    const QPoint corner(3, 3);  // on the window's bevel, clear of the buttons
    ASSERT_EQ(form->childAt(corner) == form->Button1() || form->childAt(corner) == form->Button2(), false);
    QDragEnterEvent enter(corner, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    // An event sent by hand arrives whether or not the drag was taken, so the acceptance that a
    // real drop depends on is checked here.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(corner, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    QApplication::processEvents();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].ends_with(").\nEncrypt it?")) << dialogs.questions[0];
    EXPECT_EQ(test::ReadFile(name), pdf);
}

}  // namespace
}  // namespace norvane
