// The desktop program on X11 as its users meet it: on a virtual X server
// (Xvfb) with a window manager (openbox), started as a process of its own and
// used through the keys and clicks that xdotool makes, each going to the
// window that has the keyboard. What it leaves in a file is compared with
// what norvane-cli makes from the same password. Skipped where Xvfb, openbox
// or xdotool is not installed (scripts/packages.sh lists them).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/gui_support.h"
#include "app/desktop/window_design.h"
#include "support/content_fixtures.h"
#include "app/journal_place.h"
#include "norvane/platform/file_stream.h"
#include "platform/journal_files.h"
#include "support/half_done.h"
#include "support/held_process.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// Whether the process has ended (gone, or a zombie not yet waited for).
bool Ended(int pid) {
    const std::string stat = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
}

const char* const kTools[] = {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xdotool", "/usr/bin/xprop"};

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A virtual X server of its own with openbox on it, and the program started there.
class X11Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        StartDesktop();
        if (HasFatalFailure() || IsSkipped()) return;
        StartProgram(test::kGuiPath);
    }
    // The X server and the window manager.
    void StartDesktop() {
        for (const char* tool : kTools)
            if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
        // A display number that no other server holds: Xvfb refuses one that is taken.
        const int first = 300 + ::getpid() % 500;
        for (int number = first; !FServer && number < first + 100; ++number) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            FDisplay = ":" + std::to_string(number);
            FServer = std::make_unique<test::RunningProcess>(
                std::vector<std::string>{"/usr/bin/Xvfb", FDisplay, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
            if (!test::WaitUntil([&] {
                    return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
                           X({"/usr/bin/xprop", "-root", "-len", "0"}).status == 0;
                }))
                FServer.reset();
        }
        ASSERT_TRUE(FServer) << "no X server could be started";
        // A window manager that ended before it took the screen (a busy
        // machine's start) is started again, a few times.
        bool managed = false;
        for (int attempt = 0; !managed && attempt < 3; ++attempt) {
            FManager = std::make_unique<test::RunningProcess>(
                std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + FDisplay, "/usr/bin/openbox"},
                dir.Path("openbox.log"));
            ASSERT_TRUE(test::WaitUntil([&] {
                managed = X({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
                          std::string::npos;
                return managed || Ended(FManager->Id());
            })) << "openbox did not take the screen";
        }
        ASSERT_TRUE(managed) << "openbox ended before it took the screen: " << test::ReadFile(dir.Path("openbox.log"));
    }
    // The program at `path` on the desktop, the entries of `environment`
    // added to its own, with the password dialog's keyboard at its start.
    void StartProgram(const char* path, const std::vector<std::string>& environment = {}) {
        // Under the sanitizers the leak check at exit is left out: Qt's X11
        // platform leaves allocations of its own at exit.
        std::vector<std::string> command{"/usr/bin/env", "DISPLAY=" + FDisplay, "QT_QPA_PLATFORM=xcb",
                                         "HOME=" + dir.Path(""), "XDG_STATE_HOME=" + StateHome(),
                                         "ASAN_OPTIONS=detect_leaks=0"};
        command.insert(command.end(), programEnvironment.begin(), programEnvironment.end());
        command.insert(command.end(), environment.begin(), environment.end());
        command.push_back(path);
        command.insert(command.end(), programArguments.begin(), programArguments.end());
        FProgram = std::make_unique<test::RunningProcess>(command, dir.Path("norvane.log"));
        ASSERT_TRUE(test::WaitUntil([&] { return ActiveWindowName() == "Enter password"; }))
            << "the password dialog does not have the keyboard at the start";
    }
    // Ends the program with `signal` and gives how it ended (as ProcessResult::status).
    int EndProgram(int signal) {
        if (!FProgram) return -1;
        FProgram->Signal(signal);
        const int status = FProgram->Wait();
        FProgram.reset();
        return status;
    }
    int ProgramId() const { return FProgram ? FProgram->Id() : -1; }
    void TearDown() override {
        EndProgram(SIGTERM);
        for (auto* process : {&FManager, &FServer}) {
            if (!*process) continue;
            (*process)->Signal(SIGTERM);
            (*process)->Wait();
        }
    }

    // A command of the X tools on this display.
    test::ProcessResult X(std::vector<std::string> command) const {
        command.insert(command.begin(), {"/usr/bin/env", "DISPLAY=" + FDisplay});
        return test::RunProcess(command);
    }
    void Xdotool(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "/usr/bin/xdotool");
        const test::ProcessResult done = X(arguments);
        EXPECT_EQ(done.status, 0) << arguments[1] << ": " << done.err;
    }
    std::string ActiveWindowName() const {
        return WithoutLineEnd(X({"/usr/bin/xdotool", "getactivewindow", "getwindowname"}).out);
    }
    // The shown windows titled so; each id on a line of its own.
    std::vector<std::string> Shown(const std::string& title) const {
        const std::string found = X({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).out;
        std::vector<std::string> windows;
        for (std::size_t at = 0, end; (end = found.find('\n', at)) != std::string::npos; at = end + 1)
            windows.push_back(found.substr(at, end - at));
        return windows;
    }
    // Keys as a person types them, to the window that has the keyboard.
    void Type(const std::string& text) const { Xdotool({"type", "--delay", "30", text}); }
    void Press(const std::string& keys) const { Xdotool({"key", keys}); }

    // "Encrypt file" by its mnemonic on a file typed into its dialog, with the
    // password typed again; gives the file's content once the command ended.
    std::string EncryptWithTheKeyboard(const std::string& name, const std::string& password) {
        const std::string before = test::ReadFile(name);
        Press("alt+e");
        EXPECT_TRUE(test::WaitUntil([&] { return ActiveWindowName() == "Select file to ENCRYPT"; })) << "no file dialog";
        Type(name);
        Press("Return");
        EXPECT_TRUE(test::WaitUntil([&] { return ActiveWindowName() == "Confirm password"; })) << "no second entry";
        Type(password);
        Press("Return");
        EXPECT_TRUE(test::WaitUntil([&] { return test::ReadFile(name) != before && Shown("NORVANE").size() == 2; }))
            << "no \"Encrypted\" box";
        return test::ReadFile(name);
    }
    // What norvane-cli makes of the text under the password.
    std::string ViaCli(const std::string& text, const std::string& password) {
        const std::string name = dir.Path("via-cli"), passwordFile = dir.Path("password");
        test::WriteFile(name, text);
        test::WriteFile(passwordFile, password);
        const test::ProcessResult done =
            test::RunProcess({test::kCliPath, "encrypt", "--password-file", passwordFile, "--force", name});
        EXPECT_EQ(done.status, 0) << done.err;
        return test::ReadFile(name);
    }

    // The user's state folder, where a journal goes when the file's folder takes no new files.
    std::string StateHome() const { return dir.Path("state"); }
    // The whole screen into the folder that NORVANE_TEST_SCREENSHOTS names, when it names one.
    void Screenshot(const std::string& name) const {
        const char* folder = std::getenv("NORVANE_TEST_SCREENSHOTS");
        if (!folder || !*folder) return;
        X({"/usr/bin/import", "-window", "root", std::string(folder) + "/" + name + ".png"});
    }

    test::TempDir dir;
    std::vector<std::string> programArguments;    // the program's command line, set before SetUp
    std::vector<std::string> programEnvironment;  // more of its environment ("NAME=value"), likewise
    std::string Display() const { return FDisplay; }
    const std::string plain = "A few lines of plain text.\nThe second of them.\n";

private:
    std::string FDisplay;
    std::unique_ptr<test::RunningProcess> FServer, FManager, FProgram;
};

// Cancel clicked with the mouse takes the keyboard; Ctrl+P brings the dialog
// back empty with the keyboard in its field all the same: the password typed
// then is the whole of it, and Enter confirms it.
TEST_F(X11Desktop, CtrlPAfterCancelGivesTheEmptyFieldTheKeyboard) {
    Type("given up");
    const std::vector<std::string> dialog = Shown("Enter password");
    ASSERT_EQ(dialog.size(), 1u);
    // The middle of Cancel, at 150,56 and 75 x 20 in the dialog's design.
    Xdotool({"mousemove", "--window", dialog.front(), "187", "66", "click", "1"});
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("Enter password").empty() && ActiveWindowName() == "NORVANE"; }));
    Press("ctrl+p");
    ASSERT_TRUE(test::WaitUntil([&] { return ActiveWindowName() == "Enter password"; }));
    Type("secret");
    Press("Return");
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("Enter password").empty(); }));
    const std::string name = dir.Path("notes.txt");
    test::WriteFile(name, plain);
    EXPECT_EQ(EncryptWithTheKeyboard(name, "secret"), ViaCli(plain, "secret"));
}

// Minimised and restored while the dialog is open, the main window gives the
// dialog the keyboard back: what is typed goes on in its field, and Enter
// confirms the password instead of opening About.
TEST_F(X11Desktop, TheRestoredMainWindowGivesTheOpenDialogTheKeyboard) {
    Type("sec");
    const std::vector<std::string> main = Shown("NORVANE");
    ASSERT_EQ(main.size(), 1u);
    Xdotool({"windowminimize", "--sync", main.front()});
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("NORVANE").empty(); }));
    X({"/usr/bin/xdotool", "windowactivate", "--sync", main.front()});  // as a task bar restores it
    ASSERT_TRUE(test::WaitUntil([&] { return !Shown("NORVANE").empty(); }));
    ASSERT_TRUE(test::WaitUntil([&] { return ActiveWindowName() == "Enter password"; }))
        << "the keyboard is on " << ActiveWindowName();
    Type("ret");
    Press("Return");
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("Enter password").empty(); }));
    EXPECT_EQ(Shown("NORVANE").size(), 1u) << "a box opened";
    const std::string name = dir.Path("notes.txt");
    test::WriteFile(name, plain);
    EXPECT_EQ(EncryptWithTheKeyboard(name, "secret"), ViaCli(plain, "secret"));
}

// A file left half encrypted by a stopped rewrite, its journal in the user's
// state folder: the program offers it once the password is confirmed, and
// Finish gives what norvane-cli makes of the whole file, Put back the original.
TEST_F(X11Desktop, AHalfEncryptedFileIsFinishedOrPutBackFromItsOffer) {
    constexpr std::int64_t kRegion = 4096;
    const std::string original = test::PatternBytes(16 * kRegion);
    const std::string complete = ViaCli(original, "secret");
    struct Case {
        const char* label;
        const char* key;
        const char* box;  // the box that says it is done
    };
    int round = 0;
    for (const Case c : {Case{"finish", "alt+f", "Finished"}, Case{"put-back", "alt+p", "Put back"}}) {
        const std::string name = dir.Path(std::string("half-") + c.label);
        const std::string stateFolder = StateHome() + "/norvane";
        ASSERT_TRUE(MakeFolders(stateFolder));
        ASSERT_TRUE(test::MakeHalfDone(name, original, TJournalAction::Encipher, "secret", 5 * kRegion, kRegion,
                                       [&](const TFileIdentity& identity) {
                                           return JournalPlacesFor(name, identity, stateFolder).inStateFolder;
                                       }));
        const std::string halfDone = test::ReadFile(name);
        ASSERT_NE(halfDone, original);
        ASSERT_NE(halfDone, complete);
        if (round++ > 0) {
            Press("ctrl+p");  // a new password brings the offer again
            ASSERT_TRUE(test::WaitUntil([&] { return ActiveWindowName() == "Enter password"; }));
        }
        Type("secret");
        Press("Return");
        ASSERT_TRUE(test::WaitUntil([&] { return Shown("Enter password").empty() && Shown("NORVANE").size() == 2; }))
            << c.label << ": no offer";
        Screenshot(std::string("recovery-offer-") + c.label);
        EXPECT_EQ(test::ReadFile(name), halfDone) << c.label << ": nothing before the answer";
        Press(c.key);
        const std::string wanted = c.key == std::string("alt+f") ? complete : original;
        ASSERT_TRUE(test::WaitUntil([&] { return test::ReadFile(name) == wanted && Shown("NORVANE").size() == 2; }))
            << c.label << ": the file is not the " << (wanted == complete ? "complete result" : "original");
        Screenshot(std::string("recovery-done-") + c.label);
        EXPECT_TRUE(std::filesystem::is_empty(StateHome() + "/norvane")) << c.label << ": the journal is gone";
        Press("Return");  // the box that says so
        ASSERT_TRUE(test::WaitUntil([&] { return Shown("NORVANE").size() == 1; })) << c.box;
    }
}

// Lines of text, `size` bytes of them: the guard takes the file for text and asks nothing.
std::string TextOfSize(std::size_t size) {
    const std::string line = "NORVANE keeps this line of text as it was.\n";
    std::string text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    text.resize(size);
    return text;
}

// The program with a hold point (norvane-held), killed while it stands still
// there in the middle of a command: nothing of its own runs after SIGKILL.
class X11DesktopKilled : public X11Desktop {
protected:
    void SetUp() override { StartDesktop(); }
};

// Killed with SIGKILL part-way through encrypting or decrypting a file and
// started again, the program offers the file once the password is confirmed;
// Finish gives what norvane-cli makes of the whole file, Put back the file as
// it was before the command, byte for byte, and the journal is gone. The
// same when the recovery itself is killed part-way and the program started
// once more.
TEST_F(X11DesktopKilled, MidCommandTheNextStartOffersTheFileAndFinishOrPutBackIsExact) {
    const std::string text = TextOfSize(std::size_t{4} << 20);
    const std::string encrypted = ViaCli(text, "secret");
    constexpr std::uint64_t kMiB = 1 << 20;
    struct Case {
        const char* label;
        bool encrypt;
        bool finish;
        std::uint64_t stopAt;  // the bytes of the file written when the program stops itself
        std::uint64_t recoveryStopAt = 0;  // the same for the recovery then; 0: it runs whole
    };
    // Starts the program, confirms the password and waits for the offer.
    const auto offered = [&](const char* path, const std::vector<std::string>& environment) {
        StartProgram(path, environment);
        if (HasFatalFailure()) return false;
        Type("secret");
        Press("Return");
        return test::WaitUntil([&] { return Shown("Enter password").empty() && Shown("NORVANE").size() == 2; });
    };
    for (const Case c : {Case{"encrypt-finish", true, true, 1 * kMiB}, Case{"encrypt-put-back", true, false, 3 * kMiB},
                         Case{"decrypt-finish-killed-again", false, true, 3 * kMiB, kMiB / 2},
                         Case{"decrypt-put-back-killed-again", false, false, 1 * kMiB, kMiB / 2}}) {
        SCOPED_TRACE(c.label);
        const std::string name = dir.Path(std::string(c.label) + ".txt");
        const std::string before = c.encrypt ? text : encrypted, after = c.encrypt ? encrypted : text;
        test::WriteFile(name, before);

        StartProgram(test::kGuiHeldPath, {test::StopAt({c.stopAt})});
        ASSERT_FALSE(HasFatalFailure());
        Type("secret");
        Press("Return");
        ASSERT_TRUE(test::WaitUntil([&] { return Shown("Enter password").empty(); }));
        Press(c.encrypt ? "alt+e" : "alt+d");
        const std::string title = c.encrypt ? "Select file to ENCRYPT" : "Select file to DECRYPT";
        ASSERT_TRUE(test::WaitUntil([&] { return ActiveWindowName() == title; })) << "no file dialog";
        Type(name);
        Press("Return");
        if (c.encrypt) {
            ASSERT_TRUE(test::WaitUntil([&] { return ActiveWindowName() == "Confirm password"; })) << "no second entry";
            Type("secret");
            Press("Return");
        }
        ASSERT_TRUE(test::WaitUntilStopped(ProgramId())) << "the command did not reach its hold point";
        const std::string halfDone = test::ReadFile(name);
        ASSERT_TRUE(halfDone != before) << "stopped before the command wrote";
        ASSERT_TRUE(halfDone != after) << "stopped after the command ended";
        EXPECT_EQ(EndProgram(SIGKILL), 128 + SIGKILL);
        const std::optional<TFileIdentity> identity = IdentityOfFile(name);
        ASSERT_TRUE(identity);
        const std::string journal = JournalPlacesOf(name, *identity).beside;
        ASSERT_TRUE(std::filesystem::exists(journal)) << "no journal left beside the file";

        std::string left = halfDone;  // what the offer finds
        if (c.recoveryStopAt != 0) {
            ASSERT_TRUE(offered(test::kGuiHeldPath, {test::StopAt({c.recoveryStopAt})})) << "no offer";
            Press(c.finish ? "alt+f" : "alt+p");
            ASSERT_TRUE(test::WaitUntilStopped(ProgramId())) << "the recovery did not reach its hold point";
            left = test::ReadFile(name);
            EXPECT_EQ(EndProgram(SIGKILL), 128 + SIGKILL);
            ASSERT_TRUE(left != halfDone) << "stopped before the recovery wrote";
            ASSERT_TRUE(left != before && left != after) << "stopped after the recovery ended";
            ASSERT_TRUE(std::filesystem::exists(journal)) << "the killed recovery left no journal";
        }

        ASSERT_TRUE(offered(test::kGuiPath, {})) << "no offer";
        Screenshot(std::string("killed-offer-") + c.label);
        EXPECT_TRUE(test::ReadFile(name) == left) << "nothing before the answer";
        Press(c.finish ? "alt+f" : "alt+p");
        const std::string& wanted = c.finish ? after : before;
        ASSERT_TRUE(test::WaitUntil([&] { return Shown("NORVANE").size() == 2 && test::ReadFile(name) == wanted; }))
            << "the file is not " << (c.finish ? "the complete result" : "as it was");
        Screenshot(std::string("killed-done-") + c.label);
        EXPECT_FALSE(std::filesystem::exists(journal)) << "the journal is left";
        EXPECT_TRUE(std::filesystem::is_empty(StateHome() + "/norvane")) << "the journal's pointer is left";
        Press("Return");  // the box that says so
        ASSERT_TRUE(test::WaitUntil([&] { return Shown("NORVANE").size() == 1; }));
        EndProgram(SIGTERM);
    }
}

// A real Caps Lock press, as the X server gets it from a keyboard, shows the
// warning in the password dialog's row under its buttons; a second press
// takes it away. Seen in what the window shows there: the row's pixels.
TEST_F(X11Desktop, CapsLockPressedShowsTheWarningInThePasswordDialog) {
    const std::vector<std::string> dialog = Shown("Enter password");
    ASSERT_EQ(dialog.size(), 1u);
    const TRect row = PasswordDialogDesign().Control("CapsLock").bounds;
    const auto rowPixels = [&] {
        return X({"/usr/bin/import", "-window", dialog.front(), "-crop",
                  std::to_string(row.width) + "x" + std::to_string(row.height) + "+" + std::to_string(row.left) + "+" +
                      std::to_string(row.top),
                  "+repage", "rgb:-"})
            .out;
    };
    const std::string off = rowPixels();
    ASSERT_FALSE(off.empty());
    Press("Caps_Lock");
    EXPECT_TRUE(test::WaitUntil([&] { return rowPixels() != off; })) << "no warning";
    Screenshot("caps-lock-on");
    Type("A");  // typing goes on with the warning shown
    Press("Caps_Lock");
    EXPECT_TRUE(test::WaitUntil([&] { return rowPixels() == off; })) << "the warning stays";
    // The password dialog cancelled, About from its mnemonic.
    Press("Escape");
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("Enter password").empty() && ActiveWindowName() == "NORVANE"; }));
    Press("alt+a");
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("NORVANE").size() == 2; })) << "no About box";
    Screenshot("about-box");
    Press("Return");
    EXPECT_TRUE(test::WaitUntil([&] { return Shown("NORVANE").size() == 1; }));
}

// The command line that the file managers' action runs on three selected
// files: the password typed once and once again, then each file encrypted
// in turn with one progress window, and one summary box; each file as
// norvane-cli encrypts it under the same password.
class X11Batch : public X11Desktop {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            names.push_back(dir.Path("selected " + std::to_string(i + 1) + ".bin"));
            contents.push_back(test::PatternBytes(static_cast<std::size_t>(24 + 8 * i) << 20, 40 + i));
            test::WriteFile(names.back(), contents.back());
        }
        programArguments = {"--encrypt"};
        programArguments.insert(programArguments.end(), names.begin(), names.end());
        X11Desktop::SetUp();
    }
    std::vector<std::string> names, contents;
};

TEST_F(X11Batch, ThreeFilesUnderOnePasswordEntry) {
    Type("secret");
    Press("Return");
    ASSERT_TRUE(test::WaitUntil([&] { return ActiveWindowName() == "Confirm password"; })) << "no second entry";
    Type("secret");
    Press("Return");
    // The progress window, when the files take long enough to show it: for the screenshot only.
    if (test::WaitUntil([&] { return !Shown("Encrypting selected 2\\.bin").empty() || Shown("NORVANE").size() == 2; }) &&
        Shown("NORVANE").size() == 1)
        Screenshot("batch-progress");
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("NORVANE").size() == 2; })) << "no summary box";
    Screenshot("batch-summary");
    EXPECT_TRUE(Shown("Confirm password").empty() && Shown("Enter password").empty()) << "a second password entry";
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(test::ReadFile(names[i]) == ViaCli(contents[i], "secret")) << names[i];
    Press("Return");  // the summary box
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("NORVANE").size() == 1; })) << "the summary box stays";
}

// A second selection sent while the first runs: the second start hands its
// files to the running program and ends without a window of its own, and
// they are decrypted in the same session, with one password entry in all.
// The first batch is held at the guard's question on its first file (a plain
// document that decrypting would encrypt) while the second start is sent.
class X11Queue : public X11Desktop {
protected:
    void SetUp() override {
        const std::string runtime = dir.Path("runtime");
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        programEnvironment = {"XDG_RUNTIME_DIR=" + runtime};
        test::WriteFile(dir.Path("document.pdf"), test::PdfDocument());
        for (int i = 0; i < 3; ++i) {
            contents.push_back(test::PatternBytes(static_cast<std::size_t>(1 + i) << 20, 60 + i));
            const std::string encrypted = ViaCli(contents.back(), "secret");
            names.push_back(dir.Path("encrypted " + std::to_string(i + 1)));
            test::WriteFile(names.back(), encrypted);
        }
        programArguments = {"--decrypt", dir.Path("document.pdf"), names[0]};
        X11Desktop::SetUp();
    }
    std::vector<std::string> names, contents;
};

TEST_F(X11Queue, ASecondSelectionJoinsTheRunningBatch) {
    Type("secret");
    Press("Return");
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("Enter password").empty() && Shown("NORVANE").size() == 2; }))
        << "no question on the plain document";
    Screenshot("queue-question");
    test::RunningProcess second({"/usr/bin/env", "DISPLAY=" + Display(), "QT_QPA_PLATFORM=xcb", "HOME=" + dir.Path(""),
                                 programEnvironment.front(), "ASAN_OPTIONS=detect_leaks=0", test::kGuiPath,
                                 "--decrypt", names[1], names[2]},
                                dir.Path("second.log"));
    ASSERT_TRUE(test::WaitUntil([&] { return Ended(second.Id()); })) << "the second start did not end";
    EXPECT_EQ(second.Wait(), 0) << test::ReadFile(dir.Path("second.log"));
    EXPECT_TRUE(Shown("Enter password").empty()) << "a second password entry";
    Press("Escape");  // No: the plain document is left as it is
    ASSERT_TRUE(test::WaitUntil([&] {
        return test::ReadFile(names[2]) == contents[2] && Shown("NORVANE").size() == 2;
    })) << "the files sent second were not decrypted";
    Screenshot("queue-summary");
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(test::ReadFile(names[i]) == contents[i]) << names[i];
    EXPECT_TRUE(test::ReadFile(dir.Path("document.pdf")) == test::PdfDocument());
    Press("Return");  // the summary box
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("NORVANE").size() == 1; })) << "the summary box stays";
}

}  // namespace
}  // namespace norvane
