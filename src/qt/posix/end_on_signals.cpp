// POSIX: a pipe written by the signal handler and watched by a QSocketNotifier.
#include "qt/end_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "norvane/app/desktop/application.h"

namespace norvane {
namespace {

// Turns a signal into an orderly end of the program. The handler only writes the signal's number
// to the pipe; the notifier then reads it in the event loop, where EndRequested can run as
// ordinary code. The pipe must exist before the handlers are installed, and the former actions
// return on destruction.
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int wakePipe[2] = {-1, -1};

void OnSignal(int signal) {
    const auto number = static_cast<unsigned char>(signal);
    (void)!::write(wakePipe[1], &number, 1);  // async-signal-safe; a full pipe wakes the loop all the same
}

}  // namespace

struct TEndOnSignals::TCatch {
    QSocketNotifier notifier{wakePipe[0], QSocketNotifier::Read};
    struct sigaction saved[3]{};
    int signal = 0;
};

TEndOnSignals::TEndOnSignals(TNorvaneApplication& application) {
    // The pipe outlives the object and is reused by a later one. Without it FCatch stays null and
    // the signals keep their former actions.
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    FCatch = std::make_unique<TCatch>();
    TCatch* caught = FCatch.get();
    QObject::connect(&caught->notifier, &QSocketNotifier::activated, &caught->notifier, [&application, caught] {
        unsigned char drained[64];
        ssize_t n = 0;
        // Non-blocking reads end the loop once the pipe is empty. The first number stays: SIGTERM
        // (15), then SIGINT (2), gives 15.
        while ((n = ::read(wakePipe[0], drained, sizeof drained)) > 0)
            if (caught->signal == 0) caught->signal = drained[0];
        application.RunHandler([&] { application.EndRequested(); });
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &FCatch->saved[i]);
}

TEndOnSignals::~TEndOnSignals() {
    if (!FCatch) return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &FCatch->saved[i], nullptr);
}

int TEndOnSignals::Signal() const {
    return FCatch ? FCatch->signal : 0;
}

}  // namespace norvane
