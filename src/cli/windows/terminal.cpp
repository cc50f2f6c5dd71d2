// Windows: console control events as interrupts, the crash reports the
// process can turn off, binary standard streams, and the password prompt on
// the console without echo.
#include "cli/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <windows.h>

#include <atomic>
#include <string_view>
#include <vector>

#include "norvane/core/windows1252.h"
#include "norvane/platform/exceptions.h"
#include "platform/windows/system.h"

// Declared here: the system's own header for it does not compile on its own.
extern "C" HRESULT WINAPI WerSetFlags(DWORD flags);

namespace norvane::cli {
namespace {

constexpr DWORD kWerNoHeap = 1;  // WER_FAULT_REPORTING_FLAG_NOHEAP
constexpr int kHangUp = 1;       // the number of SIGHUP, which the C runtime lacks

// The console's events and the signals whose numbers they take.
struct TConsoleEvent {
    DWORD event;
    int signal;
};
constexpr TConsoleEvent kConsoleEvents[] = {
    {CTRL_C_EVENT, SIGINT},       {CTRL_BREAK_EVENT, SIGBREAK},   {CTRL_CLOSE_EVENT, kHangUp},
    {CTRL_LOGOFF_EVENT, SIGTERM}, {CTRL_SHUTDOWN_EVENT, SIGTERM},
};

// The console input that the prompt reads while it waits, or null.
std::atomic<HANDLE> promptInput{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    int signal = 0;
    for (const TConsoleEvent& each : kConsoleEvents)
        if (each.event == event) signal = each.signal;
    if (signal == 0) return FALSE;
    NoteInterrupt(signal);
    // A prompt waiting for its line is woken; again for a while, in case the
    // event came just before it began to wait.
    for (int i = 0; i < 50 && promptInput.load() != nullptr; ++i) {
        ::CancelIoEx(promptInput.load(), nullptr);
        ::Sleep(20);
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // Returning from the others ends the process at once: the main thread puts
    // the file back and exits meanwhile, within the few seconds the system gives.
    ::Sleep(INFINITE);
    return TRUE;
}

// An unhandled exception ends the process with its code, without a report
// (and so without the dump a report may take).
LONG WINAPI EndWithoutReport(EXCEPTION_POINTERS*) {
    return EXCEPTION_EXECUTE_HANDLER;
}

void KeepStandardDescriptors() {
    for (int descriptor : {0, 1, 2}) {
        if (::_get_osfhandle(descriptor) != -1 && ::_get_osfhandle(descriptor) != -2) continue;
        const int null = ::_open("NUL", descriptor == 0 ? _O_WRONLY : _O_RDONLY);
        if (null >= 0 && null != descriptor) {
            ::_dup2(null, descriptor);
            ::_close(null);
        }
    }
}

// UTF-16 text that is wiped when it is freed or grows.
using TWideSecret = std::vector<wchar_t, WipingAllocator<wchar_t>>;

// A console handle closed when it goes.
struct TConsole {
    HANDLE handle;
    explicit TConsole(const wchar_t* name)
        : handle(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr)) {}
    ~TConsole() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;
};

// Echo off on the console's input while it lives, lines edited by the
// console, Ctrl-C an event; back as it was on every path. An interrupt
// cancels the read meanwhile.
class TEchoOff {
public:
    explicit TEchoOff(HANDLE input) : FInput(input), FIsConsole(::GetConsoleMode(input, &FSaved) != 0) {
        if (FIsConsole)
            ::SetConsoleMode(FInput, (FSaved & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
        promptInput.store(FInput);
    }
    ~TEchoOff() {
        promptInput.store(nullptr);
        if (FIsConsole) ::SetConsoleMode(FInput, FSaved);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    HANDLE FInput;
    DWORD FSaved = 0;
    bool FIsConsole;
};

void Show(HANDLE output, std::wstring_view text) {
    DWORD written = 0;
    ::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Reads one line from the console without echo. The prompt is shown once
// echo is off, so that nothing typed after it is echoed.
TWideSecret ReadHidden(HANDLE input, HANDLE output, std::wstring_view prompt) {
    TWideSecret line;
    DWORD failure = ERROR_SUCCESS;
    bool ended = false;
    {
        TEchoOff echoOff(input);
        Show(output, prompt);
        TWideSecret chunk(256);
        while (InterruptSignal() == 0 && (line.empty() || line.back() != L'\n')) {
            DWORD n = 0;
            if (!::ReadConsoleW(input, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr)) {
                failure = ::GetLastError();
                break;
            }
            if (n == 0) {
                ended = true;
                break;
            }
            line.insert(line.end(), chunk.begin(), chunk.begin() + n);
        }
    }
    Show(output, L"\r\n");
    // Ctrl-C typed at the console ends the read before its event reaches the handler.
    for (int i = 0; i < 100 && failure == ERROR_OPERATION_ABORTED && InterruptSignal() == 0; ++i)
        ::Sleep(10);
    if (InterruptSignal() != 0 || failure == ERROR_OPERATION_ABORTED)
        throw Exception("the password prompt was interrupted");
    // Ctrl-Z at the start of a line is the end of the input, as Ctrl-D is on a terminal.
    if (ended || (!line.empty() && line.front() == L'\x1A')) throw Exception("no password given: the input ended");
    if (failure != ERROR_SUCCESS)
        throw EReadError("Cannot read the password from the terminal", windows::Reason(failure));
    if (!line.empty() && line.back() == L'\n') line.pop_back();
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    return line;
}

}  // namespace

void PrepareProcess() {
    // No message box, no crash report, and the heap left out of any report the
    // system still takes.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(EndWithoutReport);
    ::WerSetFlags(kWerNoHeap);
    KeepStandardDescriptors();
    for (int descriptor : {0, 1, 2})
        ::_setmode(descriptor, _O_BINARY);
    // The progress line redraws itself with the terminal's escapes.
    DWORD mode = 0;
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (::GetConsoleMode(error, &mode)) ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void CatchInterrupts() {
    ::SetConsoleCtrlHandler(nullptr, FALSE);  // Ctrl-C counts, whatever the parent process asked
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

SecureString PromptPassword(bool confirm) {
    const TConsole input(L"CONIN$"), output(L"CONOUT$");
    if (input.handle == INVALID_HANDLE_VALUE || output.handle == INVALID_HANDLE_VALUE)
        throw Exception("no terminal to ask for the password on; give it with --password-file");
    const TWideSecret password = ReadHidden(input.handle, output.handle, L"Password: ");
    if (confirm && ReadHidden(input.handle, output.handle, L"Repeat password: ") != password)
        throw Exception("the two passwords differ");
    // The console's text is UTF-16.
    std::optional<SecureString> bytes =
        Utf16ToWindows1252({reinterpret_cast<const char16_t*>(password.data()), password.size()});
    if (!bytes) throw Exception(OutsideWindows1252Refusal());
    return std::move(*bytes);
}

}  // namespace norvane::cli
