// Processes on Windows: CreateProcessW with the arguments quoted as the C
// runtime splits them, pipes drained by threads, console events for signals.
#include "support/process.h"

#include <signal.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/windows/system.h"
#include "support/windows/start_process.h"

namespace norvane::test {

void StartFromDefaultSignals() {}

// %LOCALAPPDATA%, where the programs keep their state on Windows: test
// programs run side by side (the shards) never see each other's journals.
OwnStateFolder::OwnStateFolder()
    : FFolder((std::filesystem::temp_directory_path() / ("norvane-test-state-" + std::to_string(::GetCurrentProcessId())))
                  .string()) {
    std::filesystem::create_directories(FFolder);
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", windows::Wide(FFolder).c_str());
}

OwnStateFolder::~OwnStateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}
namespace {

std::wstring CommandLine(const std::vector<std::string>& command) {
    std::wstring line;
    for (const std::string& word : command)
        line += (line.empty() ? L"" : L" ") + windows::QuotedArgument(windows::Wide(word));
    return line;
}

// A pipe whose end for the child is inheritable and whose end for us is not.
struct TPipe {
    HANDLE read = nullptr, write = nullptr;
    explicit TPipe(bool childReads) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        ::CreatePipe(&read, &write, &inherit, 0);
        ::SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
    }
};

void Close(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = nullptr;
}

// Reads the pipe to its end, or up to `limit` bytes; then closes it.
void Drain(HANDLE pipe, std::string* into, std::size_t limit) {
    char buffer[65536];
    DWORD n = 0;
    while (into->size() < limit &&
           ::ReadFile(pipe, buffer, static_cast<DWORD>(std::min(sizeof buffer, limit - into->size())), &n, nullptr) &&
           n > 0)
        into->append(buffer, n);
    ::CloseHandle(pipe);
}

// Starts the command with the three standard handles; the process handle, or
// null when it cannot start.
HANDLE Start(const std::vector<std::string>& command, HANDLE in, HANDLE out, HANDLE err, DWORD flags,
             DWORD* processId) {
    return StartProcess(CommandLine(command), in, out, err, flags, "", processId);
}


HANDLE OpenNull() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
}

}  // namespace

HANDLE StartProcess(std::wstring commandLine, HANDLE in, HANDLE out, HANDLE err, DWORD flags,
                    const std::string& folder, DWORD* processId) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started{};
    const std::wstring wideFolder = folder.empty() ? std::wstring() : windows::Wide(folder);
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                          folder.empty() ? nullptr : wideFolder.c_str(), &startup, &started))
        return nullptr;
    ::CloseHandle(started.hThread);
    if (processId) *processId = started.dwProcessId;
    return started.hProcess;
}

int WaitForExit(HANDLE process) {
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

ProcessResult RunProcess(const std::vector<std::string>& command, const std::string& input, std::size_t outputLimit) {
    TPipe in(true), out(false), err(false);
    DWORD id = 0;
    // Without a console of its own, as a process started by a service: its
    // prompts can never reach the test's console.
    HANDLE process = Start(command, in.read, out.write, err.write, DETACHED_PROCESS, &id);
    const DWORD startError = process == nullptr ? ::GetLastError() : 0;
    Close(in.read);
    Close(out.write);
    Close(err.write);
    if (process == nullptr) {
        Close(in.write);
        Close(out.read);
        Close(err.read);
        return {-1, "", "cannot start " + command.front() + " (error " + std::to_string(startError) + ")"};
    }
    ProcessResult result{0, "", ""};
    std::thread outReader(Drain, out.read, &result.out, outputLimit), errReader(Drain, err.read, &result.err, SIZE_MAX);
    std::size_t fed = 0;
    while (fed < input.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - fed, 1 << 20));
        if (!::WriteFile(in.write, input.data() + fed, chunk, &n, nullptr)) break;
        fed += n;
    }
    Close(in.write);
    outReader.join();
    errReader.join();
    result.status = WaitForExit(process);
    ::CloseHandle(process);
    return result;
}

RunningProcess::RunningProcess(const std::vector<std::string>& command, const std::string& errorFile,
                               bool openInput) {
    HANDLE null = OpenNull();
    TPipe input(true);
    if (!openInput) {
        Close(input.read);
        Close(input.write);
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE error = errorFile.empty() ? null
                                     : ::CreateFileW(windows::Wide(errorFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD id = 0;
    // A console of its own, which the test joins to press Ctrl-C or Ctrl-Break on.
    FId = reinterpret_cast<std::intptr_t>(
        Start(command, openInput ? input.read : null, null, error, CREATE_NEW_CONSOLE, &id));
    FGroup = id;
    Close(input.read);
    FInput = openInput ? reinterpret_cast<std::intptr_t>(input.write) : -1;
    if (error != null && error != INVALID_HANDLE_VALUE) ::CloseHandle(error);
    ::CloseHandle(null);
}

RunningProcess::~RunningProcess() {
    CloseInput();
    if (!FWaited && FId != 0) {
        ::TerminateProcess(reinterpret_cast<HANDLE>(FId), 137);
        Wait();
    }
    if (FId != 0) ::CloseHandle(reinterpret_cast<HANDLE>(FId));
}

void RunningProcess::WriteInput(const std::string& bytes) {
    for (std::size_t written = 0; FInput != -1 && written < bytes.size();) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
        if (!::WriteFile(reinterpret_cast<HANDLE>(FInput), bytes.data() + written, chunk, &n, nullptr)) break;
        written += n;
    }
}

void RunningProcess::CloseInput() {
    if (FInput != -1) ::CloseHandle(reinterpret_cast<HANDLE>(FInput));
    FInput = -1;
}

bool RunningProcess::Signal(int signal) {
    if (signal != SIGINT && signal != SIGBREAK)
        return ::TerminateProcess(reinterpret_cast<HANDLE>(FId), 128 + static_cast<UINT>(signal));
    // Pressed on the process's console, which the test joins for the moment,
    // letting the keys pass by itself.
    ::FreeConsole();
    const bool pressed = ::AttachConsole(FGroup) && ::SetConsoleCtrlHandler(nullptr, TRUE) &&
                         ::GenerateConsoleCtrlEvent(signal == SIGINT ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0);
    ::FreeConsole();
    return pressed;
}

int RunningProcess::Wait() {
    if (!FWaited && FId != 0) {
        FStatus = WaitForExit(reinterpret_cast<HANDLE>(FId));
        FWaited = true;
    }
    return FStatus;
}

}  // namespace norvane::test
