// POSIX: a stream socket in the user's private runtime folder. The listener
// binds it (owner-only, in a folder that is the user's alone) and takes
// connections on a thread of its own; each side checks that the other is a
// process of the same user (SO_PEERCRED). The sender writes its message and
// ends its half of the connection; the listener answers with one byte.
#include "platform/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/posix/runtime_folder.h"

namespace norvane {
namespace {

constexpr char kTaken = '1', kNotTaken = '0';
constexpr std::size_t kMostMessage = 1 << 20;  // a longer one is no message of the program's
constexpr int kReadGuardMs = 10000;  // a sender that stops part-way through its message is let go

std::optional<sockaddr_un> AddressOf(const std::string& program) {
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) return std::nullopt;
    const std::string path = folder + "/" + program + ".queue";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool SameUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

int Connect(const sockaddr_un& address) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    int result;
    do {
        result = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

bool WriteAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::send(socket, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

struct TInstanceListener::TState {
    std::function<bool(const std::string&)> take;
    std::string path;
    int socket = -1;
    int wake[2] = {-1, -1};  // written to end the thread
    ino_t inode = 0;         // of the socket this run bound, so that it unlinks no other
    std::thread thread;

    void Serve() {
        for (;;) {
            pollfd waits[2] = {{socket, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (waits[1].revents != 0) return;
            const int peer = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            Answer(peer);
            ::close(peer);
        }
    }
    void Answer(int peer) {
        if (!SameUser(peer)) return;
        std::string message;
        char buffer[4096];
        for (;;) {
            pollfd waits[2] = {{peer, POLLIN, 0}, {wake[0], POLLIN, 0}};
            const int ready = ::poll(waits, 2, kReadGuardMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || waits[1].revents != 0) return;
            const ssize_t got = ::recv(peer, buffer, sizeof(buffer), 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return;
            if (got == 0) break;
            message.append(buffer, static_cast<std::size_t>(got));
            if (message.size() > kMostMessage) return;
        }
        if (message.empty()) return;  // a later run that looked whether one listens
        const char answer = take(message) ? kTaken : kNotTaken;
        WriteAll(peer, &answer, 1);
    }
};

TInstanceListener::TInstanceListener(const std::string& program, std::function<bool(const std::string&)> take) {
    const std::optional<sockaddr_un> address = AddressOf(program);
    if (!address) return;
    auto state = std::make_unique<TState>();
    state->take = std::move(take);
    state->path = address->sun_path;
    // A socket that a run answers on is that run's; one left by a run that
    // ended (killed) answers no one and is taken over.
    if (const int other = Connect(*address); other >= 0) {
        ::close(other);
        return;
    }
    ::unlink(state->path.c_str());
    state->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (state->socket < 0) return;
    const mode_t mask = ::umask(077);  // owner-only from the start
    const int bound = ::bind(state->socket, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    ::umask(mask);
    struct stat info {};
    if (bound != 0 || ::listen(state->socket, 8) != 0 || ::lstat(state->path.c_str(), &info) != 0 ||
        ::pipe2(state->wake, O_CLOEXEC) != 0) {
        if (bound == 0) ::unlink(state->path.c_str());
        ::close(state->socket);
        return;
    }
    state->inode = info.st_ino;
    TState* serving = state.get();
    state->thread = std::thread([serving] { serving->Serve(); });
    FState = std::move(state);
}

TInstanceListener::~TInstanceListener() {
    if (!FState) return;
    const char stop = 0;
    while (::write(FState->wake[1], &stop, 1) < 0 && errno == EINTR) {
    }
    FState->thread.join();
    struct stat info {};
    if (::lstat(FState->path.c_str(), &info) == 0 && info.st_ino == FState->inode) ::unlink(FState->path.c_str());
    ::close(FState->socket);
    ::close(FState->wake[0]);
    ::close(FState->wake[1]);
}

bool TInstanceListener::Listening() const {
    return FState != nullptr;
}

bool SendToRunningInstance(const std::string& program, const std::string& message) {
    const std::optional<sockaddr_un> address = AddressOf(program);
    if (!address) return false;
    const int socket = Connect(*address);
    if (socket < 0) return false;
    bool taken = false;
    if (SameUser(socket) && WriteAll(socket, message.data(), message.size()) && ::shutdown(socket, SHUT_WR) == 0) {
        // The run answers once its window has taken the files, or refused them.
        char answer = 0;
        ssize_t got;
        do {
            got = ::recv(socket, &answer, 1, 0);
        } while (got < 0 && errno == EINTR);
        taken = got == 1 && answer == kTaken;
    }
    ::close(socket);
    return taken;
}

}  // namespace norvane
