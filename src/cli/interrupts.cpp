// The interrupt that a file command sees, on every system: the first one to
// arrive is kept, from a signal handler or a console event as much as from
// a write whose reader went away.
#include <atomic>

#include "cli/terminal.h"

namespace norvane::cli {
namespace {

std::atomic<int> interruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);  // safe in a signal handler

}  // namespace

void NoteInterrupt(int signal) {
    int none = 0;
    interruptSignal.compare_exchange_strong(none, signal);
}

int InterruptSignal() {
    return interruptSignal.load();
}

void NoteReaderGone() {
    NoteInterrupt(kReaderGoneSignal);
}

bool ReaderWentAway() {
    return InterruptSignal() == kReaderGoneSignal;
}

}  // namespace norvane::cli
