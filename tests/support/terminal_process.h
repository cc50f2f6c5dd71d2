// Running a built program on a terminal of its own (a pseudo-terminal that
// is its controlling terminal), typed at and read as a user would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace norvane::test {

class TerminalProcess {
public:
    explicit TerminalProcess(const std::vector<std::string>& command);
    ~TerminalProcess();
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    // Reads what the program writes until `text` shows up or `timeout` passes;
    // true when it showed up.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Writes bytes as keys typed on the terminal ("\x03" is Ctrl-C).
    void Type(const std::string& keys);
    // The terminal goes away, as when its window is closed.
    void HangUp();
    // Waits for the program to end, reading meanwhile: the exit status, or
    // 128 + the signal that ended it; -1 when it had to be killed after `timeout`.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));
    // Everything read so far.
    const std::string& Output() const { return FOutput; }
    // The held tool (held_process.h) on the terminal: waits until it stops
    // itself, reading meanwhile; waits until a signal, typed say, is pending
    // for it; lets it go on.
    bool WaitUntilStopped();
    bool WaitUntilPending(int signal);
    void Continue();
    // Whether the terminal echoes typed keys now.
    bool Echoes() const;
    // Turns echo on or off, as a shell puts its own settings back when it stops a job.
    void SetEchoes(bool echoes);
    pid_t Pid() const { return FPid; }

private:
    // One read that waits at most `timeout`: the bytes read, 0 for none, -1 at the end.
    int ReadSome(std::chrono::milliseconds timeout);
    // Whether the program ended (waitpid with `options`); its status is kept.
    bool Ended(int options);
    // Reads whatever is left to read.
    void ReadRest();

    pid_t FPid = -1;
    int FMaster = -1, FSlave = -1;
    bool FWaited = false;
    int FStatus = -1;
    std::string FOutput;
};

}  // namespace norvane::test
