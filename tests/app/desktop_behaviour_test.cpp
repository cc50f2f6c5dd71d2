// The desktop program's rules that every front end follows: the password as
// typed (its code page, an empty one, the second entry before the first
// encryption), the way back to the password dialog and the keyboard in it,
// a new password, the file dialogs, a name the command would refuse refused
// before anything is asked, the commands while one runs, and ending: the
// close question asked once and taken away by the command's end, the restore
// that has the keyboard, and the system's request that waits for nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/desktop/application.h"
#include "support/fake_user_interface.h"
#include "app/journal_place.h"
#include "norvane/app/key_chain.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/file_stream.h"
#include "platform/journal_files.h"
#include "support/half_done.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// Sets an environment variable for the test's time, then puts it back.
class TEnvironmentSetting {
public:
    TEnvironmentSetting(const char* name, const std::string& value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        Set(value.c_str());
    }
    ~TEnvironmentSetting() { Set(FOld ? FOld->c_str() : nullptr); }
    TEnvironmentSetting(const TEnvironmentSetting&) = delete;
    TEnvironmentSetting& operator=(const TEnvironmentSetting&) = delete;

private:
    void Set(const char* value) {
#ifdef _WIN32
        ::_putenv_s(FName, value ? value : "");
#else
        if (value) ::setenv(FName, value, 1);
        else ::unsetenv(FName);
#endif
    }
    const char* FName;
    std::optional<std::string> FOld;
};

#ifdef _WIN32
constexpr const char* kStateVariable = "LOCALAPPDATA";
#else
constexpr const char* kStateVariable = "XDG_STATE_HOME";
#endif

class DesktopBehaviour : public ::testing::Test {
protected:
    test::FakeUserInterface ui;
    TNorvaneApplication app{ui, "/home/user/"};
    test::TempDir dir;
    // The user's state folder is the test's own: no journal of the user's is offered.
    TEnvironmentSetting state{kStateVariable, dir.Path("state")};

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
    // Every way a file comes to a command: chosen for either, dropped on a button or the window, opened.
    std::vector<std::pair<const char*, std::function<void()>>> WaysTo(const std::string& name) {
        return {
            {"Encrypt file", [this, name] { Encrypt(name); }},
            {"Decrypt file", [this, name] { Decrypt(name); }},
            {"dropped on Encrypt", [this, name] { app.RunHandler([&] { app.Button1Drop({name}); }); }},
            {"dropped on the window", [this, name] { app.RunHandler([&] { app.FormDrop({name}); }); }},
            {"opened", [this, name] { app.RunHandler([&] { app.OpenFile(name); }); }},
        };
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
    // The same six characters as Windows-1252 bytes: 9 bytes of UTF-8 become 6, with C3 A4 turned
    // into E4 and E2 82 AC into 80. The euro sign matters, since ISO-8859-1 has no place for it
    // and a conversion to that set would fail here.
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
    // Both entries hold more than one unit that cannot be converted: two characters in the first,
    // and in the second a key sign that UTF-16 stores as the pair D83D DD11. The list of errors
    // must still have a single entry, not one for each unit.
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
    // Built directly as UTF-16, because half a surrogate pair has no valid UTF-8 form and so
    // cannot go through Type.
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
    // The refusal left the session without a key and the dialog open, so the same application can
    // be asked again and this time accepts.
    ui.yes = true;
    EXPECT_TRUE(Type(""));
    EXPECT_TRUE(app.Session().Keyed());
    EXPECT_EQ(app.Form1().EHashKey.Text().view(), TSession("").Form1().EHashKey.Text().view());
    // A password that is not empty is taken without a question.
    test::FakeUserInterface otherUi;
    // A new application, as the first one has its key by now and the key chain runs once.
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
        {"a typing mistake is refused", "secert", false, {}},
        {"a character the code page lacks",
         "secr\xE2\x84\xA2t\xE2\x80\x8B",  // a zero-width space is not in it
         false,
         {"The password holds a character outside Windows-1252; it cannot be used."}},
        {"the same password: encrypted", "secret", true, {}},
    };
    int asked = 0;
    ui.yes = false;  // a mismatch keeps the first password
    for (const Case& c : cases) {
        ui.errors.clear();
        ui.messages.clear();
        ui.questions.clear();
        ui.passwordAgain = c.again;
        Encrypt(name);
        EXPECT_EQ(ui.passwordAgainAsked, ++asked) << c.label;
        EXPECT_EQ(ui.questions.size(), c.again == "secert" ? 1u : 0u) << c.label;
        EXPECT_FALSE(ui.passwordDialogShown) << c.label;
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

TEST_F(DesktopBehaviour, ANameTheCommandWouldRefuseIsRefusedBeforeAnythingIsAsked) {
    const std::string folder = dir.Path("folder"), readOnly = File("read-only", "keep"), held = File("held", "keep");
    std::filesystem::create_directory(folder);
    ::chmod(readOnly.c_str(), 0444);
    auto holder = std::make_unique<TFileStream>(held, TFileOpenMode::ReadWriteExclusive);  // another program holds it
    struct Case {
        std::string name, reason;
    };
    const Case cases[] = {
        {dir.Path("missing"), test::MissingFileReason()},
        {folder, kFolderReason},
        {readOnly, test::ReadOnlyFileReason()},
        {held, kFileInUseReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> refused{"Cannot open file " + c.name + ".\n" + c.reason};
        // Chosen for the first encryption: neither the guard nor the second entry of the password asks first.
        test::FakeUserInterface chosenUi;
        chosenUi.passwordAgain = "pw";
        TNorvaneApplication chosen(chosenUi, "/home/user/");
        chosen.FormShow();
        chosen.RunHandler([&] { chosen.PasswordEntered(u"pw"); });
        for (const bool encrypt : {true, false}) {
            chosenUi.errors.clear();
            chosenUi.answers.push_back(c.name);
            chosen.RunHandler([&] { encrypt ? chosen.Button1Click() : chosen.Button2Click(); });
            EXPECT_EQ(chosenUi.errors, refused);
        }
        EXPECT_EQ(chosenUi.passwordAgainAsked, 0);
        EXPECT_TRUE(chosenUi.questions.empty());
        // Named on the command line: said before the password is asked for, then forgotten.
        test::FakeUserInterface startUi;
        TNorvaneApplication started(startUi, "/home/user/");
        started.SetFileToOpen(c.name);
        started.FormShow();
        EXPECT_EQ(startUi.errors, refused);
        EXPECT_TRUE(startUi.passwordDialogShown) << "the program goes on without the file";
        started.RunHandler([&] { started.PasswordEntered(u"pw"); });
        EXPECT_EQ(startUi.errors, refused) << "nothing more is said of it";
        EXPECT_TRUE(startUi.questions.empty());
    }
    holder.reset();
    EXPECT_EQ(test::ReadFile(readOnly), "keep");
    EXPECT_EQ(test::ReadFile(held), "keep");
}

// POSIX: a name is any bytes; Windows names are UTF-16, which the program holds as UTF-8.
#ifndef _WIN32
TEST_F(DesktopBehaviour, AFileDialogNamesTheFilesWhoseNamesAreNoUtf8) {
    File("plain.txt", "x");
    File("caf\xC3\xA9.txt", "x");  // UTF-8: a dialog shows it
    EXPECT_EQ(UnshownNamesNote(dir.Path("")), "");
    // Latin-1 bytes and a lone continuation byte: any bytes but "/" and NUL make a name.
    const std::vector<std::string> unshown{"caf\xE9.txt", "\x80", "r\xE9sum\xE9", "\xFF\xFE", "z\xC3"};
    for (const std::string& leaf : unshown)
        File(leaf, "x");
    const std::string note = UnshownNamesNote(dir.Path(""));
    EXPECT_NE(note.find(std::to_string(unshown.size()) + " files"), std::string::npos) << note;
    std::vector<std::string> sorted = unshown;
    std::sort(sorted.begin(), sorted.end());
    // The first three in the order of their bytes are named, each as messages name files; the rest counted.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(note.find(QuotedName(sorted[i])) != std::string::npos, i < 3) << QuotedName(sorted[i]) << " in " << note;
    EXPECT_NE(note.find("and 2 more"), std::string::npos) << note;
    EXPECT_EQ(note.find("plain.txt"), std::string::npos);
    EXPECT_NE(note.find("drop it on the NORVANE window"), std::string::npos) << "the way to such a file";
    EXPECT_EQ(UnshownNamesNote(dir.Path("no such folder/")), "");
}
#endif

TEST_F(DesktopBehaviour, DecryptNeverAsksForTheSecondEntry) {
    app.FormShow();
    ASSERT_TRUE(Type("secret"));
    // The file is encrypted by a separate session, so this decryption is the application's first
    // command. Had the application encrypted it, the second entry would be settled already and the
    // test would show nothing.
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
    }
}

// A program of its own, shown, for one case of a table.
struct TProgram {
    test::FakeUserInterface ui;
    TNorvaneApplication app{ui, "/home/user/"};
    TProgram() { app.FormShow(); }
    void Type(const std::string& utf8) {
        app.RunHandler([&] { app.PasswordEntered(test::FakeUserInterface::Utf16Of(utf8)); });
    }
    void Encrypt(const std::string& name) {
        ui.answers.push_back(name);
        app.RunHandler([&] { app.Button1Click(); });
    }
    void EnterPassword() {
        app.RunHandler([&] { app.EnterPasswordClick(); });
    }
};

// However the dialog comes back, what was typed into it before is gone and
// the keyboard is in its field, not on the button last clicked.
TEST_F(DesktopBehaviour, ThePasswordDialogComesBackEmptyWithTheKeyboardInItsField) {
    const std::string name = File("f", "some text");
    struct Case {
        const char* label;
        const char* first;  // the password given first; none: the dialog was cancelled
        std::function<void(TProgram&)> bringBack;
    };
    const Case cases[] = {
        {"Ctrl+P after Cancel", nullptr, [](TProgram& p) { p.EnterPassword(); }},
        {"Ctrl+P with a password in use", "first", [](TProgram& p) { p.EnterPassword(); }},
        {"Yes when the second entry differs", "first",
         [&name](TProgram& p) {
             p.ui.passwordAgain = "frist";
             p.ui.yes = true;
             p.Encrypt(name);
         }},
    };
    for (const Case& c : cases) {
        TProgram p;
        // The user types, then clicks Cancel: the button has the focus.
        p.ui.passwordField = "typed, then given up";
        p.ui.dialogFocus = "CancelBtn";
        if (c.first) {
            p.Type(c.first);
        } else {
            p.app.RunHandler([&] { p.app.CancelBtnClick(); });
        }
        ASSERT_FALSE(p.ui.passwordDialogShown) << c.label;
        c.bringBack(p);
        EXPECT_TRUE(p.ui.passwordDialogShown) << c.label;
        EXPECT_EQ(p.ui.passwordField, "") << c.label;
        EXPECT_EQ(p.ui.dialogFocus, "Password") << c.label;
        EXPECT_EQ(p.ui.activeWindow, "PasswordDlg") << c.label;
        EXPECT_FALSE(p.ui.fileCommandsEnabled) << c.label << ": they wait for the answer";
        EXPECT_EQ(p.app.State(), TApplicationState::WaitingForPassword) << c.label;
    }
}

// Minimised and restored, or clicked, while the dialog is open: the main
// window does not keep the keyboard, and what was typed so far stays.
TEST_F(DesktopBehaviour, ActivatingTheMainWindowBringsTheOpenPasswordDialogForward) {
    app.FormShow();
    ui.passwordField = "half a passw";
    ui.activeWindow = "Form1";
    app.RunHandler([&] { app.FormActivate(); });
    EXPECT_EQ(ui.activeWindow, "PasswordDlg");
    EXPECT_EQ(ui.passwordField, "half a passw");
    // Once it is answered, the main window is the user's again.
    for (const auto& answer :
         std::vector<std::function<void()>>{[&] { app.CancelBtnClick(); }, [&] { app.PasswordEntered(u"whole"); }}) {
        app.RunHandler([&] { app.EnterPasswordClick(); });
        app.RunHandler(answer);
        ASSERT_FALSE(ui.passwordDialogShown);
        ui.activeWindow = "Form1";
        app.RunHandler([&] { app.FormActivate(); });
        EXPECT_EQ(ui.activeWindow, "Form1");
        EXPECT_FALSE(ui.passwordDialogShown);
    }
}

// A typing mistake in the first entry: the second entry, typed right,
// differs, and the user enters the password anew instead of starting again.
TEST_F(DesktopBehaviour, WhenTheSecondEntryDiffersANewPasswordCanBeEntered) {
    app.FormShow();
    ASSERT_TRUE(Type("secert"));
    const std::string content = "plain text";
    const std::string name = File("f", content);
    ui.passwordAgain = "secret";
    ui.yes = true;
    Encrypt(name);
    EXPECT_EQ(ui.questions, std::vector<std::string>{TNorvaneApplication::kPasswordMismatch});
    EXPECT_EQ(test::ReadFile(name), content);
    ASSERT_TRUE(ui.passwordDialogShown);
    // Nothing runs while the dialog asks.
    EXPECT_FALSE(ui.fileCommandsEnabled);
    EXPECT_FALSE(app.AcceptsDrops());
    ASSERT_TRUE(Type("secret"));
    EXPECT_FALSE(ui.passwordDialogShown);
    EXPECT_TRUE(ui.fileCommandsEnabled);
    const int asked = ui.passwordAgainAsked;
    ui.answers.clear();
    Encrypt(name);
    EXPECT_EQ(ui.passwordAgainAsked, asked + 1) << "the new password is typed twice too";
    EXPECT_EQ(test::ReadFile(name), EncryptedUnder("secret", content));
}

// A new password keys the managers as the first password of a fresh run of
// the program does, whatever ran before it (the key chain reads the encrypt
// dialog's file name and its own key text); Cancel keeps the password in use.
TEST_F(DesktopBehaviour, ANewPasswordIsKeyedAsInAFreshRunAndCancelKeepsTheOldOne) {
    app.FormShow();
    ASSERT_TRUE(Type("old"));
    app.Session().KeepKeyStream(4096);
    ui.passwordAgain = "old";
    const std::string first = File("first", "one file");
    Encrypt(first);
    ASSERT_EQ(test::ReadFile(first), EncryptedUnder("old", "one file"));
    ASSERT_EQ(app.Form1().OpenDialog1.FileName, first);
    const std::string oldKey(app.Form1().EHashKey.Text().view());

    ASSERT_TRUE(app.CanEnterPassword());
    app.RunHandler([&] { app.EnterPasswordClick(); });
    app.RunHandler([&] { app.CancelBtnClick(); });
    EXPECT_EQ(app.State(), TApplicationState::Ready);
    EXPECT_TRUE(ui.fileCommandsEnabled);
    EXPECT_EQ(ui.note, "");
    EXPECT_EQ(ui.focus, "Button1");
    EXPECT_EQ(app.Form1().EHashKey.Text().view(), oldKey);

    app.RunHandler([&] { app.EnterPasswordClick(); });
    ASSERT_TRUE(Type("new"));
    EXPECT_EQ(app.Form1().EHashKey.Text().view(), TSession("new").Form1().EHashKey.Text().view());
    EXPECT_EQ(app.PasswordDlg().Password.Text().view(), TSession("new").PasswordDlg().Password.Text().view());
    // What the user set stays: the kept key stream's size, the folder the dialogs open in.
    EXPECT_EQ(app.Session().KeyStreamBudget(), 4096);
    EXPECT_EQ(app.Form1().OpenDialog1.InitialDir, dir.Path(""));
    ui.passwordAgain = "new";
    const std::string second = File("second", "another file");
    const std::size_t shown = ui.dialogsShown.size();
    Encrypt(second);
    EXPECT_EQ(ui.dialogsShown.at(shown), "OpenDialog1 in " + dir.Path(""));
    EXPECT_EQ(test::ReadFile(second), EncryptedUnder("new", "another file"));
}

TEST_F(DesktopBehaviour, NoNewPasswordWhileACommandRuns) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    const std::string content = test::PatternBytes(3 * kFileCommandChunk);
    const std::string name = File("f", content);
    bool couldEnter = true;
    ui.duringCommand = [&] {
        couldEnter = app.CanEnterPassword();
        app.RunHandler([&] { app.EnterPasswordClick(); });
    };
    Encrypt(name);
    EXPECT_FALSE(couldEnter);
    EXPECT_FALSE(ui.passwordDialogShown);
    EXPECT_EQ(test::ReadFile(name), EncryptedUnder("pw", content));
    EXPECT_TRUE(app.CanEnterPassword()) << "once it is over";
}

TEST_F(DesktopBehaviour, TheDecryptDialogAsksForAnExistingFileAndNeitherPreselectsTheLastOne) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    const std::string name = File("f", "data");
    Encrypt(name);
    Encrypt(name);  // back to "data"
    Decrypt(name);
    // A fourth dialog, opened after the third has already chosen a file. Its entry in dialogsShown
    // is the one that back() looks at below.
    Decrypt(std::string());
    ui.answers.clear();
    // The parentheses around the vector are needed: the preprocessor does not treat braces as
    // grouping, so the commas would split the list into several macro arguments.
    EXPECT_EQ(ui.dialogKinds, (std::vector<std::string>{
                                  "Select file to ENCRYPT (open)",
                                  "Select file to ENCRYPT (open)",
                                  "Select file to DECRYPT (open, existing)",
                                  "Select file to DECRYPT (open, existing)",
                              }));
    // The entry names the dialog and the folder but no file: the last folder is remembered while
    // the last file is not offered again.
    EXPECT_EQ(ui.dialogsShown.back(), "SaveDialog1 in " + dir.Path(""));
    EXPECT_EQ(ui.dialogsShown[1], "OpenDialog1 in " + dir.Path("")) << "the last folder";
}

TEST_F(DesktopBehaviour, TheFileCommandsAreOffWhileOneRunsAndEncryptHasTheKeyboardAfterIt) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    // Three chunks of content, so the command has work left in which it can be observed.
    const std::string name = File("f", test::PatternBytes(3 * kFileCommandChunk));
    std::vector<bool> enabledDuring;
    // Starts as true, the wrong answer, so the test fails if the hook below is never run.
    bool dropsTaken = true;
    // Confirming the password has already put the focus on Button1. Clearing it shows that the
    // command's end sets it again.
    ui.focus.clear();
    ui.duringCommand = [&] {
        enabledDuring.push_back(ui.fileCommandsEnabled);
        dropsTaken = app.AcceptsDrop(TDropTarget::Button1) || app.AcceptsDrop(TDropTarget::Form);
    };
    Encrypt(name);
    // One element exactly: the hook ran once, and the commands were off at that time.
    EXPECT_EQ(enabledDuring, std::vector<bool>{false});
    EXPECT_FALSE(dropsTaken);
    EXPECT_TRUE(ui.fileCommandsEnabled);
    EXPECT_EQ(ui.focus, "Button1");
    // The progress window named the command and the file.
    ASSERT_FALSE(ui.progress.empty());
    // The label has the full path, while the title has just the file's name.
    EXPECT_EQ(ui.progress.front().label, "Encrypting " + name);
    EXPECT_EQ(ui.progress.front().title, "Encrypting f");
}

TEST_F(DesktopBehaviour, ACloseQuestionGoesAwayWhenTheCommandEnds) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    const std::string content = test::PatternBytes(3 * kFileCommandChunk);
    const std::string name = File("f", content);
    // The question is left without an answer, so it is still open when the command finishes.
    ui.questionStaysOpen = true;  // nobody answers it
    bool closes = true;
    // CloseQuery gives its no at once and does not wait for the question, so the command goes on
    // behind it. closes starts as true to prove that the hook ran.
    ui.duringCommand = [&] { closes = app.CloseQuery(); };
    Encrypt(name);
    EXPECT_FALSE(closes);
    EXPECT_EQ(ui.questionsDismissed, 1);
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Encrypted - " + name});
    // A question taken away is not a yes: the command completes, the file is fully encrypted and
    // the program goes on.
    EXPECT_EQ(ui.programEnds, 0);
    EXPECT_EQ(test::ReadFile(name), EncryptedUnder("pw", content));
}

// Each request to close while a command runs, from the main window's close
// box or from another program that asks every window (the progress window
// among them), is one request: one question, and No lets the command go on.
TEST_F(DesktopBehaviour, RequestsToCloseDuringACommandAskOnceAndNoKeepsItRunning) {
    const std::string content = test::PatternBytes(3 * kFileCommandChunk);
    struct Case {
        const char* label;
        std::function<bool(TNorvaneApplication&)> request;  // whether the window closed at once
    };
    const Case cases[] = {
        {"the close box twice", [](TNorvaneApplication& a) { return a.CloseQuery(); }},
        {"every window asked by another program",
         [](TNorvaneApplication& a) {
             a.RunHandler([&] { a.CloseRequested(); });
             return false;
         }},
    };
    for (const Case& c : cases) {
        TProgram p;
        p.Type("pw");
        p.ui.passwordAgain = "pw";
        const std::string name = File("f", content);
        p.ui.yes = false;
        bool closed = false;
        p.ui.duringCommand = [&] {
            // The second request comes while the first one's question is open.
            p.ui.onQuestion = [&] { closed |= c.request(p.app); };
            closed |= c.request(p.app);
        };
        p.Encrypt(name);
        EXPECT_FALSE(closed) << c.label;
        EXPECT_EQ(p.ui.questions.size(), 1u) << c.label;
        EXPECT_EQ(test::ReadFile(name), EncryptedUnder("pw", content)) << c.label << ": the command ran on";
        EXPECT_EQ(p.ui.messages, std::vector<std::string>{"Encrypted - " + name}) << c.label;
        EXPECT_EQ(p.ui.programEnds, 0) << c.label;
        // With no command running, a request to close ends the program.
        p.app.RunHandler([&] { p.app.CloseRequested(); });
        EXPECT_EQ(p.ui.programEnds, 1) << c.label;
        EXPECT_EQ(p.ui.questions.size(), 1u) << c.label;
    }
}

// Yes: the file is put back and the program ends. Meanwhile the progress
// window has the keyboard, and the main window's About opens nothing that
// the end would wait for.
TEST_F(DesktopBehaviour, YesToTheCloseQuestionGivesTheRestoreTheKeyboard) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    const std::string content = test::PatternBytes(3 * kFileCommandChunk + 5);
    const std::string name = File("f", content);
    std::string activeAfterYes;
    bool closes = true;
    ui.duringCommand = [&] {
        closes = app.CloseQuery();
        activeAfterYes = ui.activeWindow;
        // Alt+A or a click on "About software" while the file is put back.
        ui.duringCommand = [&] { app.RunHandler([&] { app.Button3Click(); }); };
    };
    Encrypt(name);
    EXPECT_FALSE(closes);
    EXPECT_EQ(activeAfterYes, "Progress");
    EXPECT_FALSE(ui.restoreReports.empty()) << "About was pressed during the restore";
    EXPECT_EQ(test::ReadFile(name), content);
    EXPECT_TRUE(ui.messages.empty()) << "no About box";
    EXPECT_EQ(ui.programEnds, 1);
}

TEST_F(DesktopBehaviour, TheSystemsRequestEndsTheProgramWithoutWaitingForAnyone) {
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    ui.passwordAgain = "pw";
    // With About open: the box is closed and the program ends; nothing more is shown.
    ui.onMessage = [&] { app.RunHandler([&] { app.EndRequested(); }); };
    // The request arrives from onMessage, while the About box is up, so its handler runs nested
    // inside this one. The box has to be closed for the outer handler to return.
    app.RunHandler([&] { app.Button3Click(); });
    EXPECT_EQ(ui.boxesClosed, 1);
    EXPECT_EQ(ui.programEnds, 1);
    app.RunHandler([&] { app.Button3Click(); });
    // The count stays at the one message of the first click, although the button was clicked again
    // after the request.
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
    // The 7 extra bytes make the last chunk a short one, so putting the file back is also tried on
    // a length that is no multiple of the chunk.
    const std::string content = test::PatternBytes(3 * kFileCommandChunk + 7);
    const std::string name = File("f", content);
    struct Case {
        const char* label;
        bool closeQuestionOpen;
    };
    for (const Case c : {Case{"no box", false}, Case{"the close question open", true}}) {
        // Each round needs its own interface and application, since the request ends the one it
        // reaches. The file can be shared because every round must leave it as it was.
        test::FakeUserInterface freshUi;
        freshUi.passwordAgain = "pw";
        TNorvaneApplication fresh(freshUi, "/");
        fresh.FormShow();
        fresh.RunHandler([&] { fresh.PasswordEntered(u"pw"); });
        freshUi.duringCommand = [&] {
            if (c.closeQuestionOpen) {
                // Set before CloseQuery is called, so the request comes while the close question
                // is on the screen. CloseQuery must still answer no, as the end of the program now
                // waits for the command.
                freshUi.onQuestion = [&] { fresh.RunHandler([&] { fresh.EndRequested(); }); };
                EXPECT_FALSE(fresh.CloseQuery());
            } else {
                fresh.RunHandler([&] { fresh.EndRequested(); });
            }
            // The request returns without ending the program, because the command is still on the
            // stack and the file is partly done. The end comes after the command has restored the
            // content.
            EXPECT_EQ(freshUi.programEnds, 0) << "not before the file is back";
        };
        freshUi.answers.push_back(name);
        fresh.RunHandler([&] { fresh.Button1Click(); });
        EXPECT_EQ(test::ReadFile(name), content) << c.label;
        // Neither a message nor an error may appear: a box would wait for somebody while the
        // system is asking the program to go.
        EXPECT_TRUE(freshUi.messages.empty()) << c.label;
        EXPECT_TRUE(freshUi.errors.empty()) << c.label;
        EXPECT_EQ(freshUi.programEnds, 1) << c.label;
        // One closing of boxes is counted in both rounds, also in the one where no question was
        // open.
        EXPECT_EQ(freshUi.boxesClosed, 1) << c.label;
    }
}

// --- Half-done files.

constexpr std::int64_t kHalfDoneRegion = 4096;   // small regions: a file of a few has several in turn
constexpr std::int64_t kHalfDoneRegions = 12;

// A file holding `content`, rewritten by the journaled command under
// `password` and stopped after `limit` bytes of the file were written; its
// journal beside it or in the user's state folder. Gives the file's name.
std::string HalfDone(const std::string& name, const std::string& content, TJournalAction action,
                     const std::string& password, std::int64_t limit, bool inStateFolder) {
    if (inStateFolder) {
        EXPECT_TRUE(MakeFolders(JournalStateFolder()));
    }
    EXPECT_TRUE(test::MakeHalfDone(name, content, action, password, limit, kHalfDoneRegion,
                                   [&](const TFileIdentity& identity) {
                                       const TJournalPlaces places = JournalPlacesOf(name, identity);
                                       return inStateFolder ? places.inStateFolder : places.beside;
                                   }));
    return name;
}

bool HasJournal(const std::string& name) {
    const TFolderEntry file = ExaminePath(name, true);
    return file.kind == TFolderEntry::TKind::RegularFile &&
           FindJournalOfFile(name, file.identity, file.size).has_value();
}

// The journal's own name for a file: the state folder's journals say which file they are for.
TEST_F(DesktopBehaviour, TheStateFolderNamesThePendingJournalsFiles) {
    EXPECT_TRUE(FindPendingJournals().empty()) << "no state folder yet";
    const std::string content = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    const std::string name = HalfDone(dir.Path("f"), content, TJournalAction::Encipher, "pw", 3 * kHalfDoneRegion, true);
    const std::vector<TPendingJournal> pending = FindPendingJournals();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.front().fileName, name);
    EXPECT_EQ(pending.front().journal, JournalPlacesOf(name, *IdentityOfFile(name)).inStateFolder);
}

// Finish gives the uninterrupted command's result and Put back the original,
// byte for byte, for a file stopped while it was encrypted and while it was
// decrypted, offered as soon as the password is confirmed.
TEST_F(DesktopBehaviour, AHalfDoneFileIsOfferedWithThePasswordAndFinishOrPutBackIsExact) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion + 100);
    const std::string cipher = EncryptedUnder("pw", plain);
    ASSERT_NE(plain, cipher);
    struct Case {
        const char* label;
        TJournalAction action;
        TRecoveryChoice choice;
        std::int64_t limit;
    };
    for (const Case c : {Case{"encrypt, finish", TJournalAction::Encipher, TRecoveryChoice::Finish, 3 * kHalfDoneRegion},
                         Case{"encrypt, put back", TJournalAction::Encipher, TRecoveryChoice::PutBack, 3 * kHalfDoneRegion},
                         Case{"decrypt, finish", TJournalAction::Decipher, TRecoveryChoice::Finish, 7 * kHalfDoneRegion + 1024},
                         Case{"decrypt, put back", TJournalAction::Decipher, TRecoveryChoice::PutBack, 1024},
                         Case{"encrypt, stopped at its start, finish", TJournalAction::Encipher,
                              TRecoveryChoice::Finish, 0}}) {
        test::FakeUserInterface freshUi;
        TNorvaneApplication fresh(freshUi, "/");
        const bool encrypting = c.action == TJournalAction::Encipher;
        const std::string original = encrypting ? plain : cipher, result = encrypting ? cipher : plain;
        const std::string name = HalfDone(dir.Path("f"), original, c.action, "pw", c.limit, true);
        if (c.limit > 0) {
            EXPECT_NE(test::ReadFile(name), original) << c.label << ": part of it was rewritten";
        }
        fresh.FormShow();
        freshUi.recoveries = {c.choice};
        fresh.RunHandler([&] { fresh.PasswordEntered(u"pw"); });
        ASSERT_EQ(freshUi.questions.size(), 1u) << c.label;
        EXPECT_NE(freshUi.questions.front().find(QuotedName(name)), std::string::npos) << c.label;
        const bool finish = c.choice == TRecoveryChoice::Finish;
        EXPECT_TRUE(test::ReadFile(name) == (finish ? result : original)) << c.label;
        EXPECT_FALSE(HasJournal(name)) << c.label;
        EXPECT_TRUE(freshUi.errors.empty()) << c.label << ": " << (freshUi.errors.empty() ? "" : freshUi.errors[0]);
        ASSERT_EQ(freshUi.messages.size(), 1u) << c.label;
        EXPECT_EQ(freshUi.messages.front(), (finish ? "Finished - " : "Put back as it was - ") + QuotedName(name))
            << c.label;
        // It ran as a command runs: with its progress window, the commands off meanwhile.
        ASSERT_FALSE(freshUi.progress.empty()) << c.label;
        EXPECT_EQ(freshUi.progress.front().label, (finish ? "Finishing " : "Putting back ") + QuotedName(name))
            << c.label;
        EXPECT_EQ(freshUi.progressHidden, 1) << c.label;
        EXPECT_TRUE(freshUi.fileCommandsEnabled) << c.label;
        EXPECT_TRUE(FindPendingJournals().empty()) << c.label;
    }
}

// A half-done file named on the command line is offered once, with the
// other pending files, and not opened afterwards as if it were whole.
TEST_F(DesktopBehaviour, AHalfDoneFileToOpenIsOfferedOnce) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    const std::string name = HalfDone(dir.Path("f"), plain, TJournalAction::Encipher, "pw", 2 * kHalfDoneRegion, true);
    const std::string halfDone = test::ReadFile(name);
    app.SetFileToOpen(name);
    app.FormShow();
    ASSERT_TRUE(Type("pw"));  // answered Later
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(test::ReadFile(name), halfDone);
}

// A journal whose file another program holds belongs to a command that is
// still running there: nothing is offered or said for it.
TEST_F(DesktopBehaviour, TheJournalOfACommandRunningElsewhereIsNotOffered) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    const std::string name = HalfDone(dir.Path("f"), plain, TJournalAction::Encipher, "pw", 2 * kHalfDoneRegion, true);
    const std::string halfDone = test::ReadFile(name);
    {
        const TFileStream held(name, TFileOpenMode::ReadWriteExclusive);
        app.FormShow();
        ASSERT_TRUE(Type("pw"));
        EXPECT_TRUE(ui.questions.empty());
        EXPECT_TRUE(ui.errors.empty());
    }
    EXPECT_EQ(test::ReadFile(name), halfDone);
}

// A journal whose file cannot be put right (gone meanwhile) is said so, and
// the other half-done files are offered all the same.
TEST_F(DesktopBehaviour, EachPendingJournalIsOfferedEvenWhenOneFails) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    const std::string gone = HalfDone(dir.Path("gone"), plain, TJournalAction::Encipher, "pw", 2 * kHalfDoneRegion, true);
    const std::string kept = HalfDone(dir.Path("kept"), plain, TJournalAction::Encipher, "pw", 2 * kHalfDoneRegion, true);
    ASSERT_EQ(FindPendingJournals().size(), 2u);
    std::filesystem::remove(gone);
    app.FormShow();
    ui.recoveries = {TRecoveryChoice::Finish, TRecoveryChoice::Finish};
    ASSERT_TRUE(Type("pw"));
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_TRUE(test::ReadFile(kept) == EncryptedUnder("pw", plain));
    EXPECT_FALSE(HasJournal(kept));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Finished - " + QuotedName(kept)});
}

// Later touches nothing; the file is offered again when it is chosen, and no
// command runs over it meanwhile, whichever way it comes.
TEST_F(DesktopBehaviour, LaterLeavesAHalfDoneFileAndEveryWayToItOffersItAgain) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    const std::string name = HalfDone(dir.Path("f"), plain, TJournalAction::Encipher, "pw", 5 * kHalfDoneRegion, false);
    const std::string halfDone = test::ReadFile(name);
    app.FormShow();
    ui.passwordAgain = "pw";
    ASSERT_TRUE(Type("pw"));
    EXPECT_TRUE(ui.questions.empty()) << "a journal beside its file is found when the file is named";
    for (const auto& [label, way] : WaysTo(name)) {
        ui.questions.clear();
        way();
        ASSERT_EQ(ui.questions.size(), 1u) << label;
        EXPECT_NE(ui.questions.front().find("Finish encrypting it"), std::string::npos) << label;
        EXPECT_EQ(test::ReadFile(name), halfDone) << label;
        EXPECT_TRUE(HasJournal(name)) << label;
        EXPECT_TRUE(ui.progress.empty()) << label << ": nothing ran";
        EXPECT_TRUE(ui.messages.empty()) << label;
        EXPECT_TRUE(ui.errors.empty()) << label;
    }
    // And then finished when the user says so.
    ui.recoveries = {TRecoveryChoice::Finish};
    Encrypt(name);
    EXPECT_TRUE(test::ReadFile(name) == EncryptedUnder("pw", plain));
    EXPECT_FALSE(HasJournal(name));
}

// A half-done file copied with its folder (to another machine, from a
// backup) has another identity than its journal's name says: every way to it
// still offers it and runs no command over it, and Finish and Put back are
// exact there, leaving no journal in the copy.
TEST_F(DesktopBehaviour, AHalfDoneFileCopiedWithItsFolderIsOfferedThereAndRecoveredExactly) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    ASSERT_TRUE(MakeFolders(dir.Path("here")));
    const std::string name =
        HalfDone(dir.Path("here/f"), plain, TJournalAction::Encipher, "pw", 5 * kHalfDoneRegion, false);
    const std::string halfDone = test::ReadFile(name);
    app.FormShow();
    ui.passwordAgain = "pw";
    ASSERT_TRUE(Type("pw"));
    for (const TRecoveryChoice choice : {TRecoveryChoice::Finish, TRecoveryChoice::PutBack}) {
        const bool finish = choice == TRecoveryChoice::Finish;
        const std::string copy = dir.Path(finish ? "finished" : "put back"), moved = copy + "/f";
        std::filesystem::copy(dir.Path("here"), copy, std::filesystem::copy_options::recursive);
        ASSERT_NE(IdentityOfFile(moved), IdentityOfFile(name));
        for (const auto& [label, way] : WaysTo(moved)) {
            ui.questions.clear();
            way();
            ASSERT_EQ(ui.questions.size(), 1u) << label;
            EXPECT_NE(ui.questions.front().find(QuotedName(moved) + " is only partly encrypted"), std::string::npos)
                << label;
            EXPECT_EQ(test::ReadFile(moved), halfDone) << label;
            EXPECT_TRUE(ui.progress.empty()) << label << ": nothing ran";
            EXPECT_TRUE(ui.errors.empty()) << label << ": " << (ui.errors.empty() ? "" : ui.errors[0]);
        }
        ui.recoveries = {choice};
        app.RunHandler([&] { app.OpenFile(moved); });
        EXPECT_TRUE(ui.errors.empty()) << (ui.errors.empty() ? "" : ui.errors[0]);
        EXPECT_TRUE(test::ReadFile(moved) == (finish ? EncryptedUnder("pw", plain) : plain));
        EXPECT_FALSE(HasJournal(moved));
        EXPECT_EQ(test::JournalsIn(copy), std::vector<std::string>{});
        ui.messages.clear();
        ui.progress.clear();
    }
    EXPECT_EQ(test::ReadFile(name), halfDone);
    EXPECT_TRUE(HasJournal(name));
}

// A password that is not the journal's is said so and nothing is touched;
// the right one is offered the file.
TEST_F(DesktopBehaviour, AHalfDoneFileUnderAnotherPasswordIsLeftUntouched) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    const std::string name =
        HalfDone(dir.Path("f"), plain, TJournalAction::Encipher, "pw", 4 * kHalfDoneRegion, true);
    const std::string halfDone = test::ReadFile(name);
    app.FormShow();
    ui.recoveries = {TRecoveryChoice::Finish};
    ASSERT_TRUE(Type("not pw"));
    EXPECT_TRUE(ui.questions.empty()) << "nothing to choose under this password";
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors.front(), QuotedName(name) +
                                     " is only partly encrypted, under another password than this one; nothing was "
                                     "changed. To finish it or put it back as it was, enter that password (Ctrl+P).");
    EXPECT_EQ(test::ReadFile(name), halfDone);
    EXPECT_TRUE(HasJournal(name));
    EXPECT_TRUE(ui.messages.empty());
    // Chosen for a command, it is refused the same way.
    ui.errors.clear();
    app.RunHandler([&] { app.OpenFile(name); });
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(test::ReadFile(name), halfDone);
    // The right one finishes it.
    app.EnterPasswordClick();
    ASSERT_TRUE(Type("pw"));
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(test::ReadFile(name) == EncryptedUnder("pw", plain));
}

// Closing the main window during a recovery asks whether to stop it (nothing
// is put back); Yes stops it where it is and ends the program, the file still
// recoverable.
TEST_F(DesktopBehaviour, ClosingDuringARecoveryStopsItWhereItIs) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    const std::string name =
        HalfDone(dir.Path("f"), plain, TJournalAction::Encipher, "pw", 6 * kHalfDoneRegion, true);
    app.FormShow();
    ui.recoveries = {TRecoveryChoice::Finish};
    ui.duringCommand = [&] { EXPECT_FALSE(app.CloseQuery()); };
    ASSERT_TRUE(Type("pw"));
    ASSERT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(ui.questions[1], "NORVANE is still putting " + QuotedName(name) +
                                   " right.\nStop it where it is (it can be finished or put back later) and quit?");
    EXPECT_EQ(ui.programEnds, 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(HasJournal(name));
    // And at the next start it is finished exactly all the same.
    test::FakeUserInterface nextUi;
    TNorvaneApplication next(nextUi, "/");
    next.FormShow();
    nextUi.recoveries = {TRecoveryChoice::Finish};
    next.RunHandler([&] { next.PasswordEntered(u"pw"); });
    EXPECT_TRUE(test::ReadFile(name) == EncryptedUnder("pw", plain));
    EXPECT_FALSE(HasJournal(name));
}

// Cancel stops the recovery where it is: the file stays recoverable, the next
// offer says what was stopped, and the next recovery is exact all the same.
TEST_F(DesktopBehaviour, CancelDuringARecoveryLeavesItRecoverable) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    const std::string cipher = EncryptedUnder("pw", plain);
    for (const TRecoveryChoice choice : {TRecoveryChoice::Finish, TRecoveryChoice::PutBack}) {
        const bool finish = choice == TRecoveryChoice::Finish;
        const std::string name = HalfDone(dir.Path("f"), plain, TJournalAction::Encipher, "pw", 6 * kHalfDoneRegion, false);
        test::FakeUserInterface freshUi;
        TNorvaneApplication fresh(freshUi, "/");
        fresh.FormShow();
        fresh.RunHandler([&] { fresh.PasswordEntered(u"pw"); });
        bool couldCancel = false;
        freshUi.duringCommand = [&] {
            couldCancel = freshUi.progress.back().canCancel;
            fresh.ProgressCancelClick();
        };
        freshUi.recoveries = {choice};
        fresh.RunHandler([&] { fresh.OpenFile(name); });
        EXPECT_TRUE(couldCancel);
        ASSERT_EQ(freshUi.messages.size(), 1u);
        EXPECT_EQ(freshUi.messages.front().rfind("Stopped - " + QuotedName(name) + "\n", 0), 0u) << freshUi.messages.front();
        EXPECT_EQ(freshUi.progress.back().label.rfind("Stopping ", 0), 0u) << freshUi.progress.back().label;
        EXPECT_TRUE(HasJournal(name));
        const std::string stopped = test::ReadFile(name);
        EXPECT_FALSE(stopped == plain || stopped == cipher) << "stopped part-way";
        freshUi.recoveries = {choice};
        fresh.RunHandler([&] { fresh.OpenFile(name); });
        // The offer says what was stopped: the command, or the putting back.
        const std::string said = finish ? "stopped while it encrypted it," : "stopped while it put it back as it was,";
        EXPECT_NE(freshUi.questions.back().find(said), std::string::npos) << freshUi.questions.back();
        EXPECT_TRUE(test::ReadFile(name) == (finish ? cipher : plain));
        EXPECT_FALSE(HasJournal(name));
        EXPECT_EQ(freshUi.messages.back(), (finish ? "Finished - " : "Put back as it was - ") + QuotedName(name));
    }
}

// A sector that holds neither side (a write torn inside it) is reported by
// its offset, never guessed, and the journal stays.
TEST_F(DesktopBehaviour, ATornSectorIsReportedByItsOffset) {
    const std::string plain = test::PatternBytes(kHalfDoneRegions * kHalfDoneRegion);
    constexpr std::int64_t kTornAt = 3 * kHalfDoneRegion + 5 * 512 + 100;  // inside the sector at 3 * kHalfDoneRegion + 5 * 512
    const std::string name = HalfDone(dir.Path("f"), plain, TJournalAction::Encipher, "pw", kTornAt, false);
    app.FormShow();
    ASSERT_TRUE(Type("pw"));
    for (const TRecoveryChoice choice : {TRecoveryChoice::Finish, TRecoveryChoice::PutBack}) {
        ui.errors.clear();
        ui.recoveries = {choice};
        app.RunHandler([&] { app.OpenFile(name); });
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_NE(ui.errors.front().find("offset " + std::to_string(kTornAt / 512 * 512) + " "), std::string::npos)
            << ui.errors.front();
        EXPECT_TRUE(HasJournal(name));
    }
}

}  // namespace
}  // namespace norvane
