// norvane.exe as a Windows user meets it, under Wine on a real X server with a
// window manager: the program is started as a process of its own, the keys
// are typed into whatever window has the keyboard (SendInput), and its
// windows are found by their classes and captions and pressed through their
// own messages. What it leaves in the files is compared with what
// norvane-cli.exe makes from the same password.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/journal_place.h"
#include "norvane/platform/file_stream.h"
#include "platform/windows/system.h"
#include "support/content_fixtures.h"
#include "support/half_done.h"
#include "support/process.h"
#include "support/test_support.h"
#include "support/programs.h"

namespace norvane {
namespace {

using windows::Narrow;
using windows::Wide;

// A bound that only catches a hang: a busy machine is never this slow.
constexpr auto kHangGuard = std::chrono::seconds(120);
const std::string kPassword = "secret";

// A text file of `size` bytes (the guard recognises it as text, so no question is asked).
std::string TextOfSize(std::size_t size) {
    const std::string line = "NORVANE keeps this line of text as it was.\r\n";
    std::string text;
    text.reserve(size);
    while (text.size() < size) text += line;
    text.resize(size);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// The text a message box shows: its longest static text.
std::string BoxText(HWND box) {
    std::wstring longest;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM found) -> BOOL {
            auto& text = *reinterpret_cast<std::wstring*>(found);
            if (ClassOf(child) == L"Static") {
                const std::wstring shown = TextOf(child);
                if (shown.size() > text.size()) text = shown;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&longest));
    return Narrow(longest);
}

// Keys as a person types them, to the window that has the keyboard.
void Type(const std::wstring& text) {
    for (wchar_t c : text) {
        INPUT keys[2] = {};
        for (INPUT& key : keys) {
            key.type = INPUT_KEYBOARD;
            key.ki.wScan = c;
            key.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        ::SendInput(2, keys, sizeof(INPUT));
    }
}

void Press(WORD key) {
    INPUT keys[2] = {};
    for (INPUT& input : keys) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, keys, sizeof(INPUT));
}

// A key pressed with Ctrl held.
void PressWithControl(WORD key) {
    INPUT keys[4] = {};
    for (INPUT& input : keys)
        input.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[3].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = keys[2].ki.wVk = key;
    keys[2].ki.dwFlags = keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(4, keys, sizeof(INPUT));
}

// A click of the left mouse button in the middle of a window, as a hand makes it.
void ClickWithTheMouse(HWND window) {
    RECT frame{};
    ::GetWindowRect(window, &frame);
    ::SetCursorPos((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    INPUT clicks[2] = {};
    for (INPUT& input : clicks)
        input.type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, clicks, sizeof(INPUT));
}


// The whole screen as a picture (24-bit BMP) into the folder that
// NORVANE_TEST_SCREENSHOTS names, when it names one.
void Screenshot(const std::string& name) {
    const char* folder = std::getenv("NORVANE_TEST_SCREENSHOTS");
    if (!folder || !*folder) return;
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    const HBITMAP picture = ::CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = ::SelectObject(memory, picture);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    const int stride = (width * 3 + 3) & ~3;
    std::string pixels(static_cast<std::size_t>(stride) * height, '\0');
    ::GetDIBits(memory, picture, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ::SelectObject(memory, old);
    ::DeleteObject(picture);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    test::WriteFile(std::string(folder) + "/" + name + ".bmp", bytes + pixels);
}

// The desktop program, running; ended when the test is over.
class TProgram {
public:
    // The program at `path` with `arguments` after its name, each quoted as
    // Explorer quotes a file's name, with the variables of `environment`
    // (name and value) set in its environment besides the test's own;
    // `errorOut`: an inheritable handle for its standard error, or none.
    explicit TProgram(const std::vector<std::string>& arguments = {}, const char* path = test::kGuiPath,
                      const std::vector<std::pair<std::string, std::string>>& environment = {},
                      HANDLE errorOut = nullptr) {
        std::wstring command = L"\"" + Wide(path) + L"\"";
        for (const std::string& argument : arguments)
            command += L" \"" + Wide(argument) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (errorOut) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdError = errorOut;
        }
        for (const auto& [name, value] : environment)
            ::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, errorOut != nullptr, 0, nullptr, nullptr,
                              &startup, &FInfo))
            ADD_FAILURE() << "norvane.exe does not start: " << ::GetLastError();
        for (const auto& entry : environment)
            ::SetEnvironmentVariableW(Wide(entry.first).c_str(), nullptr);
        ::CloseHandle(FInfo.hThread);
    }
    ~TProgram() {
        if (::WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(FInfo.hProcess, 99);
        ::WaitForSingleObject(FInfo.hProcess, INFINITE);
        ::CloseHandle(FInfo.hProcess);
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // The program's shown top-level windows that match.
    std::vector<HWND> Windows(const std::function<bool(HWND)>& matches) const {
        struct TSearch {
            DWORD process;
            const std::function<bool(HWND)>* matches;
            std::vector<HWND> found;
        } search{FInfo.dwProcessId, &matches, {}};
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<TSearch*>(data);
                DWORD process = 0;
                ::GetWindowThreadProcessId(window, &process);
                if (process == s.process && ::IsWindowVisible(window) && (*s.matches)(window))
                    s.found.push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // Waits for a window that matches; null (and a failure) after the hang guard.
    HWND WaitFor(const std::function<bool(HWND)>& matches, const char* what) const {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto found = Windows(matches); !found.empty()) return found.front();
            if (::WaitForSingleObject(FInfo.hProcess, 0) == WAIT_OBJECT_0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "no " << what;
        return nullptr;
    }
    HWND WaitForClass(const wchar_t* name) const {
        return WaitFor([name](HWND w) { return ClassOf(w) == name; }, Narrow(name).c_str());
    }
    // A message box (or any system dialog) of the program whose text starts with `start`.
    HWND WaitForBox(const std::string& start) const {
        return WaitFor([&](HWND w) { return ClassOf(w) == L"#32770" && BoxText(w).rfind(start, 0) == 0; },
                       ("box \"" + start + "\"").c_str());
    }
    // The system's file dialog: titled `title`, or with the system's own title (not "NORVANE") when empty.
    HWND WaitForFileDialog(const std::wstring& title) const {
        return WaitFor(
            [&](HWND w) {
                return ClassOf(w) == L"#32770" && (title.empty() ? TextOf(w) != L"NORVANE" : TextOf(w) == title);
            },
            "file dialog");
    }
    // Waits until `holds` (asked again and again), failing after the hang guard.
    static bool Eventually(const std::function<bool()>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (!holds()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // The exit code once it has ended; -1 when it does not end.
    int Wait() const {
        if (::WaitForSingleObject(FInfo.hProcess, static_cast<DWORD>(kHangGuard.count() * 1000)) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(FInfo.hProcess, &code);
        return static_cast<int>(code);
    }
    HANDLE Process() const { return FInfo.hProcess; }
    // Ends the process from outside, as a task manager's "End task" or
    // `taskkill /f` does: no code of the program runs after it. Gives its exit code.
    int Terminate(UINT code) const {
        ::TerminateProcess(FInfo.hProcess, code);
        return Wait();
    }

    HWND Main() const { return WaitForClass(L"Form1"); }
    HWND Child(HWND window, int id) const { return ::GetDlgItem(window, id); }
    HWND Button(const char* name) const {
        const HWND main = Main();
        HWND found = nullptr;
        const std::wstring caption = Wide(name);
        for (HWND child = ::GetWindow(main, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if (TextOf(child) == caption) found = child;
        return found;
    }
    // Clicks a button as its window receives a click.
    static void Click(HWND button) {
        ::PostMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
    }
    // Answers a box with one of its buttons (IDOK, IDYES, ...).
    static void Answer(HWND box, int id) { ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    // Whether the control has the keyboard in its program.
    static bool HasKeyboard(HWND control) {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        return ::GetGUIThreadInfo(::GetWindowThreadProcessId(control, nullptr), &info) && info.hwndFocus == control;
    }
    // The password typed into the dialog that has the keyboard (shown at the start), then Enter.
    void EnterPassword(bool commandsFollow = true) const {
        const HWND dialog = WaitForClass(L"PasswordDlg");
        ASSERT_NE(dialog, nullptr);
        const HWND field = ::FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        ASSERT_TRUE(Eventually([&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            return ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus == field;
        })) << "the password field does not have the keyboard";
        Type(Wide(kPassword));
        ASSERT_TRUE(Eventually([&] { return TextOf(field).size() == kPassword.size(); }))
            << "what was typed did not land in the field";
        Press(VK_RETURN);
        ASSERT_TRUE(Eventually([&] { return !::IsWindowVisible(dialog); }));
        // Unless files named on the command line run now, the commands are on.
        if (commandsFollow) {
            ASSERT_TRUE(Eventually([&] { return ::IsWindowEnabled(Button("&Encrypt file")) != FALSE; }));
        }
    }
    // A command run on `name` chosen by typing it into its file dialog.
    void ChooseInDialog(const char* button, const std::wstring& title, const std::string& name) const {
        Click(Button(button));
        ASSERT_NE(WaitForFileDialog(title), nullptr);
        Type(Wide(name));
        Press(VK_RETURN);
    }
    // The second entry of the password before the first file is encrypted.
    void ConfirmPasswordAgain() const {
        const HWND again = WaitForClass(L"PasswordAgainDlg");
        ASSERT_NE(again, nullptr);
        Eventually([&] { return ::GetForegroundWindow() == again; });
        Type(Wide(kPassword));
        Press(VK_RETURN);
    }

private:
    PROCESS_INFORMATION FInfo{};
};

class DesktopProgram : public ::testing::Test {
protected:
    test::TempDir dir;

    std::string File(const std::string& name, const std::string& content) {
        const std::string path = dir.Path(name);
        test::WriteFile(path, content);
        return path;
    }
    // What norvane-cli.exe makes of the content under the same password.
    std::string ViaCli(const std::string& content, const char* command = "encrypt") {
        const std::string name = File("via-cli", content);
        const std::string password = File("password", kPassword);
        const auto result = test::RunProcess({test::kCliPath, command, "--password-file", password, "--force", name});
        EXPECT_EQ(result.status, 0) << result.err;
        return test::ReadFile(name);
    }
    // A command of the program on a file, with its progress window shown.
    struct TLongCommand {
        std::unique_ptr<TProgram> program;
        std::string name, content;
        HWND progress = nullptr;  // null when no command ran long enough to show it
    };
    // Starts "Encrypt file" on a file long enough that its progress window
    // appears, larger each time the command ends first.
    TLongCommand LongEncrypt(std::size_t from = 32u << 20) {
        TLongCommand command;
        for (std::size_t size = from; size <= (1u << 30); size *= 4) {
            command.content = TextOfSize(size);
            command.name = File("long.txt", command.content);
            command.program = std::make_unique<TProgram>();
            TProgram& program = *command.program;
            program.EnterPassword();
            program.ChooseInDialog("&Encrypt file", L"Select file to ENCRYPT", command.name);
            program.ConfirmPasswordAgain();
            const HWND shown = program.WaitFor(
                [](HWND w) {
                    return ClassOf(w) == L"FileProgress" || (ClassOf(w) == L"#32770" && BoxText(w).rfind("Encrypted - ", 0) == 0);
                },
                "progress window or message");
            if (shown && ClassOf(shown) == L"FileProgress") {
                command.progress = shown;
                return command;
            }
            command.program.reset();  // too quick to be cancelled: a larger file
        }
        ADD_FAILURE() << "no command ran long enough to show its progress";
        return command;
    }
};

TEST_F(DesktopProgram, EncryptsAsTheCliDoesAndDecryptsBack) {
    const std::string plain = TextOfSize(100000);
    const std::string name = File("notes.txt", plain);
    const std::string expected = ViaCli(plain);
    ASSERT_NE(expected, plain);

    TProgram program;
    program.EnterPassword();
    program.ChooseInDialog("&Encrypt file", L"Select file to ENCRYPT", name);
    program.ConfirmPasswordAgain();
    const HWND encrypted = program.WaitForBox("Encrypted - ");
    ASSERT_NE(encrypted, nullptr);
    EXPECT_EQ(BoxText(encrypted), "Encrypted - " + name);
    EXPECT_EQ(TextOf(encrypted), L"NORVANE");
    TProgram::Answer(encrypted, IDOK);
    EXPECT_EQ(test::ReadFile(name), expected);

    // "Decrypt file" asks in the system's save dialog, under its own title.
    program.ChooseInDialog("&Decrypt file", L"", name);
    const HWND decrypted = program.WaitForBox("Decrypted - ");
    ASSERT_NE(decrypted, nullptr);
    EXPECT_EQ(BoxText(decrypted), "Decrypted - " + name);
    TProgram::Answer(decrypted, IDOK);
    EXPECT_EQ(test::ReadFile(name), plain);

    ::PostMessageW(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(), 0);
}

// Cancel clicked with the mouse takes the keyboard; Ctrl+P brings the dialog
// back empty with the keyboard in its field all the same, so the password
// typed then is the whole text and Enter confirms it.
TEST_F(DesktopProgram, CtrlPAfterCancelGivesTheEmptyFieldTheKeyboard) {
    TProgram program;
    const HWND dialog = program.WaitForClass(L"PasswordDlg");
    ASSERT_NE(dialog, nullptr);
    const HWND field = ::FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(TProgram::Eventually([&] { return TProgram::HasKeyboard(field); }));
    Type(L"given up");
    ASSERT_TRUE(TProgram::Eventually([&] { return TextOf(field) == L"given up"; }));
    ClickWithTheMouse(::GetDlgItem(dialog, IDCANCEL));
    ASSERT_TRUE(TProgram::Eventually([&] { return !::IsWindowVisible(dialog); }));
    const HWND main = program.Main();
    ASSERT_TRUE(TProgram::Eventually([&] { return ::GetForegroundWindow() == main; }));
    PressWithControl('P');
    ASSERT_TRUE(TProgram::Eventually([&] { return ::IsWindowVisible(dialog) != FALSE; }));
    EXPECT_EQ(TextOf(field), L"");
    program.EnterPassword();  // the field has the keyboard, takes the whole password, and Enter confirms
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(), 0);
}

// Minimised and restored while the dialog is open, the main window gives it
// the keyboard back: Enter confirms the password and opens no About.
TEST_F(DesktopProgram, TheRestoredMainWindowGivesTheOpenDialogTheKeyboard) {
    TProgram program;
    const HWND dialog = program.WaitForClass(L"PasswordDlg");
    ASSERT_NE(dialog, nullptr);
    const HWND field = ::FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(TProgram::Eventually([&] { return TProgram::HasKeyboard(field); }));
    const HWND main = program.Main();
    ::ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(TProgram::Eventually([&] { return ::IsIconic(main) != FALSE; }));
    ::ShowWindow(main, SW_RESTORE);
    ::SetForegroundWindow(main);  // as the task bar does
    ASSERT_TRUE(TProgram::Eventually([&] { return !::IsIconic(main); }));
    program.EnterPassword();
    EXPECT_TRUE(program.Windows([](HWND w) { return ClassOf(w) == L"#32770"; }).empty()) << "a box opened";
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(DesktopProgram, CancelDuringALongCommandRestoresTheFile) {
    const TLongCommand command = LongEncrypt();
    const HWND progress = command.progress;
    ASSERT_NE(progress, nullptr);
    TProgram* program = command.program.get();
    const std::string& name = command.name;
    const std::string& content = command.content;
    TProgram::Click(::GetDlgItem(progress, IDCANCEL));
    const HWND cancelled = program->WaitForBox("Cancelled - ");
    ASSERT_NE(cancelled, nullptr);
    EXPECT_EQ(BoxText(cancelled), "Cancelled - " + name + "\nThe file was left unchanged.");
    EXPECT_TRUE(test::ReadFile(name) == content) << "the file is not as it was";
}

TEST_F(DesktopProgram, ClosingDuringACommandAsksAndYesRestoresBeforeTheEnd) {
    const TLongCommand command = LongEncrypt();
    ASSERT_NE(command.progress, nullptr);
    TProgram* program = command.program.get();
    const std::string& name = command.name;
    const std::string& content = command.content;
    ::PostMessageW(program->Main(), WM_CLOSE, 0, 0);
    const HWND question = program->WaitForBox("A file command is still running on " + name);
    ASSERT_NE(question, nullptr);
    TProgram::Answer(question, IDYES);
    EXPECT_EQ(program->Wait(), 0);
    EXPECT_TRUE(test::ReadFile(name) == content) << "the file is not as it was";
}

// `taskkill` without /f asks every window of the program to close, the
// progress window among them: one question, and No lets the command finish.
TEST_F(DesktopProgram, AskedToCloseEveryWindowDuringACommandItAsksOnceAndNoGoesOn) {
    const TLongCommand command = LongEncrypt();
    ASSERT_NE(command.progress, nullptr);
    TProgram* program = command.program.get();
    const std::string& name = command.name;
    const std::string& content = command.content;
    for (const HWND window : program->Windows([](HWND) { return true; }))
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    // Every question seen until the command has ended, each answered No.
    const std::string question = "A file command is still running on " + name;
    std::vector<HWND> questions;
    HWND done = nullptr;
    ASSERT_TRUE(TProgram::Eventually([&] {
        for (const HWND box : program->Windows([&](HWND w) {
                 return ClassOf(w) == L"#32770" && BoxText(w).rfind(question, 0) == 0;
             })) {
            if (std::find(questions.begin(), questions.end(), box) == questions.end()) {
                questions.push_back(box);
                TProgram::Answer(box, IDNO);
            }
        }
        const auto over = program->Windows([](HWND w) {
            return ClassOf(w) == L"#32770" &&
                   (BoxText(w).rfind("Encrypted - ", 0) == 0 || BoxText(w).rfind("Cancelled - ", 0) == 0);
        });
        done = over.empty() ? nullptr : over.front();
        return done != nullptr || ::WaitForSingleObject(program->Process(), 0) == WAIT_OBJECT_0;
    }));
    ASSERT_NE(done, nullptr) << "the program ended";
    EXPECT_LE(questions.size(), 1u) << "asked more than once";
    EXPECT_EQ(BoxText(done), "Encrypted - " + name);
    TProgram::Answer(done, IDOK);
    EXPECT_TRUE(test::ReadFile(name) == ViaCli(content)) << "the command did not run to its end";
    // With no command running, the request ends the program.
    for (const HWND window : program->Windows([](HWND) { return true; }))
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program->Wait(), 0);
}

// Wine shows no log-off: the messages the system sends then are sent here.
TEST_F(DesktopProgram, TheEndOfTheSessionWaitsUntilTheFileIsBack) {
    const TLongCommand command = LongEncrypt();
    ASSERT_NE(command.progress, nullptr);
    TProgram* program = command.program.get();
    const std::string& name = command.name;
    const std::string& content = command.content;
    const HWND main = program->Main();
    DWORD_PTR consent = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                      static_cast<UINT>(kHangGuard.count() * 1000), &consent));
    EXPECT_EQ(consent, static_cast<DWORD_PTR>(TRUE));
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                      static_cast<UINT>(kHangGuard.count() * 1000), &ignored));
    // Back before WM_ENDSESSION returned, after which the system may end the program at any moment.
    EXPECT_TRUE(test::ReadFile(name) == content) << "the file is not as it was";
    EXPECT_EQ(program->Wait(), 0);
}

TEST_F(DesktopProgram, AFileDroppedOnDecryptIsDecrypted) {
    const std::string plain = TextOfSize(50000);
    const std::string name = File("dropped.txt", ViaCli(plain));
    std::filesystem::rename(dir.Path("via-cli"), name);

    TProgram program;
    program.EnterPassword();
    const HWND button = program.Button("&Decrypt file");
    EXPECT_TRUE(::GetWindowLongPtrW(button, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // The drop as the system hands it to the window: a DROPFILES block in the
    // program's own memory, its handle posted with WM_DROPFILES.
    const std::wstring names = Wide(name) + L'\0' + L'\0';
    std::string block(sizeof(DROPFILES), '\0');
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(block.data(), &header, sizeof(header));
    block.append(reinterpret_cast<const char*>(names.data()), names.size() * sizeof(wchar_t));
    void* there = ::VirtualAllocEx(program.Process(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(there, nullptr);
    ASSERT_TRUE(::WriteProcessMemory(program.Process(), there, block.data(), block.size(), nullptr));
    ::PostMessageW(button, WM_DROPFILES, reinterpret_cast<WPARAM>(there), 0);
    const HWND decrypted = program.WaitForBox("Decrypted - ");
    ASSERT_NE(decrypted, nullptr);
    EXPECT_EQ(BoxText(decrypted), "Decrypted - " + name);
    TProgram::Answer(decrypted, IDOK);
    EXPECT_EQ(test::ReadFile(name), plain);
}

// The child of a window whose text is `text` (a box's button), or null.
HWND ChildWithText(HWND window, const std::wstring& text) {
    struct TSearch {
        const std::wstring* text;
        HWND found;
    } search{&text, nullptr};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<TSearch*>(data);
            if (TextOf(child) != *s.text) return TRUE;
            s.found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A file left half encrypted by a stopped rewrite, its journal beside it:
// chosen for "Encrypt file", it is offered for recovery instead, and Finish
// gives what norvane-cli.exe makes of the whole file, Put back the original.
TEST_F(DesktopProgram, AHalfEncryptedFileIsOfferedAndFinishOrPutBackIsExact) {
    constexpr std::int64_t kRegion = 4096;
    const std::string original = TextOfSize(16 * kRegion);
    const std::string complete = ViaCli(original);
    struct Case {
        const wchar_t* button;
        const char* done;
        bool finish;
    };
    for (const Case c : {Case{L"&Finish", "Finished - ", true}, Case{L"&Put back as it was", "Put back as it was - ", false}}) {
        const std::string name = dir.Path(c.finish ? "finish.txt" : "put-back.txt");
        ASSERT_TRUE(test::MakeHalfDone(name, original, TJournalAction::Encipher, kPassword, 5 * kRegion, kRegion,
                                       [&](const TFileIdentity& identity) {
                                           return JournalPlacesOf(name, identity).beside;
                                       }));
        const std::string halfDone = test::ReadFile(name);
        ASSERT_NE(halfDone, original);
        ASSERT_NE(halfDone, complete);

        TProgram program;
        program.EnterPassword();
        program.ChooseInDialog("&Encrypt file", L"Select file to ENCRYPT", name);
        const HWND offer =
            program.WaitFor([](HWND w) { return ClassOf(w) == L"#32770" && ChildWithText(w, L"&Later"); },
                            "recovery offer");
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(TextOf(offer), L"NORVANE");
        EXPECT_EQ(test::ReadFile(name), halfDone) << "nothing before the answer";
        const HWND button = ChildWithText(offer, c.button);
        ASSERT_NE(button, nullptr);
        TProgram::Click(button);
        const HWND done = program.WaitForBox(c.done);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(BoxText(done), c.done + name);
        TProgram::Answer(done, IDOK);
        EXPECT_TRUE(test::ReadFile(name) == (c.finish ? complete : original));
        EXPECT_FALSE(std::filesystem::exists(JournalPlacesOf(name, *IdentityOfFile(name)).beside));
        ::PostMessageW(program.Main(), WM_CLOSE, 0, 0);
        EXPECT_EQ(program.Wait(), 0);
    }
}

// Ended from outside part-way through encrypting or decrypting a file (the
// held program stands still at a known byte until TerminateProcess ends it)
// and started again, the program offers the file once the password is
// confirmed; Finish gives what norvane-cli.exe makes of the whole file, Put
// back the file as it was before the command, and the journal is gone. The
// same when the recovery itself is ended part-way and the program started
// once more.
TEST_F(DesktopProgram, EndedMidCommandTheNextStartOffersTheFileAndFinishOrPutBackIsExact) {
    const std::string text = TextOfSize(std::size_t{4} << 20);
    const std::string encrypted = ViaCli(text);
    constexpr std::uint64_t kMiB = 1 << 20;
    struct Case {
        const char* label;
        bool encrypt;
        bool finish;
        std::uint64_t stopAt;  // the bytes of the file written when the program holds
        std::uint64_t recoveryStopAt = 0;  // the same for the recovery then; 0: it runs whole
    };
    // The recovery offer that the password brings, answered Finish or Put back;
    // the file `name` is still `left` until then.
    const auto answerOffer = [](const TProgram& program, bool finish, const std::string& picture,
                                const std::string& name, const std::string& left) {
        program.EnterPassword();
        const HWND offer = program.WaitFor(
            [](HWND w) { return ClassOf(w) == L"#32770" && ChildWithText(w, L"&Later"); }, "recovery offer");
        if (!offer) return false;
        if (!picture.empty()) Screenshot(picture);
        EXPECT_TRUE(test::ReadFile(name) == left) << "nothing before the answer";
        const HWND button = ChildWithText(offer, finish ? L"&Finish" : L"&Put back as it was");
        if (!button) return false;
        TProgram::Click(button);
        return true;
    };
    for (const Case c : {Case{"encrypt-finish", true, true, 1 * kMiB}, Case{"encrypt-put-back", true, false, 3 * kMiB},
                         Case{"decrypt-finish-ended-again", false, true, 3 * kMiB, kMiB / 2},
                         Case{"decrypt-put-back-ended-again", false, false, 1 * kMiB, kMiB / 2}}) {
        SCOPED_TRACE(c.label);
        const std::string name = File(std::string(c.label) + ".txt", c.encrypt ? text : encrypted);
        const std::string& before = c.encrypt ? text : encrypted;
        const std::string& after = c.encrypt ? encrypted : text;
        const std::string mark = dir.Path(std::string(c.label) + ".held");
        {
            TProgram held({}, test::kGuiHeldPath,
                          {{"NORVANE_TEST_STOP_AT", std::to_string(c.stopAt)}, {"NORVANE_TEST_HELD_MARK", mark}});
            held.EnterPassword();
            if (c.encrypt) {
                held.ChooseInDialog("&Encrypt file", L"Select file to ENCRYPT", name);
                held.ConfirmPasswordAgain();
            } else {
                held.ChooseInDialog("&Decrypt file", L"", name);
            }
            ASSERT_TRUE(TProgram::Eventually([&] { return std::filesystem::exists(mark); }))
                << "the command did not reach its hold point";
            EXPECT_EQ(held.Terminate(137), 137);
        }
        // Read once the program is gone: it holds the file for itself alone while it rewrites it.
        const std::string halfDone = test::ReadFile(name);
        ASSERT_TRUE(halfDone != before) << "held before the command wrote";
        ASSERT_TRUE(halfDone != after) << "held after the command ended";
        const std::optional<TFileIdentity> identity = IdentityOfFile(name);
        ASSERT_TRUE(identity);
        const std::string journal = JournalPlacesOf(name, *identity).beside;
        ASSERT_TRUE(std::filesystem::exists(journal)) << "no journal left beside the file";

        std::string left = halfDone;  // what the offer finds
        if (c.recoveryStopAt != 0) {
            const std::string again = dir.Path(std::string(c.label) + ".held-again");
            {
                TProgram held({}, test::kGuiHeldPath, {{"NORVANE_TEST_STOP_AT", std::to_string(c.recoveryStopAt)},
                                                   {"NORVANE_TEST_HELD_MARK", again}});
                ASSERT_TRUE(answerOffer(held, c.finish, "", name, halfDone));
                ASSERT_TRUE(TProgram::Eventually([&] { return std::filesystem::exists(again); }))
                    << "the recovery did not reach its hold point";
                EXPECT_EQ(held.Terminate(137), 137);
            }
            left = test::ReadFile(name);
            ASSERT_TRUE(left != halfDone) << "held before the recovery wrote";
            ASSERT_TRUE(left != before && left != after) << "held after the recovery ended";
            ASSERT_TRUE(std::filesystem::exists(journal)) << "the ended recovery left no journal";
        }

        TProgram program;
        const std::string offerPicture = std::string("killed-offer-") + c.label;
        ASSERT_TRUE(answerOffer(program, c.finish, offerPicture, name, left));
        const std::string said = c.finish ? "Finished - " : "Put back as it was - ";
        const HWND done = program.WaitForBox(said);
        ASSERT_NE(done, nullptr);
        Screenshot(std::string("killed-done-") + c.label);
        EXPECT_EQ(BoxText(done), said + name);
        TProgram::Answer(done, IDOK);
        EXPECT_TRUE(test::ReadFile(name) == (c.finish ? after : before))
            << "the file is not " << (c.finish ? "the complete result" : "as it was");
        EXPECT_FALSE(std::filesystem::exists(journal)) << "the journal is left";
        ::PostMessageW(program.Main(), WM_CLOSE, 0, 0);
        EXPECT_EQ(program.Wait(), 0);
    }
}

// Not resizable, but minimised to the task bar like any program's window.
TEST_F(DesktopProgram, TheMainWindowHasAMinimiseBox) {
    TProgram program;
    const HWND main = program.Main();
    ASSERT_NE(main, nullptr);
    const LONG style = ::GetWindowLongW(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(), 0);
}

// A second run opens its window a step down and right of the first's, so
// that it is not hidden under it; once the first has ended, a new run takes its place.
TEST_F(DesktopProgram, ASecondRunOpensItsWindowAStepAway) {
    auto first = std::make_unique<TProgram>();
    const HWND one = first->Main();
    ASSERT_NE(one, nullptr);
    TProgram second;
    const HWND two = second.Main();
    ASSERT_NE(two, nullptr);
    RECT a{}, b{};
    ::GetWindowRect(one, &a);
    ::GetWindowRect(two, &b);
    const int step = ::MulDiv(32, static_cast<int>(::GetDpiForWindow(two)), 96);
    EXPECT_EQ(b.left - a.left, step);
    EXPECT_EQ(b.top - a.top, step);
    ::PostMessageW(one, WM_CLOSE, 0, 0);
    EXPECT_EQ(first->Wait(), 0);
    first.reset();
    TProgram third;
    const HWND three = third.Main();
    ASSERT_NE(three, nullptr);
    RECT c{};
    ::GetWindowRect(three, &c);
    EXPECT_EQ(c.left, a.left) << "the first slot is free again";
    EXPECT_EQ(c.top, a.top);
}

// The help names the settings file where Windows keeps it.
TEST_F(DesktopProgram, HelpNamesTheWindowsSettingsFile) {
    const auto help = test::RunProcess({test::kGuiPath, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("%APPDATA%\\norvane\\norvane.conf"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("~/.config"), std::string::npos) << help.out;
}

// A box asked during a command opens beside the progress window, owned by
// it, not over it: both stay in sight, on the screen.
TEST_F(DesktopProgram, ABoxDuringACommandOpensBesideTheProgressWindow) {
    TLongCommand command;
    TProgram* program = nullptr;
    HWND progress = nullptr, question = nullptr;
    // A command that ends before its question is seen is run again on a larger file.
    for (std::size_t size = 32u << 20; !question && size <= (1u << 30); size *= 4) {
        command = LongEncrypt(size);
        progress = command.progress;
        ASSERT_NE(progress, nullptr);
        program = command.program.get();
        size = std::max(size, command.content.size());
        const std::string& name = command.name;
        ::PostMessageW(program->Main(), WM_CLOSE, 0, 0);
        const std::string asked = "A file command is still running on " + name;
        // The question; or the command's end first: its message, or the program ended by the close.
        ASSERT_TRUE(TProgram::Eventually([&] {
            const auto asking = program->Windows(
                [&](HWND w) { return ClassOf(w) == L"#32770" && BoxText(w).rfind(asked, 0) == 0; });
            if (!asking.empty()) question = asking.front();
            return question || ::WaitForSingleObject(program->Process(), 0) == WAIT_OBJECT_0 ||
                   !program->Windows([](HWND w) {
                                return ClassOf(w) == L"#32770" && BoxText(w).rfind("Encrypted - ", 0) == 0;
                            }).empty();
        })) << "neither the question nor the command's end";
    }
    ASSERT_NE(question, nullptr) << "no command ran long enough for its question";
    EXPECT_EQ(::GetWindow(question, GW_OWNER), progress);
    RECT box{}, under{};
    EXPECT_TRUE(TProgram::Eventually([&] {
        ::GetWindowRect(question, &box);
        ::GetWindowRect(progress, &under);
        RECT meet{};
        return !::IntersectRect(&meet, &box, &under);
    })) << "the box lies over the progress window";
    Screenshot("box-beside-progress");
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_TRUE(box.left >= area.left && box.top >= area.top && box.right <= area.right && box.bottom <= area.bottom);
    TProgram::Answer(question, IDYES);
    EXPECT_EQ(program->Wait(), 0);
    EXPECT_TRUE(test::ReadFile(command.name) == command.content) << "the file is not as it was";
}

// The settings file of the test's own, holding a setting the program does
// not know; APPDATA names its folder while the object lives.
class TBadSetting {
public:
    explicit TBadSetting(const std::string& appData) : FFile(appData + "\\norvane\\norvane.conf") {
        std::filesystem::create_directories(appData + "\\norvane");
        test::WriteFile(FFile, "keep-key-streams = 0\n");
        FHad = ::GetEnvironmentVariableW(L"APPDATA", FOld.data(), static_cast<DWORD>(FOld.size()));
        ::SetEnvironmentVariableW(L"APPDATA", Wide(appData).c_str());
    }
    ~TBadSetting() { ::SetEnvironmentVariableW(L"APPDATA", FHad ? FOld.c_str() : nullptr); }
    TBadSetting(const TBadSetting&) = delete;
    TBadSetting& operator=(const TBadSetting&) = delete;
    // How the program names the problem.
    std::string Problem() const { return FFile + ", line 1: 'keep-key-streams' is not a setting"; }

private:
    std::string FFile;
    std::wstring FOld = std::wstring(32768, L'\0');
    DWORD FHad = 0;
};

// Started from a console (its standard error there), a bad setting is said
// there, each line after "norvane: ", and no box keeps the password waiting.
TEST_F(DesktopProgram, ABadSettingIsSaidOnTheConsoleItWasStartedFrom) {
    const TBadSetting setting(dir.Path("appdata"));
    const std::string log = dir.Path("stderr.txt");
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    const HANDLE errorOut = ::CreateFileW(Wide(log).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(errorOut, INVALID_HANDLE_VALUE);
    TProgram program({}, test::kGuiPath, {}, errorOut);
    ::CloseHandle(errorOut);
    const HWND dialog = program.WaitForClass(L"PasswordDlg");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(TProgram::Eventually([&] { return test::ReadFile(log).find('\n') != std::string::npos; }));
    EXPECT_EQ(test::ReadFile(log).rfind("norvane: " + setting.Problem(), 0), 0u) << test::ReadFile(log);
    EXPECT_NE(test::ReadFile(log).find("\nnorvane: The key stream is not kept.\n"), std::string::npos)
        << test::ReadFile(log);
    EXPECT_TRUE(program.Windows([](HWND w) { return ClassOf(w) == L"#32770"; }).empty()) << "a box opened";
    ::PostMessageW(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(), 0);
}

// The command line that Explorer's "Encrypt with NORVANE" runs on three
// selected files: the password typed once and once again, each file in turn
// as norvane-cli.exe encrypts it, and one summary box.
TEST_F(DesktopProgram, ThreeFilesFromTheCommandLineUnderOnePasswordEntry) {
    std::vector<std::string> names, expected;
    for (int i = 0; i < 3; ++i) {
        const std::string content = TextOfSize((8u + 4u * static_cast<unsigned>(i)) << 20);
        expected.push_back(ViaCli(content));
        names.push_back(File("selected " + std::to_string(i + 1) + ".txt", content));
    }
    std::vector<std::string> arguments{"--encrypt"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    TProgram program(arguments);
    program.EnterPassword(false);
    program.ConfirmPasswordAgain();
    // The progress window, when the files take long enough to show it: for the screenshot only.
    const auto second = [](HWND w) { return TextOf(w) == L"Encrypting selected 2.txt"; };
    if (program.WaitFor([&](HWND w) { return second(w) || ClassOf(w) == L"#32770"; }, "progress window or summary") &&
        !program.Windows(second).empty())
        Screenshot("windows-batch-progress");
    const HWND summary = program.WaitForBox("3 files encrypted");
    ASSERT_NE(summary, nullptr);
    Screenshot("windows-batch-summary");
    EXPECT_EQ(BoxText(summary), "3 files encrypted.");
    EXPECT_TRUE(program.Windows([](HWND w) { return ClassOf(w) == L"PasswordAgainDlg" || ClassOf(w) == L"PasswordDlg"; })
                    .empty())
        << "a second password entry";
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(test::ReadFile(names[i]) == expected[i]) << names[i];
    TProgram::Answer(summary, IDOK);
    ::PostMessageW(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(), 0);
}

// Started where there is no console (from Explorer or the Start menu: here
// through a program that has none), a bad setting is said in a box before
// the password is asked for.
TEST_F(DesktopProgram, ABadSettingIsShownInABoxWithoutAConsole) {
    std::optional<TBadSetting> setting(std::in_place, dir.Path("appdata"));
    const std::string start = setting->Problem();
    std::wstring command = L"cmd.exe /c \"\"" + Wide(test::kGuiPath) + L"\"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION launcher{};
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                          nullptr, &startup, &launcher);
    setting.reset();
    ASSERT_TRUE(started) << ::GetLastError();
    ::CloseHandle(launcher.hThread);
    // The box of whichever process shows it: the program is the launcher's child.
    HWND box = nullptr;
    EXPECT_TRUE(TProgram::Eventually([&] {
        struct TSearch {
            const std::string* start;
            HWND found;
        } search{&start, nullptr};
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<TSearch*>(data);
                if (::IsWindowVisible(window) && ClassOf(window) == L"#32770" && BoxText(window).rfind(*s.start, 0) == 0)
                    s.found = window;
                return s.found == nullptr;
            },
            reinterpret_cast<LPARAM>(&search));
        box = search.found;
        return box != nullptr;
    })) << "no box";
    if (box) {
        DWORD id = 0;
        ::GetWindowThreadProcessId(box, &id);
        TProgram::Answer(box, IDOK);
        if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            ::TerminateProcess(process, 99);
            ::WaitForSingleObject(process, INFINITE);
            ::CloseHandle(process);
        }
    }
    ::WaitForSingleObject(launcher.hProcess, static_cast<DWORD>(kHangGuard.count() * 1000));
    ::CloseHandle(launcher.hProcess);
}

// Caps Lock pressed while the password field has the keyboard shows the
// warning under the dialog's buttons; pressed again, it goes.
TEST_F(DesktopProgram, CapsLockShowsTheWarningInThePasswordDialog) {
    TProgram program;
    const HWND dialog = program.WaitForClass(L"PasswordDlg");
    ASSERT_NE(dialog, nullptr);
    const HWND field = ::FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(TProgram::Eventually([&] { return TProgram::HasKeyboard(field); }));
    const HWND warning = ChildWithText(dialog, L"Caps Lock is on");
    ASSERT_NE(warning, nullptr);
    const bool wasOn = (::GetKeyState(VK_CAPITAL) & 1) != 0;
    EXPECT_EQ(::IsWindowVisible(warning) != FALSE, wasOn);
    RECT ok{}, shown{};
    ::GetWindowRect(::GetDlgItem(dialog, IDOK), &ok);
    Press(VK_CAPITAL);
    EXPECT_TRUE(TProgram::Eventually([&] { return (::IsWindowVisible(warning) != FALSE) != wasOn; }));
    Screenshot("password-dialog-caps-lock");
    ::GetWindowRect(warning, &shown);
    EXPECT_GE(shown.top, ok.bottom) << "the warning lies under the buttons";
    Press(VK_CAPITAL);
    EXPECT_TRUE(TProgram::Eventually([&] { return (::IsWindowVisible(warning) != FALSE) == wasOn; }));
    // The About box, with the program's icon, the copyright and the licence.
    TProgram::Click(program.Button("&About software"));
    const HWND about = program.WaitForBox("NORVANE ");
    ASSERT_NE(about, nullptr);
    EXPECT_NE(BoxText(about).find("Copyright (c) 2026 The NORVANE developers"), std::string::npos) << BoxText(about);
    EXPECT_NE(BoxText(about).find("MIT License"), std::string::npos) << BoxText(about);
    Screenshot("about-box");
    TProgram::Answer(about, IDOK);
    ::PostMessageW(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(), 0);
}

// A second selection sent while the first runs (Explorer starts the program
// once for each): the second start hands its files to the running program
// and ends without a window, and they are decrypted in the same session. The
// first batch is held at the guard's question on a plain document meanwhile.
TEST_F(DesktopProgram, ASecondSelectionJoinsTheRunningBatch) {
    const std::string document = File("document.pdf", test::PdfDocument());
    std::vector<std::string> names, contents;
    for (int i = 0; i < 3; ++i) {
        contents.push_back(TextOfSize((1u + static_cast<unsigned>(i)) << 20));
        const std::string encrypted = ViaCli(contents.back());
        names.push_back(File("encrypted " + std::to_string(i + 1) + ".txt", encrypted));
    }
    TProgram program({"--decrypt", document, names[0]});
    program.EnterPassword(false);
    const HWND question = program.WaitForClass(L"#32770");
    ASSERT_NE(question, nullptr);
    TProgram second({"--decrypt", names[1], names[2]});
    EXPECT_EQ(second.Wait(), 0) << "the second start did not hand its files over";
    EXPECT_TRUE(second.Windows([](HWND) { return true; }).empty());
    TProgram::Answer(question, IDNO);  // the plain document is left as it is
    const HWND summary = program.WaitForBox("3 files decrypted");
    ASSERT_NE(summary, nullptr);
    Screenshot("windows-queue-summary");
    EXPECT_EQ(BoxText(summary), "3 files decrypted, 1 skipped.\nSkipped as answered: " + document + ".");
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(test::ReadFile(names[i]) == contents[i]) << names[i];
    EXPECT_TRUE(test::ReadFile(document) == test::PdfDocument());
    TProgram::Answer(summary, IDOK);
    ::PostMessageW(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
}  // namespace norvane
