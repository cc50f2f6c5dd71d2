// openpty, a child that makes the terminal its controlling one, and a poll
// loop over the terminal's master side.
#include "support/terminal_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "support/held_process.h"

namespace norvane::test {

// Runs a program on a pseudo-terminal and lets a test type at it, read it and hang it up. The
// child calls setsid first, because only a session leader can take a controlling terminal. Output
// is gathered in FOutput by ReadSome, which the waiting methods call between checks for the
// program's end, and Ended reaps the child once and keeps its status. If openpty fails, no process
// is started and FPid stays -1.
TerminalProcess::TerminalProcess(const std::vector<std::string>& command) {
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 50;
    if (::openpty(&FMaster, &FSlave, nullptr, nullptr, &size) != 0) return;
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    FPid = ::fork();
    if (FPid == 0) {
        ::setsid();
        ::ioctl(FSlave, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(FSlave, fd);
        ::close(FSlave);
        ::close(FMaster);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The slave stays open here too, so that the terminal's settings can be read after the program ended.
    ::fcntl(FMaster, F_SETFD, FD_CLOEXEC);
}

TerminalProcess::~TerminalProcess() {
    // SIGKILL cannot be caught, so the blocking Ended(0) returns soon and leaves no zombie.
    if (FPid > 0 && !FWaited) {
        ::kill(FPid, SIGKILL);
        Ended(0);
    }
    if (FMaster >= 0) ::close(FMaster);
    if (FSlave >= 0) ::close(FSlave);
}

int TerminalProcess::ReadSome(std::chrono::milliseconds timeout) {
    if (FMaster < 0) return -1;
    pollfd fd{FMaster, POLLIN, 0};
    // A failed poll counts as nothing read yet, just as a timeout does.
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return 0;
    char buffer[4096];
    const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
    // Since this process keeps the slave open, the program's end does not show up here as an end
    // of file. That is why callers ask Ended as well.
    if (n <= 0) return -1;
    FOutput.append(buffer, static_cast<std::size_t>(n));
    return static_cast<int>(n);
}

// WNOHANG only asks, while 0 blocks until the end. Once reaped, the process id must not be waited
// for again, so FWaited answers from then on.
bool TerminalProcess::Ended(int options) {
    if (FWaited) return true;
    int raw = 0;
    if (::waitpid(FPid, &raw, options) != FPid) return false;
    FWaited = true;
    FStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

void TerminalProcess::ReadRest() {
    // Stops at the first 20 milliseconds without output, or at a read that fails.
    while (ReadSome(std::chrono::milliseconds(20)) > 0) {
    }
}

// Searches everything read since the start, so text that appeared before the call matches at once.
bool TerminalProcess::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (FOutput.find(text) == std::string::npos) {
        // Output written just before the end may still be in the terminal, so it is read before
        // the final answer.
        if (Ended(WNOHANG)) {
            ReadRest();
            return FOutput.find(text) != std::string::npos;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Slices of at most 50 milliseconds let the loop notice the program's end long before a
        // long timeout. After HangUp this gives up at once.
        if (ReadSome(std::min(left, std::chrono::milliseconds(50))) < 0) return false;
    }
    return true;
}

// The bytes pass through the terminal's input handling, so "\x03" raises SIGINT only while the
// terminal has signal keys enabled.
void TerminalProcess::Type(const std::string& keys) {
    (void)!::write(FMaster, keys.data(), keys.size());
}

// The child closed its copy of the master, so this closes the last one and the kernel sends SIGHUP
// to the session leader. The -1 makes later reads fail and keeps the destructor from closing the
// number again.
void TerminalProcess::HangUp() {
    ::close(FMaster);
    FMaster = -1;
}

int TerminalProcess::Wait(std::chrono::milliseconds timeout) {
    // The output is read meanwhile, so that the program never blocks on a full terminal.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Ended(WNOHANG)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(FPid, SIGKILL);
            Ended(0);
            return -1;
        }
        // After HangUp, ReadSome returns without waiting; the sleep keeps the loop from spinning.
        if (ReadSome(std::chrono::milliseconds(20)) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ReadRest();
    return FStatus;
}

bool TerminalProcess::WaitUntilStopped() {
    // The qualification is needed because the member hides the free function of the same name.
    // Reading meanwhile keeps the program from blocking on a full terminal before it reaches its
    // stop.
    return test::WaitUntilStopped(FPid, [this] {
        if (ReadSome(std::chrono::milliseconds(1)) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

bool TerminalProcess::WaitUntilPending(int signal) {
    return test::WaitUntilPending(FPid, signal);
}

void TerminalProcess::Continue() {
    test::Continue(FPid);
}

bool TerminalProcess::Echoes() const {
    // Zeroed so that a failed tcgetattr reads as no echo.
    termios settings{};
    ::tcgetattr(FSlave, &settings);
    return (settings.c_lflag & ECHO) != 0;
}

void TerminalProcess::SetEchoes(bool echoes) {
    termios settings{};
    ::tcgetattr(FSlave, &settings);
    if (echoes)
        settings.c_lflag |= ECHO;
    else
        settings.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(FSlave, TCSANOW, &settings);
}

}  // namespace norvane::test
