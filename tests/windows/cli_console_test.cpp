// norvane-cli.exe on a console, read back from the console's screen: status
// lines, messages and digests name files beyond ASCII as they are, whatever
// the console's code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/windows/system.h"
#include "support/test_support.h"
#include "support/programs.h"
#include "support/windows/start_process.h"

namespace norvane {
namespace {

// A console of its own, kept by a process that waits on it, which the test
// joins to run programs on it and to read its screen.
class TConsole {
public:
    TConsole() {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring line = L"cmd.exe /c pause";
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                              &startup, &FKeeper))
            return;
        ::FreeConsole();
        // A hang guard only: the keeper's console is there within moments.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!::AttachConsole(FKeeper.dwProcessId) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        FOutput = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
        FInput = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    }
    ~TConsole() {
        for (HANDLE handle : {FOutput, FInput})
            if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        ::FreeConsole();
        if (FKeeper.hProcess != nullptr) {
            ::TerminateProcess(FKeeper.hProcess, 0);
            ::WaitForSingleObject(FKeeper.hProcess, INFINITE);
            ::CloseHandle(FKeeper.hProcess);
            ::CloseHandle(FKeeper.hThread);
        }
    }
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    // Whether the screen can be read back (Wine gives a console a screen on a display only).
    bool HasScreen() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        return ::GetConsoleScreenBufferInfo(FOutput, &info) != 0;
    }

    // Runs the program on the console in `folder`; its exit status.
    int Run(const std::wstring& commandLine, const std::string& folder) {
        const HANDLE started = test::StartProcess(commandLine, FInput, FOutput, FOutput, 0, folder);
        if (started == nullptr) return -1;
        const int code = test::WaitForExit(started);
        ::CloseHandle(started);
        return code;
    }

    // The screen's characters up to the cursor's row, its rows joined, so that
    // a line the console wrapped reads whole.
    std::wstring Screen() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(FOutput, &info);
        std::wstring screen(static_cast<std::size_t>(info.dwSize.X) * (info.dwCursorPosition.Y + 1), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(FOutput, screen.data(), static_cast<DWORD>(screen.size()), COORD{0, 0}, &read);
        screen.resize(read);
        return screen;
    }

private:
    PROCESS_INFORMATION FKeeper{};
    HANDLE FOutput = INVALID_HANDLE_VALUE, FInput = INVALID_HANDLE_VALUE;
};

std::wstring Quoted(const std::string& word) {
    return L"\"" + windows::Wide(word) + L"\"";
}

TEST(CliOnAConsole, NamesBeyondAsciiShowAsTheyAre) {
    TConsole console;
    if (!console.HasScreen()) GTEST_SKIP() << "no console screen to read back (Wine without a display)";
    test::TempDir dir;
    test::WriteFile(dir.Path("pw"), "secret");
    const std::string name = "caf\xC3\xA9 \xE2\x82\xAC \xD0\x96.txt";  // "café € Ж.txt"
    test::WriteFile(dir.Path(name), "content");
    const std::wstring program = Quoted(test::kCliPath), wideName = L"caf\u00e9 \u20ac \u0416.txt";
    EXPECT_EQ(console.Run(program + L" encrypt -p pw " + Quoted(name), dir.Root().string()), 0);
    EXPECT_EQ(console.Run(program + L" digest --hash MD5 " + Quoted(name), dir.Root().string()), 0);
    EXPECT_EQ(console.Run(program + L" decrypt -p pw " + Quoted("na\xC3\xAFve.txt"), dir.Root().string()), 1);
    const std::wstring screen = console.Screen();
    for (const std::wstring& line : {L"Encrypted - " + wideName, L"  " + wideName,
                                     std::wstring(L"norvane-cli: Cannot open file na\u00efve.txt: ")})
        EXPECT_NE(screen.find(line), std::wstring::npos) << windows::Narrow(line) << "\n" << windows::Narrow(screen);
}

}  // namespace
}  // namespace norvane
