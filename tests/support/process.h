// Running a built program as a separate process, as its users do.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace norvane::test {

// Every signal that the process that started the tests ignored (a build
// machine's runner may ignore some, and an ignored signal is inherited) is
// given its default action, so that the tests and the programs they start
// see the signals as a user's shell gives them. Called first by the test
// programs' entries. Nothing to do on Windows.
void StartFromDefaultSignals();

// For its lifetime, the programs' state folder (where journals and their
// pointers go) is a new one of the test run's own, never the user's: the
// tests neither see the journals of the user's own commands nor leave
// theirs to the user, and test programs run side by side never see each
// other's. XDG_STATE_HOME on POSIX, LOCALAPPDATA on Windows.
class OwnStateFolder {
public:
    OwnStateFolder();
    ~OwnStateFolder();
    OwnStateFolder(const OwnStateFolder&) = delete;
    OwnStateFolder& operator=(const OwnStateFolder&) = delete;

private:
    std::string FFolder;
};

struct ProcessResult {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// Runs the program (a path, or a name looked up in PATH) with the arguments,
// feeding `input` on standard input. Its standard output is read up to
// `outputLimit` bytes and then closed, as `head -c` does.
ProcessResult RunProcess(const std::vector<std::string>& command, const std::string& input = "",
                         std::size_t outputLimit = SIZE_MAX);

// A program left running with its output discarded, or its standard error
// written to the file `errorFile`. Its standard input is empty, or with
// `openInput` a pipe that stays open, as a person who has not typed yet, until
// CloseInput.
class RunningProcess {
public:
    explicit RunningProcess(const std::vector<std::string>& command, const std::string& errorFile = "",
                            bool openInput = false);
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    void WriteInput(const std::string& bytes);
    void CloseInput();
    // POSIX: sends the signal. Windows: SIGINT and SIGBREAK are Ctrl-C and
    // Ctrl-Break pressed on the process's own console; any other ends it.
    // False when the system could not deliver it.
    bool Signal(int signal);
    int Wait();  // as ProcessResult::status
#ifndef _WIN32
    int Id() const { return static_cast<int>(FId); }  // for what /proc tells of it
    // After Wait: whether a signal ended it, rather than an exit with 128 + the signal.
    bool EndedBySignal() const { return FEndedBySignal; }
    // The size of the largest new file that the process has open in `folder`
    // and that has no name yet (or a hidden ".norvane-" one); -1 when none.
    std::int64_t NewFileSize(const std::string& folder) const;
    // Waits until it runs `program` (which a launcher, env say, may execute
    // in its place) and has a handler for `signal` (/proc: the process's name and SigCgt); false
    // when it ended first or `deadline` passed (a hang guard).
    bool WaitUntilCatching(const std::string& program, int signal,
                           std::chrono::steady_clock::time_point deadline) const;
#endif

private:
    std::intptr_t FId;         // POSIX: the process id; Windows: its handle
    std::intptr_t FInput = -1;  // our end of its open standard input (POSIX: a descriptor; Windows: a handle)
#ifdef _WIN32
    std::uint32_t FGroup = 0;  // its process id, for its console
#endif
    bool FWaited = false;
    int FStatus = -1;
    bool FEndedBySignal = false;
};

}  // namespace norvane::test
