// Runs of norvane-cli-held (support/posix/held_cli.cpp), which stops itself
// at given bytes: the test steps in while the run stands still, then lets it
// go on, so that no test races the tool or depends on its speed. POSIX.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace norvane::test {

// How long a test waits for something that must come before it calls it a
// hang: never a bound on how fast the work is.
inline constexpr std::chrono::seconds kHangGuard{120};

// The environment entry that makes the held tool stop after the write that
// brings the bytes it wrote to regular files to each of `bytes`.
std::string StopAt(const std::vector<std::uint64_t>& bytes);
// The environment entry that makes it commit `fault` (see held_cli.cpp) at its first stop instead.
std::string FaultAt(const std::string& fault);
// The environment entry that makes it stop before each rename, as a new
// file is about to be put in place: written, flushed, and (where it was
// unnamed) linked to a name of its own.
std::string StopBeforeRename();
// The entry that holds its flushes of regular files: "stop" stops it before
// the first one, "hold" keeps every one waiting until the process is killed.
std::string AtFlush(const std::string& hold);

// Waits until the process has stopped itself; `meanwhile` runs between looks
// (to read its terminal, say). False when it ended instead, or after the hang guard.
bool WaitUntilStopped(pid_t pid, const std::function<void()>& meanwhile = {});
// Waits until `signal` has reached the stopped process: pending, or the
// process runs again because the system sent it and then continued it (as a
// hangup of its terminal does). False after the hang guard.
bool WaitUntilPending(pid_t pid, int signal);
// Lets a stopped process go on.
void Continue(pid_t pid);

// norvane-cli-held with `arguments`, the entries of `environment` added to
// the test's own; standard input from /dev/null, standard output discarded,
// standard error into the file `errorLog`. A `prefix` runs it through other
// programs that end by executing it in the same process ("setpriv ...");
// the held tool's path follows the prefix's words. Killed when it goes, if
// still running.
class HeldRun {
public:
    HeldRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& errorLog, const std::vector<std::string>& prefix = {});
    ~HeldRun();
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    bool WaitUntilStopped() { return test::WaitUntilStopped(FPid); }
    void Signal(int signal);
    void Continue() { test::Continue(FPid); }
    // The exit status, or 128 + the signal that ended it.
    int Wait();
    pid_t Pid() const { return FPid; }

private:
    std::string FThreadFile;  // where the tool writes which of its threads stopped
    pid_t FPid = -1;
    bool FWaited = false;
    int FStatus = -1;
};

}  // namespace norvane::test
