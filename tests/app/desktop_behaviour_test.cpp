// The desktop program's rules that every front end follows: the password as
// typed (its code page, an empty one, the second entry before the first
// encryption), the way back after the dialog was cancelled, the file dialogs
// and the commands while one runs, and ending: the close question that the
// command's end takes away, and the system's request that waits for nobody.
#include <gtest/gtest.h>

#include "norvane/app/desktop/application.h"
#include "app/fake_user_interface.h"
#include "norvane/app/key_chain.h"
#include "support/test_support.h"

namespace norvane {
namespace {

class DesktopBehaviour : public ::testing::Test {
protected:
    test::FakeUserInterface ui;
    TNorvaneApplication app{ui, "/home/user/"};
    test::TempDir dir;

    // OK in the password dialog with the field's text.
    std::optional<SecureString> Type(const std::string& utf8) {
        std::optional<SecureString> shown;
        app.RunHandler([&] { shown = app.PasswordEntered(test::FakeUserInterface::Utf16Of(utf8)); });
        return shown;
    }
    void Encrypt(const std::string& name) {
        ui.answers.push_back(name);
        app.RunHandler([&] { app.Button1Click(); });
    }
    void Decrypt(const std::string& name) {
        ui.answers.push_back(name);
        app.RunHandler([&] { app.Button2Click(); });
    }
    std::string File(const std::string& name, const std::string& content) {
        test::WriteFile(dir.Path(name), content);
        return dir.Path(name);
    }
    // What a session keyed from the Windows-1252 bytes makes of the content.
    static std::string EncryptedUnder(const std::string& password, const std::string& content) {
        TSession session(password);
        const SecureBytes bytes =
            session.TransformBytes({reinterpret_cast<const unsigned char*>(content.data()), content.size()}, actEncipher);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(DesktopBehaviour, TheTypedPasswordIsDigestedAsItsWindows1252Bytes) {
    app.FormShow();
    const auto shown = Type("K\xC3\xA4se \xE2\x82\xAC");  // "Käse €", UTF-8 here, UTF-16 in the field
    ASSERT_TRUE(shown);
    EXPECT_EQ(app.State(), TApplicationState::Ready);
    TSession reference("K\xE4se \x80");
    EXPECT_EQ(shown->view(), reference.PasswordDlg().Password.Text().view()) << "the field shows the first digest";
    EXPECT_EQ(app.Form1().EHashKey.Text().view(), reference.Form1().EHashKey.Text().view());
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_FALSE(ui.passwordDialogShown);
    EXPECT_TRUE(ui.fileCommandsEnabled);
    EXPECT_EQ(ui.focus, "Button1") << "the next step has the keyboard";
}

TEST_F(DesktopBehaviour, ACharacterOutsideTheCodePageIsRefusedWithTheOneMessage) {
    app.FormShow();
    for (const char* typed : {"\xE6\x97\xA5\xE6\x9C\xAC", "pass\xF0\x9F\x94\x91"}) {  // "日本", a key sign
        ui.errors.clear();
        EXPECT_FALSE(Type(typed));
        EXPECT_EQ(ui.errors,
                  std::vector<std::string>{"The password holds a character outside Windows-1252; it cannot be used."});
        EXPECT_FALSE(app.Session().Keyed());
        EXPECT_TRUE(ui.passwordDialogShown) << "the dialog stays";
        EXPECT_FALSE(ui.fileCommandsEnabled);
    }
    // An unpaired half of a character is refused the same way.
    std::optional<SecureString> shown;
    app.RunHandler([&] { shown = app.PasswordEntered(std::u16string(1, char16_t{0xD800})); });
    EXPECT_FALSE(shown);
    EXPECT_FALSE(app.Session().Keyed());
}

TEST_F(DesktopBehaviour, AnEmptyPasswordIsTakenOnlyAfterAQuestion) {
    app.FormShow();
    ui.yes = false;
    EXPECT_FALSE(Type(""));
    EXPECT_EQ(ui.questions, std::vector<std::string>{TNorvaneApplication::kEmptyPasswordQuestion});
    EXPECT_FALSE(app.Session().Keyed());
    EXPECT_TRUE(ui.passwordDialogShown);
    ui.yes = true;
    EXPECT_TRUE(Type(""));
    EXPECT_TRUE(app.Session().Keyed());
    EXPECT_EQ(app.Form1().EHashKey.Text().view(), TSession("").Form1().EHashKey.Text().view());
    // A password that is not empty is taken without a question.
    test::FakeUserInterface otherUi;
    TNorvaneApplication other(otherUi, "/");
    other.FormShow();
    other.RunHandler([&] { other.PasswordEntered(u"x"); });
    EXPECT_TRUE(otherUi.questions.empty());
}

TEST_F(DesktopBehaviour, TheFirstEncryptionAsksForThePasswordAgain) {
    app.FormShow();
    ASSERT_TRUE(Type("secret"));
    const std::string content = "plain text, a little of it";
    const std::string name = File("f", content);
    struct Case {
        const char* label;
        std::optional<std::string> again;
        bool encrypted;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"cancelled: nothing happens", std::nullopt, false, {}},
        {"a typing mistake is refused", "secert", false, {TNorvaneApplication::kPasswordMismatch}},
        {"a character the code page lacks",
         "secr\xE2\x84\xA2t\xE2\x80\x8B",  // a zero-width space is not in it
         false,
         {"The password holds a character outside Windows-1252; it cannot be used."}},
        {"the same password: encrypted", "secret", true, {}},
    };
    int asked = 0;
    for (const Case& c : cases) {
        ui.errors.clear();
        ui.messages.clear();
        ui.passwordAgain = c.again;
        Encrypt(name);
        EXPECT_EQ(ui.passwordAgainAsked, ++asked) << c.label;
        EXPECT_EQ(ui.errors, c.errors) << c.label;
        EXPECT_EQ(test::ReadFile(name) != content, c.encrypted) << c.label;
        EXPECT_EQ(ui.messages.empty(), !c.encrypted) << c.label;
    }
    EXPECT_EQ(test::ReadFile(name), EncryptedUnder("secret", content));
    // Once is enough: neither the next encryption nor a decryption asks.
    ui.passwordAgain = std::nullopt;
    Decrypt(name);
    Encrypt(File("g", "more"));
    EXPECT_EQ(ui.passwordAgainAsked, asked);
    EXPECT_EQ(test::ReadFile(name), content);
    EXPECT_NE(test::ReadFile(dir.Path("g")), "more");
}

TEST_F(DesktopBehaviour, DecryptNeverAsksForTheSecondEntry) {
    app.FormShow();
    ASSERT_TRUE(Type("secret"));
    const std::string name = File("f", EncryptedUnder("secret", "hello"));
    Decrypt(name);
    EXPECT_EQ(test::ReadFile(name), "hello");
    EXPECT_EQ(ui.passwordAgainAsked, 0);
}

TEST_F(DesktopBehaviour, AfterCancelTheWindowSaysWhyAndThePasswordCanStillBeEntered) {
    struct Case {
        const char* label;
        std::function<void(TNorvaneApplication&)> giveUp;
    };
    const Case cases[] = {
        {"Cancel or Escape", [](TNorvaneApplication& a) { a.CancelBtnClick(); }},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface freshUi;
        TNorvaneApplication fresh(freshUi, "/home/user/");
        fresh.FormShow();
        EXPECT_FALSE(fresh.CanEnterPassword()) << "the dialog is shown already";
        fresh.RunHandler([&] { c.giveUp(fresh); });
        EXPECT_EQ(fresh.State(), TApplicationState::WithoutPassword) << c.label;
        EXPECT_EQ(freshUi.note, TNorvaneApplication::kNoPasswordNote) << c.label;
        EXPECT_FALSE(freshUi.fileCommandsEnabled);
        EXPECT_TRUE(fresh.CanEnterPassword());
        // The shortcut or the context menu brings the dialog back.
        fresh.RunHandler([&] { fresh.EnterPasswordClick(); });
        EXPECT_TRUE(freshUi.passwordDialogShown) << c.label;
        EXPECT_EQ(freshUi.note, "");
        EXPECT_EQ(fresh.State(), TApplicationState::WaitingForPassword);
        fresh.RunHandler([&] { fresh.PasswordEntered(u"late"); });
        EXPECT_TRUE(freshUi.fileCommandsEnabled);
        // The chain that ran late is the chain of a first confirm.
        EXPECT_EQ(fresh.Form1().EHashKey.Text().view(), TSession("late").Form1().EHashKey.Text().view()) << c.label;
        // The key chain runs once: nothing brings the dialog back now.
        EXPECT_FALSE(fresh.CanEnterPassword());
        freshUi.passwordDialogShown = false;
        fresh.RunHandler([&] { fresh.EnterPasswordClick(); });
        EXPECT_FALSE(freshUi.passwordDialogShown);
    }
}

TEST_F(DesktopBehaviour, TheDecryptDialogAsksForAnExistingFileAndNeitherPreselectsTheLastOne) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    const std::string name = File("f", "data");
    Encrypt(name);
    Encrypt(name);  // back to "data"
    Decrypt(name);
    Decrypt(std::string());
    ui.answers.clear();
    EXPECT_EQ(ui.dialogKinds, (std::vector<std::string>{
                                  "Select file to ENCRYPT (open)",
                                  "Select file to ENCRYPT (open)",
                                  "Select file to DECRYPT (open, existing)",
                                  "Select file to DECRYPT (open, existing)",
                              }));
    EXPECT_EQ(ui.dialogsShown.back(), "SaveDialog1 in " + dir.Path(""));
    EXPECT_EQ(ui.dialogsShown[1], "OpenDialog1 in " + dir.Path("")) << "the last folder";
}

TEST_F(DesktopBehaviour, TheFileCommandsAreOffWhileOneRunsAndEncryptHasTheKeyboardAfterIt) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    const std::string name = File("f", test::PatternBytes(3 * kFileCommandChunk));
    std::vector<bool> enabledDuring;
    bool dropsTaken = true;
    ui.focus.clear();
    ui.duringCommand = [&] {
        enabledDuring.push_back(ui.fileCommandsEnabled);
        dropsTaken = app.AcceptsDrop(TDropTarget::Button1) || app.AcceptsDrop(TDropTarget::Form);
    };
    Encrypt(name);
    EXPECT_EQ(enabledDuring, std::vector<bool>{false});
    EXPECT_FALSE(dropsTaken);
    EXPECT_TRUE(ui.fileCommandsEnabled);
    EXPECT_EQ(ui.focus, "Button1");
    // The progress window named the command and the file.
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.front().label, "Encrypting " + name);
    EXPECT_EQ(ui.progress.front().title, "Encrypting f");
}

TEST_F(DesktopBehaviour, ACloseQuestionGoesAwayWhenTheCommandEnds) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    const std::string content = test::PatternBytes(3 * kFileCommandChunk);
    const std::string name = File("f", content);
    ui.questionStaysOpen = true;  // nobody answers it
    bool closes = true;
    ui.duringCommand = [&] { closes = app.CloseQuery(); };
    Encrypt(name);
    EXPECT_FALSE(closes);
    EXPECT_EQ(ui.questionsDismissed, 1);
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Encrypted - " + name});
    EXPECT_EQ(ui.programEnds, 0);
    EXPECT_EQ(test::ReadFile(name), EncryptedUnder("pw", content));
}

TEST_F(DesktopBehaviour, TheSystemsRequestEndsTheProgramWithoutWaitingForAnyone) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    // With About open: the box is closed and the program ends; nothing more is shown.
    ui.onMessage = [&] { app.RunHandler([&] { app.EndRequested(); }); };
    app.RunHandler([&] { app.Button3Click(); });
    EXPECT_EQ(ui.boxesClosed, 1);
    EXPECT_EQ(ui.programEnds, 1);
    app.RunHandler([&] { app.Button3Click(); });
    EXPECT_EQ(ui.messages.size(), 1u) << "no box after the request";
    EXPECT_FALSE(app.AcceptsDrops());
}

// A request that comes as the program starts, before its main window has
// been shown to the user: the password dialog never opens after it, so the
// program ends.
TEST_F(DesktopBehaviour, TheSystemsRequestBeforeTheStartIsOverEndsTheProgram) {
    app.RunHandler([&] { app.EndRequested(); });
    app.FormShow();
    EXPECT_FALSE(ui.passwordDialogShown);
    EXPECT_EQ(ui.programEnds, 1);
}

TEST_F(DesktopBehaviour, TheSystemsRequestDuringACommandPutsTheFileBackFirst) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    const std::string content = test::PatternBytes(3 * kFileCommandChunk + 7);
    const std::string name = File("f", content);
    struct Case {
        const char* label;
        bool closeQuestionOpen;
    };
    for (const Case c : {Case{"no box", false}, Case{"the close question open", true}}) {
        test::FakeUserInterface freshUi;
        freshUi.passwordAgain = "pw";
        TNorvaneApplication fresh(freshUi, "/");
        fresh.FormShow();
        fresh.RunHandler([&] { fresh.PasswordEntered(u"pw"); });
        freshUi.duringCommand = [&] {
            if (c.closeQuestionOpen) {
                freshUi.onQuestion = [&] { fresh.RunHandler([&] { fresh.EndRequested(); }); };
                EXPECT_FALSE(fresh.CloseQuery());
            } else {
                fresh.RunHandler([&] { fresh.EndRequested(); });
            }
            EXPECT_EQ(freshUi.programEnds, 0) << "not before the file is back";
        };
        freshUi.answers.push_back(name);
        fresh.RunHandler([&] { fresh.Button1Click(); });
        EXPECT_EQ(test::ReadFile(name), content) << c.label;
        EXPECT_TRUE(freshUi.messages.empty()) << c.label;
        EXPECT_TRUE(freshUi.errors.empty()) << c.label;
        EXPECT_EQ(freshUi.programEnds, 1) << c.label;
        EXPECT_EQ(freshUi.boxesClosed, 1) << c.label;
    }
}

}  // namespace
}  // namespace norvane
