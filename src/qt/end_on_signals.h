// The desktop program ends in order when the system asks it to (SIGTERM at
// logout or shutdown, SIGHUP, SIGINT; on POSIX every signal whose default
// action ends the process and that it can catch, as for norvane-cli, a fault
// of its own aside, which ends it at once): the signal only wakes the event loop,
// which then hands the request to the application (EndRequested): open boxes
// close, a running file command is cancelled and its file put back, and the
// program ends without waiting for anyone, with the status 128 + the signal's
// number, as norvane-cli does. The Qt program is built on POSIX systems only
// (Windows has its own front end): posix/.
#pragma once

#include <memory>

namespace norvane {

class TNorvaneApplication;

// The set-up before anything else runs: no core dump may show the keys the
// program holds (POSIX: not dumpable, a core size limit of 0), and a write
// beyond the file size limit fails as an error, restoring the file, instead
// of SIGXFSZ ending the program.
void ProtectProcess();

// Catches the signals for `application` while it lives; the signals' former
// handling comes back when it goes. One at a time.
class TEndOnSignals {
public:
    explicit TEndOnSignals(TNorvaneApplication& application);
    ~TEndOnSignals();
    TEndOnSignals(const TEndOnSignals&) = delete;
    TEndOnSignals& operator=(const TEndOnSignals&) = delete;

    // The number of the first signal that asked the program to end, or 0.
    int Signal() const;

private:
    struct TCatch;
    std::unique_ptr<TCatch> FCatch;
};

}  // namespace norvane
