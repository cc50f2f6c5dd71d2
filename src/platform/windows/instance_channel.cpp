// Windows: a named pipe named after the program and the user's SID, made with
// a security descriptor that lets only the user open it, and as the pipe's
// first instance, so that a pipe of that name made by someone else is never
// served on. The sender checks that the pipe's server runs as the same user.
// The listener serves one connection at a time on a thread of its own; the
// sender writes its message as one pipe message and reads one byte back.
#include "platform/instance_channel.h"

#include <windows.h>

#include <sddl.h>

#include <optional>
#include <thread>

#include "platform/windows/system.h"

namespace norvane {
namespace {

constexpr char kTaken = '1', kNotTaken = '0';
constexpr DWORD kMostMessage = 1 << 20;  // a longer one is no message of the program's
constexpr DWORD kReadGuardMs = 10000;    // a sender that stops part-way through its message is let go

// The SID of the user of a process's token, as text; none when it cannot be read.
std::optional<std::wstring> UserOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
    std::optional<std::wstring> sid;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR text = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            sid = text;
            ::LocalFree(text);
        }
    }
    ::CloseHandle(token);
    return sid;
}

std::wstring PipeName(const std::string& program, const std::wstring& user) {
    return L"\\\\.\\pipe\\" + windows::Wide(program) + L".queue." + user;
}

// What an overlapped operation did: its bytes, and whether the pipe's message goes on.
struct TDone {
    DWORD bytes = 0;
    bool more = false;
};

// Waits for the overlapped operation that `started` began on `handle`, or
// for `stop`; none when stopped, timed out or failed (it is then cancelled).
std::optional<TDone> Complete(HANDLE handle, OVERLAPPED& overlapped, BOOL started, HANDLE stop, DWORD milliseconds) {
    if (!started) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_PIPE_CONNECTED) return TDone{};  // connected before the wait began
        if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) return std::nullopt;
        if (error == ERROR_IO_PENDING) {
            const HANDLE waits[2] = {overlapped.hEvent, stop};
            if (::WaitForMultipleObjects(2, waits, FALSE, milliseconds) != WAIT_OBJECT_0) {
                ::CancelIoEx(handle, &overlapped);
                DWORD ignored = 0;
                ::GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
                return std::nullopt;
            }
        }
    }
    TDone done;
    if (!::GetOverlappedResult(handle, &overlapped, &done.bytes, FALSE)) {
        if (::GetLastError() != ERROR_MORE_DATA) return std::nullopt;
        done.more = true;
    }
    return done;
}

}  // namespace

struct TInstanceListener::TState {
    std::function<bool(const std::string&)> take;
    std::wstring name;
    std::wstring sddl;
    HANDLE stop = nullptr, io = nullptr;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    std::thread thread;

    HANDLE MakePipe(bool first) const {
        SECURITY_ATTRIBUTES security{};
        security.nLength = sizeof(security);
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                    &security.lpSecurityDescriptor, nullptr))
            return INVALID_HANDLE_VALUE;
        const HANDLE made = ::CreateNamedPipeW(
            name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0,
            &security);
        ::LocalFree(security.lpSecurityDescriptor);
        return made;
    }
    // An overlapped operation on the pipe, begun by `begin` with the structure it is given.
    template <typename Begin>
    std::optional<TDone> Run(Begin&& begin, DWORD milliseconds) const {
        OVERLAPPED overlapped{};
        overlapped.hEvent = io;
        ::ResetEvent(io);
        return Complete(pipe, overlapped, begin(&overlapped), stop, milliseconds);
    }
    void Serve() {
        while (::WaitForSingleObject(stop, 0) != WAIT_OBJECT_0) {
            if (Run([&](OVERLAPPED* o) { return ::ConnectNamedPipe(pipe, o); }, INFINITE)) {
                Answer();
                ::FlushFileBuffers(pipe);
            }
            ::DisconnectNamedPipe(pipe);
        }
    }
    void Answer() {
        std::string message;
        char buffer[4096];
        for (;;) {
            const std::optional<TDone> read =
                Run([&](OVERLAPPED* o) { return ::ReadFile(pipe, buffer, sizeof(buffer), nullptr, o); }, kReadGuardMs);
            if (!read) return;
            message.append(buffer, read->bytes);
            if (message.size() > kMostMessage) return;
            if (!read->more) break;
        }
        if (message.empty()) return;
        const char answer = take(message) ? kTaken : kNotTaken;
        Run([&](OVERLAPPED* o) { return ::WriteFile(pipe, &answer, 1, nullptr, o); }, kReadGuardMs);
    }
};

TInstanceListener::TInstanceListener(const std::string& program, std::function<bool(const std::string&)> take) {
    const std::optional<std::wstring> user = UserOf(::GetCurrentProcess());
    if (!user) return;
    auto state = std::make_unique<TState>();
    state->take = std::move(take);
    state->name = PipeName(program, *user);
    // Protected, and open to the user alone.
    state->sddl = L"D:P(A;;GA;;;" + *user + L")";
    state->stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state->io = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->stop && state->io) state->pipe = state->MakePipe(true);
    if (state->pipe == INVALID_HANDLE_VALUE) {
        if (state->stop) ::CloseHandle(state->stop);
        if (state->io) ::CloseHandle(state->io);
        return;
    }
    TState* serving = state.get();
    state->thread = std::thread([serving] { serving->Serve(); });
    FState = std::move(state);
}

TInstanceListener::~TInstanceListener() {
    if (!FState) return;
    ::SetEvent(FState->stop);
    FState->thread.join();
    ::CloseHandle(FState->pipe);
    ::CloseHandle(FState->stop);
    ::CloseHandle(FState->io);
}

bool TInstanceListener::Listening() const {
    return FState != nullptr;
}

bool SendToRunningInstance(const std::string& program, const std::string& message) {
    const std::optional<std::wstring> user = UserOf(::GetCurrentProcess());
    if (!user || message.empty() || message.size() > kMostMessage) return false;
    const std::wstring name = PipeName(program, *user);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 20 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
        pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        // The one instance serves another sender now: wait for it to be free.
        if (pipe == INVALID_HANDLE_VALUE && (::GetLastError() != ERROR_PIPE_BUSY || !::WaitNamedPipeW(name.c_str(), 5000)))
            return false;
    }
    if (pipe == INVALID_HANDLE_VALUE) return false;
    bool taken = false;
    ULONG server = 0;
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (::GetNamedPipeServerProcessId(pipe, &server) && ::SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr)) {
        // A pipe of this name served by another user's process is not the program's run.
        const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server);
        const std::optional<std::wstring> serverUser = process ? UserOf(process) : std::nullopt;
        if (process) ::CloseHandle(process);
        DWORD written = 0, got = 0;
        char answer = 0;
        if (serverUser == user &&
            ::WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr) &&
            written == message.size() && ::ReadFile(pipe, &answer, 1, &got, nullptr))
            taken = got == 1 && answer == kTaken;
    }
    ::CloseHandle(pipe);
    return taken;
}

}  // namespace norvane
