// The application driven as the windows drive it: states, the two file
// commands with their dialogs and messages, failures, cancel and restore.
#include "app/desktop/application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/fake_user_interface.h"
#include "norvane/platform/file_stream.h"
#include "support/cancel_after.h"
#include "support/content_fixtures.h"
#include "support/failure.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// Drives TNorvaneApplication through the handlers that windows call, while FakeUserInterface
// supplies queued answers and records what would have been shown. Confirm brings the application
// to the state with keys; Encrypt and Decrypt queue one dialog answer and run one command; a test
// then compares the bytes in a temporary folder and the recorded texts. Two derived fixtures begin
// with a confirmed password and content longer than three chunks, so that a command can be stopped
// or made to fail part-way. RestoreTest calls the transform functions directly, below the
// handlers.
class ApplicationTest : public ::testing::Test {
protected:
    // Declared before `app`, which is constructed with it and so has to be built after it and
    // destroyed before it.
    test::FakeUserInterface ui;
    TNorvaneApplication app{ui, "/home/user/"};
    test::TempDir dir;

    void Confirm(const std::string& password) {
        // Put in place beforehand, for the second entry that comes before the first file is
        // encrypted.
        ui.passwordAgain = password;
        app.FormShow();
        app.PasswordDlg().Password.SetText(password);
        app.RunHandler([&] { app.OKBtnClick(); });
    }
    void Encrypt(const std::optional<std::string>& answer) {
        // A path is the file chosen in the dialog; nullopt is a dialog that was cancelled. When
        // the command fails, the text is found in ui.errors afterwards.
        ui.answers.push_back(answer);
        app.RunHandler([&] { app.Button1Click(); });
    }
    void Decrypt(const std::optional<std::string>& answer) {
        ui.answers.push_back(answer);
        app.RunHandler([&] { app.Button2Click(); });
    }
    std::string File(const std::string& name, const std::string& content) {
        // A name used again overwrites the earlier file, which lets a loop start each turn from
        // the same bytes.
        const std::string path = dir.Path(name);
        test::WriteFile(path, content);
        return path;
    }
};

TEST_F(ApplicationTest, StatesOfTheCommands) {
    app.FormShow();
    EXPECT_FALSE(ui.fileCommandsEnabled);
    EXPECT_TRUE(ui.passwordDialogShown);
    EXPECT_EQ(app.State(), TApplicationState::WaitingForPassword);
    app.Button3Click();  // About works while the dialog is shown
    app.PasswordDlg().Password.SetText("pw");
    app.OKBtnClick();
    EXPECT_TRUE(ui.fileCommandsEnabled);
    EXPECT_FALSE(ui.passwordDialogShown);
    EXPECT_EQ(app.State(), TApplicationState::Ready);
    app.Button3Click();
    EXPECT_EQ(ui.messages, std::vector<std::string>(2, AboutBoxText()));
}

// A problem of the settings file is shown in a box when the main window first
// shows, before the password dialog; a program started from a menu has no
// standard error. Once only.
TEST_F(ApplicationTest, AStartupProblemIsShownInABoxOnce) {
    app.SetStartupProblem("/home/user/.config/norvane/norvane.conf, line 1: 'keep-key-streams' is not a setting; the "
                          "one setting is keep-key-stream\nThe key stream is not kept.");
    EXPECT_TRUE(ui.errors.empty());
    app.FormShow();
    EXPECT_EQ(ui.errors, std::vector<std::string>{"/home/user/.config/norvane/norvane.conf, line 1: "
                                                  "'keep-key-streams' is not a setting; the one setting is "
                                                  "keep-key-stream\nThe key stream is not kept."});
    EXPECT_TRUE(ui.passwordDialogShown);
    app.FormShow();
    EXPECT_EQ(ui.errors.size(), 1u);
}

TEST_F(ApplicationTest, CancelLeavesTheCommandsDisabledAndNoKey) {
    app.FormShow();
    // Something is typed before Cancel, so the test shows that the text does not become a key.
    app.PasswordDlg().Password.SetText("pw");
    app.CancelBtnClick();
    EXPECT_FALSE(ui.fileCommandsEnabled);
    EXPECT_FALSE(ui.passwordDialogShown);
    EXPECT_EQ(app.State(), TApplicationState::WithoutPassword);
    app.Button3Click();
    EXPECT_EQ(ui.messages.size(), 1u);
    // A command that ran anyway would refuse before touching the file.
    const std::string name = File("f", "data");
    Encrypt(name);
    EXPECT_EQ(test::ReadFile(name), "data");
    EXPECT_EQ(ui.errors,
              std::vector<std::string>{"TCipher_Blowfish is not initialized call Init() or InitKey() before."});
}

TEST_F(ApplicationTest, EncryptAndDecryptRoundTrips) {
    Confirm("secret");
    const std::string original = test::PatternBytes(10000);
    struct Case {
        const char* label;
        bool firstEncrypts, secondEncrypts;
    };
    // Either command undoes either one, so all four orders must lead back to the original.
    for (const Case& c : {Case{"encrypt, decrypt", true, false}, Case{"encrypt twice", true, true},
                          Case{"decrypt twice", false, false}, Case{"decrypt, encrypt", false, true}}) {
        const std::string name = File("file.bin", original);
        c.firstEncrypts ? Encrypt(name) : Decrypt(name);
        // Checked half-way, because commands that did nothing at all would also pass the final
        // comparison.
        EXPECT_NE(test::ReadFile(name), original) << c.label;
        EXPECT_EQ(test::ReadFile(name).size(), original.size());
        c.secondEncrypts ? Encrypt(name) : Decrypt(name);
        EXPECT_EQ(test::ReadFile(name), original) << c.label;
    }
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ui.messages.front(), "Encrypted - " + dir.Path("file.bin"));
    // Each case adds two messages, eight in all. The last comes from "decrypt, encrypt", so it
    // reads Encrypted like the first.
    EXPECT_EQ(ui.messages.back(), "Encrypted - " + dir.Path("file.bin"));
    EXPECT_EQ(ui.messages[1], "Decrypted - " + dir.Path("file.bin"));
}

TEST_F(ApplicationTest, EmptyAndOneByteFiles) {
    Confirm("secret");
    const std::string empty = File("empty", "");
    Encrypt(empty);
    // An empty file is not refused: the command completes and says so.
    EXPECT_EQ(test::ReadFile(empty), "");
    EXPECT_EQ(ui.messages.back(), "Encrypted - " + empty);

    // One byte becomes byte ^ I[0] ^ B[0].
    std::string idea(1, '\0'), blowfish(1, '\0');
    app.Form1().CipherManager1.CipherObject().ProcessBuffer(idea.data(), 1, actEncipher);
    app.Form1().CipherManager4.CipherObject().ProcessBuffer(blowfish.data(), 1, actEncipher);
    const std::string one = File("one", "A");
    Encrypt(one);
    EXPECT_EQ(test::ReadFile(one), std::string(1, static_cast<char>('A' ^ idea[0] ^ blowfish[0])));
}

TEST_F(ApplicationTest, ResultDependsOnlyOnPasswordAndBytes) {
    Confirm("same");
    const std::string content = test::PatternBytes(3000, 8);
    // Two commands of other lengths, one in each direction, come first. State carried over from
    // them would change the bytes of the target file.
    Encrypt(File("other1", test::PatternBytes(777)));
    Decrypt(File("other2", test::PatternBytes(50000)));
    const std::string name = File("target", content);
    Encrypt(name);

    test::FakeUserInterface freshUi;
    freshUi.passwordAgain = "same";
    // A second session with another home folder and no earlier commands; only the password and the
    // content are the same.
    TNorvaneApplication fresh(freshUi, "/");
    fresh.PasswordDlg().Password.SetText("same");
    fresh.OKBtnClick();
    const std::string again = File("again", content);
    freshUi.answers.push_back(again);
    fresh.Button1Click();
    EXPECT_EQ(test::ReadFile(again), test::ReadFile(name));
}

TEST_F(ApplicationTest, FileCommandEqualsTheFourManagerRuns) {
    Confirm("runs");
    // No bytes, one byte, one less and one more than 4096 and than 262144, and a longer file:
    // sizes at which work done in blocks would show a fault at a seam.
    for (std::size_t length : {0u, 1u, 4095u, 4097u, 262143u, 262145u, 600000u}) {
        // The length is also the seed, so the lengths do not share one pattern.
        const std::string content = test::PatternBytes(length, static_cast<std::uint32_t>(length));
        const std::string viaCommand = File("a", content), viaManagers = File("b", content);
        Encrypt(viaCommand);
        // Each manager rewrites the whole file in turn, with the same path as source and target.
        // The single command must give the bytes that these four runs give, taken in the same
        // order.
        for (TCipherManager* m : app.Session().CommandOrder())
            m->EncipherFile(viaManagers, viaManagers);
        EXPECT_EQ(test::ReadFile(viaCommand), test::ReadFile(viaManagers)) << length;
    }
}

TEST_F(ApplicationTest, CancelledDialogTouchesNothing) {
    Confirm("pw");
    const std::string name = File("f", "data");
    Encrypt(name);
    const std::string once = test::ReadFile(name);
    Encrypt(std::nullopt);  // a file was chosen in this dialog before
    Decrypt(std::nullopt);
    EXPECT_EQ(test::ReadFile(name), once);
    // Just the message of the first Encrypt: a cancelled dialog is neither reported nor counted as
    // an error.
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(ApplicationTest, FilesThatCannotBeOpenedAreReportedAndUnchanged) {
    Confirm("pw");
    const std::string readOnly = File("read-only", "keep"), locked = File("locked", "keep");
    ::chmod(readOnly.c_str(), 0444);
    {
        // Has to live through the loop, and goes at the end of the block so that the file can be
        // read again below.
        const TFileStream holder(locked, TFileOpenMode::ReadWriteExclusive);  // another program holds it
        // The system's message, then its reason on a line of its own.
        for (const auto& [name, reason] :
             {std::pair{dir.Path("missing"), test::MissingFileReason()},
              std::pair{readOnly, test::ReadOnlyFileReason()}, std::pair{locked, std::string(kFileInUseReason)}}) {
            Decrypt(name);
            EXPECT_EQ(ui.errors.back(), "Cannot open file " + name + ".\n" + reason);
        }
    }
    EXPECT_EQ(test::ReadFile(readOnly), "keep");
    EXPECT_EQ(test::ReadFile(locked), "keep");
    // A failed open must not leave a new empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("missing")));
    EXPECT_TRUE(ui.messages.empty());
    // The next command works.
    const std::string good = File("good", "x");
    Encrypt(good);
    EXPECT_EQ(ui.messages.back(), "Encrypted - " + good);
}

// Encrypt and Decrypt share the last folder, whichever of them it was chosen
// in: a file encrypted is decrypted later from where it lies.
TEST_F(ApplicationTest, DialogsShareTheLastFolderAndStartInTheHomeFolder) {
    Confirm("pw");
    Encrypt(std::nullopt);  // first use, cancelled: the home folder, never the program's
    Decrypt(std::nullopt);
    const std::string name = File("in-dir", "x");
    Encrypt(name);
    Decrypt(std::nullopt);
    Encrypt(std::nullopt);
    test::TempDir other;
    const std::string there = other.Path("there");
    test::WriteFile(there, "y");
    Decrypt(there);
    Encrypt(std::nullopt);
    EXPECT_EQ(ui.dialogsShown,
              (std::vector<std::string>{"OpenDialog1 in /home/user/", "SaveDialog1 in /home/user/",
                                        "OpenDialog1 in /home/user/", "SaveDialog1 in " + dir.Path(""),
                                        "OpenDialog1 in " + dir.Path(""), "SaveDialog1 in " + dir.Path(""),
                                        "OpenDialog1 in " + other.Path("")}));
    EXPECT_EQ(app.Form1().OpenDialog1.Title, "Select file to ENCRYPT");
    // "All files" matches every name, also one without an extension.
    for (TFileDialog* dialog : {&app.Form1().OpenDialog1, &app.Form1().SaveDialog1}) {
        EXPECT_EQ(dialog->FilterName, "All files");
        EXPECT_EQ(dialog->FilterPattern, "*");
    }
}

TEST_F(ApplicationTest, FormShowRunsOnce) {
    Confirm("once");
    // A copy, not a view, so that a key changed by the second FormShow would be noticed.
    const std::string key(app.Form1().EHashKey.Text().view());
    app.FormShow();  // as a window shown again would
    EXPECT_TRUE(ui.fileCommandsEnabled);
    EXPECT_FALSE(ui.passwordDialogShown);
    EXPECT_EQ(app.State(), TApplicationState::Ready);
    EXPECT_EQ(std::string(app.Form1().EHashKey.Text().view()), key);
}

TEST_F(ApplicationTest, NoHandlerTouchesTheSessionWhileACommandRuns) {
    Confirm("busy");
    const std::string key(app.Form1().EHashKey.Text().view());
    const std::string original = test::PatternBytes(2 * kFileCommandChunk + 5);
    const std::string name = File("f", original), other = File("other", "other");
    ui.duringCommand = [&] {
        EXPECT_TRUE(app.Busy());
        EXPECT_FALSE(app.AcceptsDrops());
        app.PasswordDlg().Password.SetText("busy");
        app.OKBtnClick();
        app.CancelBtnClick();
        app.FormShow();
        ui.answers.push_back(other);
        app.Button2Click();
        app.Button1Drop({other});
        app.Button3Click();  // About works meanwhile
    };
    Encrypt(name);
    EXPECT_FALSE(app.Busy());
    EXPECT_EQ(app.State(), TApplicationState::Ready);
    EXPECT_TRUE(ui.fileCommandsEnabled);
    EXPECT_EQ(std::string(app.Form1().EHashKey.Text().view()), key);
    EXPECT_EQ(test::ReadFile(other), "other");
    EXPECT_EQ(ui.messages, (std::vector<std::string>{AboutBoxText(), "Encrypted - " + name}));
    EXPECT_TRUE(ui.errors.empty());
    // The keys were those of the password throughout: the same password in a new session restores the file.
    test::FakeUserInterface freshUi;
    TNorvaneApplication fresh(freshUi, "/");
    fresh.PasswordDlg().Password.SetText("busy");
    fresh.OKBtnClick();
    freshUi.answers.push_back(name);
    fresh.Button2Click();
    EXPECT_EQ(test::ReadFile(name), original);
}

TEST_F(ApplicationTest, AboutNamesTheVersion) {
    app.Button3Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find(std::string("NORVANE ") + NORVANE_VERSION), std::string::npos);
}

TEST_F(ApplicationTest, DropsOnTheFileCommands) {
    const std::string file = File("dropped.txt", "dropped");
    const std::string folder = dir.Path("");
    // Before the password nothing is taken.
    app.FormShow();
    EXPECT_FALSE(app.AcceptsDrops());
    app.Button1Drop({file});
    EXPECT_EQ(test::ReadFile(file), "dropped");
    Confirm("drop");
    EXPECT_TRUE(app.AcceptsDrops());

    struct Case {
        const char* label;
        std::vector<std::optional<std::string>> items;
        const char* refusal;
    };
    const Case refused[] = {
        {"two files", {file, file}, "Drop one file at a time."},
        {"nothing", {}, "Drop one file at a time."},
        {"a web address", {std::nullopt}, "Only a file on this computer can be dropped here."},
        {"a folder", {folder}, "A folder cannot be encrypted or decrypted. Drop one file."},
    };
    for (const Case& c : refused) {
        ui.errors.clear();
        app.Button1Drop(c.items);
        app.Button2Drop(c.items);
        EXPECT_EQ(ui.errors, std::vector<std::string>(2, c.refusal)) << c.label;
        EXPECT_EQ(test::ReadFile(file), "dropped") << c.label;
        EXPECT_EQ(app.Form1().OpenDialog1.FileName, "") << c.label;
    }
    EXPECT_TRUE(ui.messages.empty());

    // One file: the command runs on it as if chosen in its dialog, which remembers it.
    app.Button1Drop({file});
    EXPECT_NE(test::ReadFile(file), "dropped");
    EXPECT_EQ(ui.messages.back(), "Encrypted - " + file);
    EXPECT_EQ(app.Form1().OpenDialog1.FileName, file);
    EXPECT_EQ(app.Form1().OpenDialog1.InitialDir, folder);
    EXPECT_EQ(app.Form1().SaveDialog1.FileName, "");
    app.Button2Drop({file});
    EXPECT_EQ(test::ReadFile(file), "dropped");
    EXPECT_EQ(ui.messages.back(), "Decrypted - " + file);
    EXPECT_EQ(app.Form1().SaveDialog1.FileName, file);
    EXPECT_EQ(app.Form1().SaveDialog1.InitialDir, folder);
    EXPECT_TRUE(ui.dialogsShown.empty());
}

#ifndef _WIN32
// Every box and progress text that names the file, the name holding a line
// feed and an escape sequence: each shows it quoted, so that it cannot break
// a box's lines or forge one ("Encrypted - ..."), and holds no escape.
// (Windows takes no control character in a name.)
TEST_F(ApplicationTest, EveryBoxQuotesAName) {
    Confirm("secret");
    const std::string name = dir.Path("a\nEncrypted - b\x1b[2J");
    const std::string shown = "'" + dir.Path("a") + "'$'\\n''Encrypted - b'$'\\033''[2J'";
    const std::string pdf = test::PdfDocument();  // what the guard recognises
    test::WriteFile(name, pdf);
    Encrypt(name);
    Encrypt(name);  // the guard asks; Yes: decrypted again
    ui.yes = false;
    Decrypt(name);  // the guard asks; No
    app.RunHandler([&] { app.OpenFile(name); });  // "is not encrypted ... Encrypt it?"; No
    test::WriteFile(name, "");
    app.RunHandler([&] { app.OpenFile(name); });  // "is empty ... Encrypt it or decrypt it?"
    test::WriteFile(name, test::PatternBytes(3 * kFileCommandChunk, 4));
    ui.duringCommand = [&] {
        EXPECT_FALSE(app.CloseQuery());  // "still running on NAME"; No
        app.ProgressCancelClick();
    };
    Encrypt(name);

    const std::vector<std::string> expected = {
        "Encrypted - " + shown,
        "Encrypted - " + shown,
        "Cancelled - " + shown + "\nThe file was left unchanged.",
    };
    EXPECT_EQ(ui.messages, expected);
    ASSERT_EQ(ui.questions.size(), 5u) << ::testing::PrintToString(ui.questions);
    const std::string starts[] = {shown + " looks encrypted under this password already;",
                                  shown + " does not look encrypted under this password;",
                                  shown + " is not encrypted (PDF document", shown + " is empty.\n",
                                  "A file command is still running on " + shown + ".\n"};
    for (std::size_t i = 0; i < ui.questions.size(); ++i)
        EXPECT_EQ(ui.questions[i].rfind(starts[i], 0), 0u) << ui.questions[i];
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.front().label, "Encrypting " + shown);
    EXPECT_EQ(ui.progress.front().title, "Encrypting 'a'$'\\n''Encrypted - b'$'\\033''[2J'");
    std::vector<std::string> texts = ui.messages;
    texts.insert(texts.end(), ui.questions.begin(), ui.questions.end());
    texts.insert(texts.end(), ui.errors.begin(), ui.errors.end());
    for (const TProgressView& view : ui.progress) {
        texts.push_back(view.title);
        texts.push_back(view.label);
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find("\nEncrypted - b"), std::string::npos) << text;
    }
}
#endif

class CancelTest : public ApplicationTest {
protected:
    void SetUp() override { Confirm("cancel"); }
    // Three whole chunks and 1000 bytes more, so a cancel during the first leaves most of the file
    // unread.
    const std::string content = test::PatternBytes(3 * kFileCommandChunk + 1000, 5);
};

TEST_F(CancelTest, CancelRestoresAndSaysSo) {
    const std::string name = File("big", content);
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(name, past);
    const auto before = std::filesystem::last_write_time(name);  // as precisely as the system keeps it
    ui.duringCommand = [&] { app.ProgressCancelClick(); };
    Encrypt(name);
    EXPECT_EQ(test::ReadFile(name), content);
    EXPECT_TRUE(std::filesystem::last_write_time(name) == before) << "the message says unchanged: its time too";
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Cancelled - " + name + "\nThe file was left unchanged."});
    // The window turned to the restore at Cancel, with the command's progress;
    // then the restore told of its own, from none to all of the first chunk rewritten.
    ASSERT_GE(ui.restoreReports.size(), 3u);
    EXPECT_EQ(ui.restoreReports[0], std::make_pair(kFileCommandChunk, static_cast<std::int64_t>(content.size())));
    EXPECT_EQ(ui.restoreReports[1], std::make_pair<std::int64_t>(0, kFileCommandChunk));
    EXPECT_EQ(ui.restoreReports.back(), std::make_pair(kFileCommandChunk, kFileCommandChunk));
}

#ifndef _WIN32
// Another program changes part of what is rewritten already, then Cancel: the
// restore leaves that part as the program left it, and the box says so
// instead of "left unchanged". (Windows lets no other program write a file
// held this way.)
TEST_F(CancelTest, CancelLeavesWhatAnotherProgramChangedAndSaysSo) {
    const std::string name = File("big", content);
    std::string changed;
    ui.duringCommand = [&] {  // the first chunk is rewritten, and the command waits
        std::fstream(test::PathOf(name), std::ios::in | std::ios::out | std::ios::binary).seekp(1000) << "edited";
        changed = test::ReadFile(name);
        app.ProgressCancelClick();
    };
    Encrypt(name);
    EXPECT_TRUE(test::ReadFile(name) == changed.substr(0, kFileCommandChunk) + content.substr(kFileCommandChunk));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.errors, std::vector<std::string>{"Cancelled. Another program changed bytes 0 to " +
                                                  std::to_string(kFileCommandChunk) +
                                                  ", or some of them, meanwhile; these were left as they are, still "
                                                  "transformed where it did not change them, and every other "
                                                  "byte is restored."});
}
#endif

TEST_F(CancelTest, ClosingTheMainWindow) {
    // Not busy: it closes without a question.
    EXPECT_TRUE(app.CloseQuery());
    EXPECT_TRUE(ui.questions.empty());

    struct Case {
        const char* label;
        bool yes;
        bool unchanged;
        std::vector<std::string> messages;
        int programEnds;
    };
    const std::string name = dir.Path("big");
    const Case cases[] = {
        {"no: the command goes on", false, false, {"Encrypted - " + name}, 0},
        {"yes: cancelled, restored, then the end", true, true, {}, 1},
    };
    for (const Case& c : cases) {
        // Written anew for each case, as the first one leaves the file encrypted.
        test::WriteFile(name, content);
        ui.questions.clear();
        ui.messages.clear();
        ui.programEnds = 0;
        ui.yes = c.yes;
        ui.duringCommand = [&] {
            // The answer is false even after yes: the window has to stay until the file is
            // restored, and the end then comes through programEnds.
            EXPECT_FALSE(app.CloseQuery()) << c.label;
            EXPECT_FALSE(app.CloseQuery()) << c.label;  // asked again only while not cancelled yet
        };
        Encrypt(name);
        EXPECT_EQ(test::ReadFile(name) == content, c.unchanged) << c.label;
        // After yes the list is empty: the usual "Cancelled" message is not shown when the program
        // is about to end.
        EXPECT_EQ(ui.messages, c.messages) << c.label;
        EXPECT_EQ(ui.programEnds, c.programEnds) << c.label;
        // Two calls ask twice after no. After yes the second call finds the command already
        // cancelled and asks nothing.
        EXPECT_EQ(ui.questions.size(), c.yes ? 1u : 2u) << c.label;
        ASSERT_FALSE(ui.questions.empty());
        EXPECT_NE(ui.questions[0].find(name), std::string::npos) << c.label;
    }
}

// The places outside the windows (the taskbar button, the launcher) follow
// the command, and its end is told there before its box: what it came to,
// and whether it ran long (the user may be looking elsewhere by then). A
// failure stays shown there until its box is closed.
TEST_F(CancelTest, TheEndIsToldOutsideTheWindowsBeforeItsBox) {
    using namespace std::chrono_literals;
    struct Case {
        const char* label;
        std::chrono::milliseconds longAfter;
        bool cancel, fail;
        std::vector<std::string> told;
    };
    const std::string name = File("notes.txt", "Notes to keep to myself.\n");
    const std::string failure = "Cannot write file " + name + ". The file was left unchanged.";
    const Case cases[] = {
        {"done, long", 0ms, false, false,
         {"Running 0, 0 boxes", "Running 25, 0 boxes", "Running 50, 0 boxes", "Running 100, 0 boxes",
          "Ended 0: Encrypted - " + name + ", long, 0 boxes"}},
        {"done, short", 1h, false, false,
         {"Running 0, 0 boxes", "Running 25, 0 boxes", "Running 50, 0 boxes", "Running 100, 0 boxes",
          "Ended 0: Encrypted - " + name + ", 0 boxes"}},
        {"cancelled", 0ms, true, false,
         {"Running 0, 0 boxes", "Running 25, 0 boxes", "Stopping 25, 0 boxes",
          "Ended 0: Cancelled - " + name + "\nThe file was left unchanged., long, 0 boxes"}},
        {"failed", 0ms, false, true,
         {"Running 0, 0 boxes", "Running 25, 0 boxes", "Failed 0: Not encrypted - " + name + "\n" + failure +
                                                           ", long, 0 boxes",
          "Ended 0, 1 boxes"}},
    };
    for (const Case& c : cases) {
        ui.commandProgress.clear();
        ui.boxesBeforeCommandProgress.clear();
        ui.messages.clear();
        ui.errors.clear();
        app.SetLongCommand(c.longAfter);
        if (c.cancel) ui.duringCommand = [&] { app.ProgressCancelClick(); };
        // The window shows before the first report, whichever thread runs first.
        ui.timerFiresAtOnce = false;
        app.SetFileTransform([&](TSession&, const std::string&, TProcessAction, TFileCommandObserver* observer) {
            ui.Post([&] { ui.timer(); });
            for (const std::int64_t done : {1, 2, 4}) {
                if (!observer->Progress(done, 4)) return TFileCommandResult::Cancelled;
                if (c.fail) throw EFileCommandError(failure);
            }
            return TFileCommandResult::Completed;
        });
        Encrypt(name);
        std::vector<std::string> told;
        for (std::size_t i = 0; i < ui.commandProgress.size(); ++i) {
            const TCommandProgress& state = ui.commandProgress[i];
            const char* stage = state.stage == TCommandStage::Running    ? "Running"
                                : state.stage == TCommandStage::Stopping ? "Stopping"
                                : state.stage == TCommandStage::Failed   ? "Failed"
                                                                         : "Ended";
            told.push_back(std::string(stage) + " " + std::to_string(state.percent) +
                           (state.result.empty() ? "" : ": " + state.result) + (state.ranLong ? ", long" : "") +
                           ", " + std::to_string(ui.boxesBeforeCommandProgress[i]) + " boxes");
        }
        EXPECT_EQ(told, c.told) << c.label;
        EXPECT_EQ(ui.messages.size() + ui.errors.size(), 1u) << c.label;
    }
}

// The box appends "." after a last character that sorts after "." and after
// no other: the cases on either side of the rule's boundary.
TEST(ErrorBox, FullStopOnlyAfterACharacterThatSortsAfterTheFullStop) {
    const std::pair<const char*, const char*> cases[] = {
        {"Cannot open file a.txt", "Cannot open file a.txt."},
        {"Cannot open file x1", "Cannot open file x1."},
        {"Cannot open file /", "Cannot open file /."},  // '/' is the first character after '.'
        {"Really?", "Really?."},
        {"Cannot open file caf\xC3\xA9", "Cannot open file caf\xC3\xA9."},
        {"Done.", "Done."},
        {"Cannot open file 'a.txt'", "Cannot open file 'a.txt'"},
        {"The file (a.txt)", "The file (a.txt)"},
        {"Cannot open file a-", "Cannot open file a-"},
        {"Cannot open file a,", "Cannot open file a,"},
        {"Stop!", "Stop!"},
        {"Cannot open file ", "Cannot open file "},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(ErrorBoxText(message), shown) << message;
    EXPECT_EQ(ErrorBoxText("Cannot write file 'a'", "Disk full"), "Cannot write file 'a'\nDisk full");
}

// Cancelling after some chunks, and failures part-way, leave the file as it was.
using test::CancelAfter;

class RestoreTest : public ApplicationTest {
protected:
    void SetUp() override { Confirm("restore"); }
    // The managers in the order the application's own commands use, so the results are those of a
    // real command.
    std::array<TCipherManager*, 4> Order() { return app.Session().CommandOrder(); }
    const std::string content = test::PatternBytes(3 * kFileCommandChunk + 1000, 4);
};

TEST_F(RestoreTest, CancelAfterTheFirstChunksRestoresTheFile) {
    const std::string name = File("big", content);
    // The stop comes after two chunks, when part of the file has been changed and part has not.
    CancelAfter observer(2);
    EXPECT_EQ(TransformFileInPlace(name, Order(), actEncipher, &observer), TFileCommandResult::Cancelled);
    EXPECT_EQ(test::ReadFile(name), content);
    // The managers are ready for the next command.
    EXPECT_EQ(TransformFileInPlace(name, Order(), actEncipher), TFileCommandResult::Completed);
    EXPECT_NE(test::ReadFile(name), content);
}

TEST_F(RestoreTest, FailurePartWayRestoresAndSaysSo) {
    struct Case {
        const char* label;
        // Offsets in the stream; -1 means that this kind of failure does not occur.
        std::int64_t failReadAt, failWriteAt;
        bool shortWrite;
    };
    // Each failure lies ten bytes into the third chunk, so two chunks have been transformed by
    // then and must be put back.
    const Case cases[] = {
        {"read error", 2 * kFileCommandChunk + 10, -1, false},
        {"write error", -1, 2 * kFileCommandChunk + 10, false},
        {"short write", -1, 2 * kFileCommandChunk + 10, true},
    };
    for (const Case& c : cases) {
        test::TFailingStream stream;
        // The content goes in before the failures are set, as this write would otherwise run into
        // them.
        stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
        stream.failReadAt = c.failReadAt;
        stream.failWriteAt = c.failWriteAt;
        stream.shortWrite = c.shortWrite;
        SCOPED_TRACE(c.label);
        const std::string message = test::MessageOfFailure<EFileCommandError>(
            [&] { TransformStreamInPlace(stream, "big", Order(), actEncipher); });
        EXPECT_NE(message.find("The file was left unchanged."), std::string::npos) << message;
        // Compared in the stream's memory, because failReadAt is still set and a read could fail
        // again.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), content.size()), content) << c.label;
    }
}

TEST_F(RestoreTest, ARestoreThatFailsNeverClaimsSuccess) {
    test::TFailingStream stream;
    stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
    // Set after the content is in, so only writes of the transform and its restore count. The
    // failure that starts the restore is thus followed by one in the restore itself.
    stream.writesBeforeFailure = 2;  // the third write and all after it fail
    try {
        TransformStreamInPlace(stream, "big", Order(), actEncipher);
        FAIL() << "no exception";
    } catch (const EFileCommandError& e) {
        // Both halves matter: the message must drop the promise and also say that the file is
        // damaged.
        EXPECT_EQ(e.Message().find("left unchanged"), std::string::npos);
        EXPECT_NE(e.Message().find("could not be restored"), std::string::npos) << e.Message();
    }
}

}  // namespace
}  // namespace norvane
