// What norvane-cli needs of the process and the terminal: signals that
// interrupt a file command, core dumps kept off, the password prompt, and a
// progress line.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/file_command.h"
#include "platform/secure_memory.h"

namespace norvane::cli {

// SIGINT and SIGTERM only set a flag, which the file commands read.
void CatchInterrupts();
// The signal that arrived, or 0.
int InterruptSignal();

// No core dump may show the keys this process holds.
void ForbidCoreDumps();

// Asks for the password on the terminal without echo (twice when `confirm`);
// none when there is no terminal, the answers differ or the prompt was interrupted.
std::optional<SecureString> PromptPassword(bool confirm, std::string& problem);

// Progress of one file on standard error when it is a terminal, for runs
// longer than half a second; answers false once an interrupt arrived.
class ProgressLine : public TFileCommandObserver {
public:
    ProgressLine(std::string name, bool show);
    ~ProgressLine() override;
    bool Progress(std::int64_t done, std::int64_t total) override;

private:
    std::string FName;
    bool FShow;
    bool FDrawn = false;
    std::chrono::steady_clock::time_point FStart, FLastDrawn;
};

}  // namespace norvane::cli
