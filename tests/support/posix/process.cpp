// Processes on POSIX: fork, exec, pipes and a poll loop that drains both
// outputs.
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

namespace norvane::test {

void StartFromDefaultSignals() {
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0) {
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) ::signal(signal, SIG_DFL);
            continue;
        }
#ifdef __linux__
        // A number that the C library keeps for itself (32, 33): through the
        // kernel, whose record of the default action is all zero bytes. Its
        // own handler, set before its first use, is never ignoring.
        struct {
            alignas(16) unsigned char bytes[128];
        } kernelAction{}, defaultAction{};
        const unsigned long setSize = (NSIG - 1) / 8;
        if (::syscall(SYS_rt_sigaction, signal, nullptr, &kernelAction, setSize) == 0 &&
            reinterpret_cast<void*>(*reinterpret_cast<void**>(kernelAction.bytes)) == SIG_IGN)
            ::syscall(SYS_rt_sigaction, signal, &defaultAction, nullptr, setSize);
#endif
    }
}

OwnStateFolder::OwnStateFolder()
    : FFolder((std::filesystem::temp_directory_path() / ("norvane-test-state-" + std::to_string(::getpid()))).string()) {
    std::filesystem::create_directories(FFolder);
    ::setenv("XDG_STATE_HOME", FFolder.c_str(), 1);
}

OwnStateFolder::~OwnStateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

namespace {

// Runs commands as child processes, either to their end with the output collected or in the
// background. Both ways first build the null-terminated argument array here; it borrows the
// command's strings, which must outlive it. RunProcess feeds the input and drains both outputs in
// one poll loop, so that neither side blocks for good on a full pipe, and then reaps the child.
// RunningProcess keeps the status from its first Wait, and its destructor kills a process nobody
// waited for.
std::vector<char*> Argv(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// A write to the program's standard input. A program that ends before it has
// read all of it closes the pipe: the write then fails with EPIPE, and the
// SIGPIPE that the system sends the writing thread with it, held back
// meanwhile, is taken away rather than ending the test.
ssize_t WriteToInput(int descriptor, const char* bytes, std::size_t count) {
    sigset_t brokenPipe, previous;
    ::sigemptyset(&brokenPipe);
    ::sigaddset(&brokenPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
    const ssize_t written = ::write(descriptor, bytes, count);
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        const timespec now{};
        ::sigtimedwait(&brokenPipe, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// A status of 127 may also mean that the exec failed, because the children here exit with it in
// that case.
int StatusOf(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& command, const std::string& input, std::size_t outputLimit) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {-1, "", "pipe failed"};
    std::vector<char*> argv = Argv(command);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        ::setsid();  // no controlling terminal: prompts must not reach the test's terminal
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    std::size_t fed = 0;
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    if (input.empty()) ::close(in[1]);
    bool inputOpen = !input.empty();
    ProcessResult result{0, "", ""};
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    int open = 2;
    while (open > 0 || inputOpen) {
        fds[2].fd = inputOpen ? in[1] : -1;
        if (::poll(fds, 3, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            const std::size_t room = i == 0 ? std::min(sizeof buffer, outputLimit - result.out.size()) : sizeof buffer;
            const ssize_t n = room == 0 ? 0 : ::read(fds[i].fd, buffer, room);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
        if (inputOpen && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = WriteToInput(in[1], input.data() + fed, input.size() - fed);
            if (n > 0) fed += static_cast<std::size_t>(n);
            if (n < 0 || fed == input.size()) {
                ::close(in[1]);
                inputOpen = false;
            }
        }
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    result.status = StatusOf(raw);
    return result;
}

RunningProcess::RunningProcess(const std::vector<std::string>& command, const std::string& errorFile,
                               bool openInput) {
    std::vector<char*> argv = Argv(command);
    int input[2] = {-1, -1};
    if (openInput && ::pipe2(input, O_CLOEXEC) != 0) input[0] = input[1] = -1;
    FId = ::fork();
    if (FId == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(openInput ? input[0] : null, 0);
        ::dup2(null, 1);
        ::dup2(errorFile.empty() ? null : ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::setsid();
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (input[0] >= 0) ::close(input[0]);
    FInput = input[1];
}

RunningProcess::~RunningProcess() {
    CloseInput();
    if (!FWaited) {
        ::kill(static_cast<pid_t>(FId), SIGKILL);
        Wait();
    }
}

void RunningProcess::WriteInput(const std::string& bytes) {
    for (std::size_t written = 0; FInput >= 0 && written < bytes.size();) {
        const ssize_t n = WriteToInput(static_cast<int>(FInput), bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
}

void RunningProcess::CloseInput() {
    if (FInput >= 0) ::close(static_cast<int>(FInput));
    FInput = -1;
}

// A process that has ended but was not yet waited for still accepts signals, so true does not
// prove that it is running.
bool RunningProcess::Signal(int signal) {
    return ::kill(static_cast<pid_t>(FId), signal) == 0;
}

int RunningProcess::Wait() {
    if (!FWaited) {
        int raw = 0;
        ::waitpid(static_cast<pid_t>(FId), &raw, 0);
        FStatus = StatusOf(raw);
        FEndedBySignal = WIFSIGNALED(raw);
        FWaited = true;
    }
    return FStatus;
}

std::int64_t RunningProcess::NewFileSize(const std::string& folder) const {
    // Its open files, as /proc lists them: a file made with O_TMPFILE shows
    // as "FOLDER/#INODE (deleted)" and has no link.
    std::int64_t largest = -1;
    // If the process's folder in /proc cannot be opened, the loop has no entries and the result is
    // -1.
    std::error_code error;
    const std::string descriptors = "/proc/" + std::to_string(FId) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
        std::error_code failed;
        const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
        // The process may close a descriptor between the listing and this read; such an entry is
        // skipped. The added "/" keeps "/tmp/a" from matching "/tmp/ab/x". The folder must be
        // spelled as /proc shows it, absolute and with links resolved.
        if (failed || target.rfind(folder + "/", 0) != 0) continue;
        struct stat info {};
        // stat follows the /proc link to the open file itself, which works even when the file has
        // no name.
        if (::stat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const bool unnamed = info.st_nlink == 0, hidden = target.find("/.norvane-") != std::string::npos;
        if (unnamed || hidden) largest = std::max<std::int64_t>(largest, info.st_size);
    }
    return largest;
}

bool RunningProcess::WaitUntilCatching(const std::string& program, int signal,
                                       std::chrono::steady_clock::time_point deadline) const {
    const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
    const std::string folder = "/proc/" + std::to_string(FId);
    // The program is known by the name the system gives its process (15
    // bytes at most): a program that makes itself not dumpable hides its
    // executable's link from an ordinary user, never its status.
    const std::string expected = std::filesystem::path(program).filename().string().substr(0, 15);
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(FId), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == FId)
            return false;
        std::ifstream status(folder + "/status");
        std::string line, name;
        std::uint64_t caught = 0;
        while (std::getline(status, line)) {
            if (line.rfind("Name:\t", 0) == 0) name = line.substr(6);
            if (line.rfind("SigCgt:", 0) == 0) caught = std::stoull(line.substr(7), nullptr, 16);
        }
        // Before the program runs, the handlers are those of the process that started it.
        if (name == expected && (caught & bit) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace norvane::test
