// POSIX: signals, core dumps, the standard descriptors and the password
// prompt on /dev/tty with echo off.
#include "cli/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <cstring>

#include "cli/system.h"
#include "norvane/core/windows1252.h"
#include "norvane/platform/exceptions.h"

namespace norvane::cli {
namespace {

// The signals that are no request to stop: those that cannot be caught, those
// whose default action stops, continues or ignores, and SIGXFSZ, which is
// ignored instead (PrepareProcess): a write beyond the size limit then fails
// as an error. Every other signal ends the process by default, and is caught.
constexpr int kNoInterrupts[] = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU,
                                 SIGCHLD, SIGCONT, SIGURG,  SIGWINCH, SIGXFSZ};

// The signals that also report a fault of the process itself: raised by the
// processor or the kernel for its own instruction or system call (si_code > 0),
// or sent by the process to itself (abort()).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

static_assert(kReaderGoneSignal == SIGPIPE);

// What each caught signal did before, for a fault.
struct sigaction previousActions[NSIG];

bool IsInterrupt(int signal) {
    return std::find(std::begin(kNoInterrupts), std::end(kNoInterrupts), signal) == std::end(kNoInterrupts);
}

bool IsOwnFault(int signal, const siginfo_t* info) {
    if (std::find(std::begin(kFaultSignals), std::end(kFaultSignals), signal) == std::end(kFaultSignals)) return false;
    return info->si_code > 0 || info->si_pid == ::getpid();
}

void OnSignal(int signal, siginfo_t* info, void*) {
    if (IsOwnFault(signal, info)) {
        // No request to stop: a process that faulted must not go on to
        // rewrite the file. It ends as it would have without this handler:
        // by the default action (a sanitizer's report in its test builds).
        struct sigaction previous = previousActions[signal];
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
        ::sigaction(signal, &previous, nullptr);
        ::raise(signal);  // delivered as the handler returns
        return;
    }
    NoteInterrupt(signal);
}

void ForbidCoreDumps() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

void KeepStandardDescriptors() {
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
        const int null = ::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != descriptor) {
            ::dup2(null, descriptor);
            ::close(null);
        }
    }
}

// The terminal's settings while a prompt has echo off, for the handler of
// SIGCONT: a shell puts its own settings back when it stops a job (Ctrl-Z)
// and gives the terminal back as it is on `fg`, with echo on.
int quietTty = -1;
termios quietSettings{};

void OnContinue(int) {
    const int savedErrno = errno;
    if (quietTty >= 0) ::tcsetattr(quietTty, TCSANOW, &quietSettings);  // async-signal-safe; typed keys stay
    errno = savedErrno;
}

// Echo off on the terminal while it lives, again each time the process is
// continued after a stop, and back as it was on every path.
class TEchoOff {
public:
    explicit TEchoOff(int tty) : FTty(tty), FSaved(), FIsTerminal(::tcgetattr(tty, &FSaved) == 0) {
        if (!FIsTerminal) return;
        termios quiet = FSaved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quietSettings = quiet;
        quietTty = FTty;
        struct sigaction action {};
        action.sa_handler = OnContinue;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        FCatchesContinue = ::sigaction(SIGCONT, &action, &FSavedContinue) == 0;
        ::tcsetattr(FTty, TCSAFLUSH, &quiet);
    }
    ~TEchoOff() {
        if (!FIsTerminal) return;
        if (FCatchesContinue) ::sigaction(SIGCONT, &FSavedContinue, nullptr);
        quietTty = -1;
        ::tcsetattr(FTty, TCSAFLUSH, &FSaved);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    int FTty;
    termios FSaved;
    bool FIsTerminal;
    bool FCatchesContinue = false;
    struct sigaction FSavedContinue {};
};

// Reads one line from the terminal without echo. The prompt is shown once
// echo is off, so that nothing typed after it is discarded by the switch.
SecureString ReadHidden(int tty, const char* prompt) {
    SecureString line;  // wiped as it grows
    char byte = 0;
    int failure = 0;  // errno of a failed read, or -1 for the end of the input
    {
        TEchoOff echoOff(tty);
        (void)!::write(tty, prompt, std::strlen(prompt));
        for (;;) {
            if (!WaitForDescriptor(tty)) break;
            const ssize_t n = ::read(tty, &byte, 1);
            if (n < 0 && errno == EINTR && InterruptSignal() == 0) continue;
            if (n <= 0) {
                failure = n < 0 ? errno : -1;
                break;
            }
            if (byte == '\n') break;
            line += byte;
        }
    }
    SecureZero(&byte, 1);
    (void)!::write(tty, "\n", 1);
    if (InterruptSignal() != 0) throw Exception("the password prompt was interrupted");
    if (failure == -1) throw Exception("no password given: the input ended");
    if (failure != 0) throw EReadError("Cannot read the password from the terminal", std::strerror(failure));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

void PrepareProcess() {
    KeepStandardDescriptors();
    ForbidCoreDumps();
    ::signal(SIGXFSZ, SIG_IGN);
}

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;  // no restart: a read that waits is woken
    // The system refuses the few numbers that its threads keep for themselves.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (!IsInterrupt(signal) || ::sigaction(signal, nullptr, &current) != 0) continue;
        const bool ours = (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnSignal;
        if (!ours) previousActions[signal] = current;  // kept from the first time only
        ::sigaction(signal, &action, nullptr);
    }
}

SecureString PromptPassword(bool confirm) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) throw Exception("no terminal to ask for the password on; give it with --password-file");
    struct Closer {
        int tty;
        ~Closer() { ::close(tty); }
    } closer{tty};
    SecureString password = ReadHidden(tty, "Password: ");
    if (confirm && !(ReadHidden(tty, "Repeat password: ") == password)) throw Exception("the two passwords differ");
    // The terminal's text is UTF-8.
    std::optional<SecureString> bytes = Utf8ToWindows1252(password);
    if (!bytes) throw Exception(OutsideWindows1252Refusal());
    return std::move(*bytes);
}

}  // namespace norvane::cli
