// Windows: the wide command line, ReadFile and WriteFile on the handles of the
// C runtime's descriptors, pipes polled so that an interrupt ends a wait, and
// consoles.
#include "cli/system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "cli/terminal.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/exceptions.h"
#include "platform/windows/system.h"

namespace norvane::cli {
namespace {

using windows::Narrow;
using windows::Reason;
using windows::Wide;

HANDLE HandleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

bool IsValid(HANDLE handle) {
    return handle != INVALID_HANDLE_VALUE && handle != nullptr;
}

// The errors of a write to a pipe whose reader closed it.
bool IsReaderGoneError(DWORD error) {
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> wide(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                               &::LocalFree);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Narrow(wide.get()[i]));
    return arguments;
}

bool WaitForDescriptor(int descriptor, bool forWriting) {
    const HANDLE handle = HandleOf(descriptor);
    // A pipe is asked what it holds; a file is always ready, and a console's
    // read is ended by the interrupt itself.
    if (!forWriting && IsValid(handle) && ::GetFileType(handle) == FILE_TYPE_PIPE) {
        for (int waited = 0; InterruptSignal() == 0; waited = std::min(waited + 1, 10)) {
            DWORD available = 0;
            if (!::PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0) break;
            ::Sleep(static_cast<DWORD>(waited));  // at once at first, then every 10 ms
        }
    }
    return InterruptSignal() == 0;
}

std::size_t ReadSome(int descriptor, void* buffer, std::size_t count, const std::string& source) {
    const bool ready = WaitForDescriptor(descriptor);
    const HANDLE handle = HandleOf(descriptor);
    DWORD n = 0;
    DWORD error = !ready             ? ERROR_OPERATION_ABORTED
                  : !IsValid(handle) ? ERROR_INVALID_HANDLE
                  : ::ReadFile(handle, buffer, static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)), &n, nullptr)
                      ? ERROR_SUCCESS
                      : ::GetLastError();
    // A pipe whose writer has gone is at its end.
    if (error == ERROR_SUCCESS || error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return n;
    throw EReadError("Cannot read " + source, InterruptSignal() != 0 ? "interrupted" : Reason(error));
}

std::size_t WriteSome(int descriptor, const void* buffer, std::size_t count, const std::string& name) {
    const HANDLE handle = HandleOf(descriptor);
    DWORD n = 0;
    const DWORD error =
        InterruptSignal() != 0 ? ERROR_OPERATION_ABORTED
        : !IsValid(handle)     ? ERROR_INVALID_HANDLE
        : ::WriteFile(handle, buffer, static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)), &n, nullptr)
            ? (n > 0 ? ERROR_SUCCESS : ERROR_WRITE_FAULT)
            : ::GetLastError();
    if (error == ERROR_SUCCESS) return n;
    // A reader that went away ends the run as SIGPIPE does on POSIX.
    if (::GetFileType(handle) == FILE_TYPE_PIPE && IsReaderGoneError(error)) NoteReaderGone();
    throw EWriteError("Cannot write " + name, InterruptSignal() != 0 ? "interrupted" : Reason(error));
}

bool IsSystemHelpWord(const std::string& word) {
    return word == "-?" || word == "/?";
}

void WriteText(std::FILE* stream, std::string_view text) {
    const int descriptor = ::_fileno(stream);
    if (!IsTerminal(descriptor) || text.empty()) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    // What the stream holds goes first; bytes that are no UTF-8 show as U+FFFD.
    std::fflush(stream);
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), 1u << 30));
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
                      L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    DWORD written = 0;
    for (std::size_t done = 0; done < wide.size(); done += written) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!::WriteConsoleW(HandleOf(descriptor), wide.data() + done, chunk, &written, nullptr) || written == 0)
            return;
    }
}

bool IsTerminal(int descriptor) {
    DWORD mode = 0;
    const HANDLE handle = HandleOf(descriptor);
    return IsValid(handle) && ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
}

bool TakesLineEscapes(int descriptor) {
    DWORD mode = 0;
    return IsTerminal(descriptor) && ::GetConsoleMode(HandleOf(descriptor), &mode) &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool ReaderGone(int descriptor) {
    const HANDLE handle = HandleOf(descriptor);
    DWORD written = 0;
    // Writing nothing to a pipe still fails once its reader has closed it.
    return IsValid(handle) && ::GetFileType(handle) == FILE_TYPE_PIPE &&
           !::WriteFile(handle, "", 0, &written, nullptr) && IsReaderGoneError(::GetLastError());
}

std::string NeverReadable(int) {
    return {};  // a read of a handle that cannot give data fails at once
}

std::optional<TFileIdentity> IdentityOfDescriptor(int descriptor) {
    const HANDLE handle = HandleOf(descriptor);
    if (!IsValid(handle) || ::GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
    return windows::IdentityOfHandle(handle);
}

TInputFile::TInputFile(const std::string& name) {
    std::wstring wide;
    try {
        wide = Wide(name);
    } catch (const Exception& e) {
        throw EFOpenError(name, e.Reason());
    }
    // Others may go on writing it, as they may a pipe's other end.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw EFOpenError(name, Reason(::GetLastError()));
    FDescriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (FDescriptor < 0) {
        ::CloseHandle(handle);
        throw EFOpenError(name, Reason(ERROR_TOO_MANY_OPEN_FILES));
    }
}

TInputFile::~TInputFile() {
    ::_close(FDescriptor);
}

std::string JoinName(const std::string& folder, const std::string& entry) {
    return windows::JoinPath(folder, entry);
}

// Windows sets no small limit on the handles of a process; a folder's name
// is limited by the length of a path instead.
std::size_t WalkDepthLimit() {
    return SIZE_MAX;
}

bool OpenFileLimitReached(const std::string& reason) {
    return reason == Reason(ERROR_TOO_MANY_OPEN_FILES);
}

std::string TooDeepReason(std::size_t depth) {
    return "too deep: the walk holds each of the " + std::to_string(depth) + " folders above it open";
}

std::optional<SecureString> TakeEnvironmentVariable(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    std::wstring wideName;
    try {
        wideName = Wide(name);
    } catch (const Exception&) {
        return std::nullopt;
    }
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (length == 0) return std::nullopt;
    std::vector<wchar_t> value(length, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), length);
    ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
    std::optional<SecureString> taken;
    if (written < length) {
        std::wstring wide(value.data(), written);
        std::string text = Narrow(wide);
        taken.emplace(text.data(), text.size());
        SecureZero(text.data(), text.size());
        SecureZero(wide.data(), wide.size() * sizeof(wchar_t));
    }
    SecureZero(value.data(), value.size() * sizeof(wchar_t));
    return taken;
}

TSecretProgram::TSecretProgram(const std::string& program, const std::string& argument) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0))
        throw Exception("Cannot run " + QuotedName(program), windows::Reason(::GetLastError()));
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring line = windows::QuotedArgument(Wide(program)) + L" " + windows::QuotedArgument(Wide(argument));
    PROCESS_INFORMATION started{};
    const BOOL ran = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                      &started);
    const DWORD error = ::GetLastError();
    ::CloseHandle(write);
    if (!ran) {
        ::CloseHandle(read);
        throw Exception("Cannot run " + QuotedName(program), windows::Reason(error));
    }
    ::CloseHandle(started.hThread);
    FProcess = reinterpret_cast<std::intptr_t>(started.hProcess);
    FOutput = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(read), _O_RDONLY | _O_BINARY);
    if (FOutput < 0) ::CloseHandle(read);
}

TSecretProgram::~TSecretProgram() {
    if (FOutput >= 0) ::_close(FOutput);
    const HANDLE process = reinterpret_cast<HANDLE>(FProcess);
    if (!FWaited && FProcess != -1) {
        ::TerminateProcess(process, 1);
        Wait();
    }
    if (FProcess != -1) ::CloseHandle(process);
}

int TSecretProgram::Wait() {
    const HANDLE process = reinterpret_cast<HANDLE>(FProcess);
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(process, &code);
    FWaited = true;
    return static_cast<int>(code);
}

}  // namespace norvane::cli
