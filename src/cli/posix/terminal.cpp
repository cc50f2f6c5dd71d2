// POSIX: signals, core dumps, the standard descriptors and the password
// prompt on /dev/tty with echo off.
#include "cli/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/system.h"
#include "norvane/core/windows1252.h"
#include "norvane/platform/exceptions.h"
#include "platform/posix/ending_signals.h"

namespace norvane::cli {
namespace {

static_assert(kReaderGoneSignal == SIGPIPE);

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
// The prompt being answered, shown again after a stop.
const char* quietPrompt = "";
std::size_t quietPromptLength = 0;
volatile std::sig_atomic_t continued = 0;

// Ctrl-Z discards the part of the line typed so far (the terminal flushes its
// input on the stop character), a stop sent from elsewhere does not: so that
// both go on alike, and the user sees that the line starts again, what is
// left of it is discarded and the prompt is shown anew. Async-signal-safe.
void OnContinue(int) {
    const int savedErrno = errno;
    if (quietTty >= 0) {
        ::tcsetattr(quietTty, TCSAFLUSH, &quietSettings);
        (void)!::write(quietTty, "\n", 1);
        (void)!::write(quietTty, quietPrompt, quietPromptLength);
        continued = 1;
    }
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
    quietPrompt = prompt;
    quietPromptLength = std::strlen(prompt);
    continued = 0;
    {
        TEchoOff echoOff(tty);
        (void)!::write(tty, prompt, quietPromptLength);
        for (;;) {
            if (!WaitForDescriptor(tty)) break;
            if (continued) {  // the line starts again after a stop
                continued = 0;
                line.clear();
            }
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
    posix::ForbidCoreDumps();
    posix::IgnoreFileSizeSignal();
}

void CatchInterrupts() {
    posix::CatchEndingSignals(NoteInterrupt, false);  // no restart: a read that waits is woken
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
