// POSIX: read(2) and write(2) after a poll that an interrupt ends, what a
// descriptor is open for, isatty, fstat, stat and lstat.
#include "cli/system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/terminal.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/exceptions.h"
#include "platform/posix/identity.h"

extern char** environ;

namespace norvane::cli {
// Wraps the system's blocking calls so that an interrupt can end them. ReadSome, WriteSome and the
// opening of a TInputFile consult InterruptSignal, which the signal handler sets: EINTR with no
// interrupt recorded is tried again, while a recorded one becomes an exception that says
// "interrupted". Most of the other functions answer questions about a descriptor without reading
// from it or writing to it.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool WaitForDescriptor(int descriptor, bool forWriting) {
    pollfd watched{descriptor, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    while (InterruptSignal() == 0) {
        // Ready, failed, or interrupted; a signal that is no interrupt (SIGCONT) only ends one poll.
        const int ready = ::poll(&watched, 1, 100);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return InterruptSignal() == 0;
    }
    return false;
}

std::size_t ReadSome(int descriptor, void* buffer, std::size_t count, const std::string& source) {
    for (;;) {
        const ssize_t n = WaitForDescriptor(descriptor) ? ::read(descriptor, buffer, count) : -1;
        const int error = n < 0 && InterruptSignal() != 0 ? EINTR : errno;
        // Bytes that did arrive are returned even if an interrupt came meanwhile; 0 is the end of
        // the input.
        if (n >= 0) return static_cast<std::size_t>(n);
        if (error == EINTR && InterruptSignal() == 0) continue;
        throw EReadError("Cannot read " + source, error == EINTR ? "interrupted" : std::strerror(error));
    }
}

std::size_t WriteSome(int descriptor, const void* buffer, std::size_t count, const std::string& name) {
    for (;;) {
        ssize_t n = -1;
        int error = EINTR;
        if (WaitForDescriptor(descriptor, true)) {
            n = ::write(descriptor, buffer, count);
            error = n < 0 ? errno : 0;
        }
        if (n < 0 && error == EINTR && InterruptSignal() == 0) continue;
        if (n > 0) return static_cast<std::size_t>(n);
        // A reader that went away, with SIGPIPE ignored by whoever started
        // the tool: the run ends as the signal would have ended it.
        if (n < 0 && error == EPIPE) NoteReaderGone();
        throw EWriteError("Cannot write " + name, n == 0           ? std::strerror(EIO)
                                                  : error == EINTR ? "interrupted"
                                                                   : std::strerror(error));
    }
}

bool IsSystemHelpWord(const std::string&) {
    return false;
}

void WriteText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Gives the reason why a read would wait for ever, or an empty string when none is found.
std::string NeverReadable(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    struct stat info {};
    if (flags < 0 || ::fstat(descriptor, &info) != 0) return {};  // closed: the read says so
    // A file or device open for writing only fails a read at once; a pipe's
    // writing end or a socket so open would make it wait.
    const bool waits = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
    if (waits && (flags & O_ACCMODE) == O_WRONLY) return "it is open for writing only";
    int listening = 0;
    socklen_t length = sizeof listening;
    if (S_ISSOCK(info.st_mode) && ::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 &&
        listening != 0)
        return "it is a listening socket, which gives no data";
    return {};
}

bool IsTerminal(int descriptor) {
    return ::isatty(descriptor) != 0;
}

bool TakesLineEscapes(int descriptor) {
    return IsTerminal(descriptor);
}

bool ReaderGone(int descriptor) {
    pollfd watched{descriptor, POLLOUT, 0};
    // The timeout of 0 makes this a look, not a wait. POLLERR is reported without being asked for,
    // and on a pipe's writing end it means that no reader is left; a full pipe that still has a
    // reader gives false.
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLERR) != 0;
}

std::optional<TFileIdentity> IdentityOfDescriptor(int descriptor) {
    struct stat info {};
    // Pipes, terminals and other things that are not regular files get no identity, as does a
    // descriptor that fstat refuses.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return posix::IdentityOf(info);
}

TInputFile::TInputFile(const std::string& name) {
    // Opening a FIFO waits for its writer; an interrupt ends the wait.
    while (InterruptSignal() != 0 || (FDescriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0) {
        const int error = InterruptSignal() != 0 ? EINTR : errno;
        if (error == EINTR && InterruptSignal() == 0) continue;
        throw EFOpenError(name, error == EINTR ? "interrupted" : std::strerror(error));
    }
}

TInputFile::~TInputFile() {
    ::close(FDescriptor);
}

std::string JoinName(const std::string& folder, const std::string& entry) {
    // The folder must not be empty, as back() needs a character; "a" and "a/" both give "a/b".
    return folder.back() == '/' ? folder + entry : folder + "/" + entry;
}

namespace {

// Descriptors kept free below the limit for the command: standard input,
// output and error, the file it rewrites and the files whose flush runs,
// each with its journal and the journal's folder, a new file and its hold,
// the listing of a folder.
constexpr std::size_t kDescriptorsKeptFree = 32;

std::optional<rlim_t> OpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return limit.rlim_cur;
}

}  // namespace

std::size_t WalkDepthLimit() {
    const std::optional<rlim_t> limit = OpenFileLimit();
    if (!limit) return SIZE_MAX;
    // Folders 0 to the limit held at once, each one descriptor.
    return *limit > kDescriptorsKeptFree + 1 ? static_cast<std::size_t>(*limit - kDescriptorsKeptFree - 1) : 0;
}

bool OpenFileLimitReached(const std::string& reason) {
    return reason == std::strerror(EMFILE);
}

std::string TooDeepReason(std::size_t depth) {
    const std::optional<rlim_t> limit = OpenFileLimit();
    return "too deep for the open-file limit (ulimit -n " + (limit ? std::to_string(*limit) : "unlimited") +
           "): the walk holds each of the " + std::to_string(depth) + " folders above it open";
}

std::optional<SecureString> TakeEnvironmentVariable(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    const std::string prefix = name + "=";
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) continue;
        char* value = *entry + prefix.size();
        const std::size_t length = std::strlen(value);
        SecureString taken(value, length);
        // The bytes stay where the system put them (for the first environment,
        // the process's own memory that /proc/PID/environ shows) until wiped.
        SecureZero(value, length);
        ::unsetenv(name.c_str());
        return taken;
    }
    return std::nullopt;
}

TSecretProgram::TSecretProgram(const std::string& program, const std::string& argument) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw Exception("Cannot run " + QuotedName(program), std::strerror(errno));
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], kStandardOutput);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (error != 0) {
        ::close(pipe[0]);
        throw Exception("Cannot run " + QuotedName(program), std::strerror(error));
    }
    FOutput = pipe[0];
    FProcess = pid;
}

TSecretProgram::~TSecretProgram() {
    if (FOutput >= 0) ::close(FOutput);
    if (!FWaited && FProcess > 0) {
        ::kill(static_cast<pid_t>(FProcess), SIGKILL);
        Wait();
    }
}

int TSecretProgram::Wait() {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(FProcess), &status, 0) < 0 && errno == EINTR) {
    }
    FWaited = true;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

}  // namespace norvane::cli
