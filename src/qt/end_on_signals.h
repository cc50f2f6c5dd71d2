// The desktop program ends in order when the system asks it to (SIGTERM at
// logout or shutdown, SIGHUP, SIGINT): the signal only wakes the event loop,
// which then ends the program as closing its window would, a running file
// command first cancelled and its file put back. One implementation per
// system (posix/, windows/).
#pragma once

#include <memory>

namespace norvane {

class TNorvaneApplication;

// Catches the signals for `application` while it lives; the signals' former
// handling comes back when it goes. One at a time.
class TEndOnSignals {
public:
    explicit TEndOnSignals(TNorvaneApplication& application);
    ~TEndOnSignals();
    TEndOnSignals(const TEndOnSignals&) = delete;
    TEndOnSignals& operator=(const TEndOnSignals&) = delete;

private:
    struct TCatch;
    std::unique_ptr<TCatch> FCatch;
};

}  // namespace norvane
