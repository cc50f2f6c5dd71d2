// Windows: nothing to catch. The system ends a desktop program at log-off or
// shut-down by closing its windows, and closing the main window already
// cancels a running file command and puts its file back first. No core dump
// to turn off either.
#include "qt/end_on_signals.h"

namespace norvane {

struct TEndOnSignals::TCatch {};

TEndOnSignals::TEndOnSignals(TNorvaneApplication&) {}

TEndOnSignals::~TEndOnSignals() = default;

int TEndOnSignals::Signal() const {
    return 0;
}

void ProtectProcess() {}

}  // namespace norvane
