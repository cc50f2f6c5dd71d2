// Running a built program as a separate process, as its users do.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace norvane::test {

struct ProcessResult {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// Runs the program with the arguments, feeding `input` on standard input.
ProcessResult RunProcess(const std::vector<std::string>& command, const std::string& input = "");

// A program left running with no standard input and its output discarded.
class RunningProcess {
public:
    explicit RunningProcess(const std::vector<std::string>& command);
    ~RunningProcess();
    void Signal(int signal);
    int Wait();  // as ProcessResult::status

private:
    pid_t FPid;
    bool FWaited = false;
    int FStatus = -1;
};

}  // namespace norvane::test
