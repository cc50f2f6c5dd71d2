// POSIX: sigaction for each signal that would end the process, and
// rt_sigaction through the kernel for those that the C library refuses.
#include "platform/posix/ending_signals.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

namespace norvane::posix {
namespace {

// The signals that are no request to end: those that cannot be caught, those
// whose default action stops, continues or ignores, and SIGXFSZ.
constexpr int kNoEndings[] = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU,
                              SIGCHLD, SIGCONT, SIGURG,  SIGWINCH, SIGXFSZ};

// The signals that also report a fault of the process itself: raised by the
// processor or the kernel for its own instruction or system call (si_code > 0),
// or sent by the process to itself (abort()).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

std::atomic<TSignalNote> noted{nullptr};
static_assert(std::atomic<TSignalNote>::is_always_lock_free);  // read in a signal handler

// What each caught signal did before: for a fault, and to put it back.
struct sigaction previousActions[NSIG];
bool caught[NSIG];

bool EndsTheProcess(int signal) {
    return std::find(std::begin(kNoEndings), std::end(kNoEndings), signal) == std::end(kNoEndings);
}

bool IsOwnFault(int signal, const siginfo_t* info) {
    if (std::find(std::begin(kFaultSignals), std::end(kFaultSignals), signal) == std::end(kFaultSignals)) return false;
    return info->si_code > 0 || info->si_pid == ::getpid();
}

void OnSignal(int signal, siginfo_t* info, void*) {
    if (IsOwnFault(signal, info)) {
        // A process that faulted must not go on to rewrite a file: it ends as
        // it would have without this handler.
        struct sigaction previous = previousActions[signal];
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
        ::sigaction(signal, &previous, nullptr);
        ::raise(signal);  // delivered as the handler returns
        return;
    }
    if (const TSignalNote note = noted.load()) note(signal);
}

#ifdef __linux__
// The kernel's record of a signal's action, as rt_sigaction reads and writes
// it. Its layout is the system's own and is never looked into: a record is
// only copied whole, from a signal whose action the C library set, and
// compared with the one of the default action, which is all zero bytes.
struct TKernelAction {
    alignas(16) unsigned char bytes[128];  // more than any system's record
};
constexpr unsigned long kKernelSignalSetSize = (NSIG - 1) / 8;

bool KernelAction(int signal, const TKernelAction* action, TKernelAction* previous) {
    return ::syscall(SYS_rt_sigaction, signal, action, previous, kKernelSignalSetSize) == 0;
}

bool IsDefault(const TKernelAction& action) {
    return std::all_of(std::begin(action.bytes), std::end(action.bytes), [](unsigned char b) { return b == 0; });
}

bool operator==(const TKernelAction& a, const TKernelAction& b) {
    return std::equal(std::begin(a.bytes), std::end(a.bytes), std::begin(b.bytes));
}

TKernelAction previousKernelActions[NSIG];
TKernelAction kernelActionSet{};
bool caughtByKernel[NSIG];

// The signals that the C library refuses to give a handler, caught with the
// action it set for `model`, while they would end the process by default.
// A library thread's use of them is left alone: glibc sets its own handler
// for 32 (thread cancellation) and 33 (a change of ids in every thread)
// before its first use, which replaces this one, and its timers wait for 32
// in a thread that blocks it. A mask would not do: glibc clears 32 from the
// mask of every thread it starts.
void CatchRefusedSignals(int model) {
    TKernelAction action{};
    if (model == 0 || !KernelAction(model, nullptr, &action)) return;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (!EndsTheProcess(signal) || caughtByKernel[signal] || ::sigaction(signal, nullptr, &current) == 0)
            continue;
        TKernelAction previous{};
        if (!KernelAction(signal, nullptr, &previous) || !IsDefault(previous)) continue;
        if (KernelAction(signal, &action, nullptr)) {
            KernelAction(signal, nullptr, &kernelActionSet);  // as the kernel keeps it
            previousKernelActions[signal] = previous;
            caughtByKernel[signal] = true;
        }
    }
}

void ReleaseRefusedSignals() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!caughtByKernel[signal]) continue;
        caughtByKernel[signal] = false;
        // Left alone once the C library has set its own handler in its place.
        TKernelAction current{};
        if (KernelAction(signal, nullptr, &current) && current == kernelActionSet)
            KernelAction(signal, &previousKernelActions[signal], nullptr);
    }
}
#else
void CatchRefusedSignals(int) {}
void ReleaseRefusedSignals() {}
#endif

}  // namespace

void CatchEndingSignals(TSignalNote note, bool restart) {
    noted.store(note);
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | (restart ? SA_RESTART : 0);
    int model = 0;  // a signal that now has this action, as the C library set it
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (!EndsTheProcess(signal) || ::sigaction(signal, nullptr, &current) != 0) continue;
        const bool ours = (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnSignal;
        // A signal ignored when the program started cannot end it, and the
        // one who started it meant that (nohup ignores hangups): left so.
        if (!ours && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        if (!ours) previousActions[signal] = current;  // kept from the first time only
        if (::sigaction(signal, &action, nullptr) != 0) continue;
        caught[signal] = true;
        if (model == 0) model = signal;
    }
    CatchRefusedSignals(model);
}

void ReleaseEndingSignals() {
    ReleaseRefusedSignals();
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!caught[signal]) continue;
        ::sigaction(signal, &previousActions[signal], nullptr);
        caught[signal] = false;
    }
    noted.store(nullptr);
}

void ForbidCoreDumps() {
#ifdef __linux__
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

void IgnoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace norvane::posix
