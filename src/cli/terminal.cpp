// Signals, core dumps, the password prompt and the progress line.
#include "cli/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/secure_memory.h"

namespace norvane::cli {
namespace {

// Records SIGINT and SIGTERM in one atomic number, which the password prompt and the progress line
// poll so that they can stop in order. CatchInterrupts must run before a prompt: by default either
// signal would end the process while echo is still off. An interrupted prompt gives no password,
// and Progress returns false to its caller.
std::atomic<int> interruptSignal{0};

void OnSignal(int signal) {
    interruptSignal.store(signal);
}

// Reads one line from the terminal without echo; none when interrupted.
std::optional<SecureString> ReadHidden(int tty, const char* prompt) {
    (void)!::write(tty, prompt, std::char_traits<char>::length(prompt));
    termios saved{};
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        // Only the echo bit is cleared, so line editing and Ctrl-C go on as the terminal had them.
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    SecureString line;  // wiped as it grows
    char byte = 0;
    bool complete = false;
    for (;;) {
        const ssize_t n = ::read(tty, &byte, 1);
        // Another signal's EINTR just repeats the read; a recorded interrupt falls through to the
        // break, so that echo is restored below before returning.
        if (n < 0 && errno == EINTR && InterruptSignal() == 0) continue;
        if (n <= 0) break;
        if (byte == '\n') {
            complete = true;
            break;
        }
        line += byte;
    }
    if (isTerminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
    (void)!::write(tty, "\n", 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SecureZero(&byte, 1);
    if (!complete && InterruptSignal() != 0) return std::nullopt;
    return line;
}

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a prompt that waits is woken
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() {
    return interruptSignal.load();
}

void ForbidCoreDumps() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // The hard limit is zero too, so an unprivileged process cannot raise it again.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

std::optional<SecureString> PromptPassword(bool confirm, std::string& problem) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        problem = "no terminal to ask for the password on; give it with --password-file";
        return std::nullopt;
    }
    std::optional<SecureString> password = ReadHidden(tty, "Password: ");
    if (password && confirm) {
        const std::optional<SecureString> again = ReadHidden(tty, "Repeat password: ");
        if (!again || !(*again == *password)) {
            // After an interrupt `problem` stays as it was, which tells the caller that apart from
            // a mismatch.
            if (again) problem = "the two passwords differ";
            password.reset();
        }
    }
    ::close(tty);
    return password;
}

ProgressLine::ProgressLine(std::string name, bool show)
    : FName(std::move(name)), FShow(show && ::isatty(STDERR_FILENO)), FStart(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() {
    if (FDrawn) std::fputs("\r\033[K", stderr);
}

bool ProgressLine::Progress(std::int64_t done, std::int64_t total) {
    if (InterruptSignal() != 0) return false;
    if (!FShow) return true;
    const auto now = std::chrono::steady_clock::now();
    // Nothing is drawn in the first 500 ms, so quick files leave no flicker, then at most once per
    // 100 ms: after a draw at 500 ms, a call at 560 ms is skipped and one at 600 ms draws.
    if (now - FStart < std::chrono::milliseconds(500) || now - FLastDrawn < std::chrono::milliseconds(100)) return true;
    FLastDrawn = now;
    FDrawn = true;
    // A total of 0 shows 100% instead of dividing by zero; 1 of 3 shows 33%.
    std::fprintf(stderr, "\r%s: %3d%%", FName.c_str(), total > 0 ? static_cast<int>(done * 100 / total) : 100);
    std::fflush(stderr);
    return true;
}

}  // namespace norvane::cli
