// POSIX: a pipe written by the signal handler and watched by a
// QSocketNotifier; the signals are those of the platform layer, as for
// norvane-cli.
#include "qt/end_on_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

#include "app/desktop/application.h"
#include "platform/posix/ending_signals.h"

namespace norvane {
namespace {

int wakePipe[2] = {-1, -1};

void OnSignal(int signal) {
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    (void)!::write(wakePipe[1], &number, 1);  // async-signal-safe; a full pipe wakes the loop all the same
    errno = savedErrno;
}

}  // namespace

struct TEndOnSignals::TCatch {
    QSocketNotifier notifier{wakePipe[0], QSocketNotifier::Read};
    int signal = 0;
};

TEndOnSignals::TEndOnSignals(TNorvaneApplication& application) {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    FCatch = std::make_unique<TCatch>();
    TCatch* caught = FCatch.get();
    QObject::connect(&caught->notifier, &QSocketNotifier::activated, &caught->notifier, [&application, caught] {
        unsigned char drained[64];
        ssize_t n = 0;
        while ((n = ::read(wakePipe[0], drained, sizeof drained)) > 0)
            if (caught->signal == 0) caught->signal = drained[0];
        application.RunHandler([&] { application.EndRequested(); });
    });
    posix::CatchEndingSignals(OnSignal, true);
}

TEndOnSignals::~TEndOnSignals() {
    if (FCatch) posix::ReleaseEndingSignals();
}

void ProtectProcess() {
    posix::ForbidCoreDumps();
    posix::IgnoreFileSizeSignal();
}

int TEndOnSignals::Signal() const {
    return FCatch ? FCatch->signal : 0;
}

}  // namespace norvane
