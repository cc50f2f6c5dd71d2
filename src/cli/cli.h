// norvane-cli: the entry, its exit statuses and how it reports.
#pragma once

#include <stdexcept>
#include <string>

namespace norvane::cli {

struct TCommand;

// kPartlyEncrypted: check found a file left partly encrypted by a command stopped part-way.
enum ExitStatus { kSuccess = 0, kFailure = 1, kUsageError = 2, kPartlyEncrypted = 3 };

// A command line that does not fit the interface; nothing was done. The
// usage of `command` (of the tool when null) follows the message.
class UsageError : public std::runtime_error {
public:
    UsageError(const std::string& message, const TCommand* command)
        : std::runtime_error(message), FCommand(command) {}
    const TCommand* Command() const { return FCommand; }

private:
    const TCommand* FCommand;
};

// The whole tool for one command line; gives the exit status. Every failure
// ends here as a status, never as an exception.
int RunCli(int argc, char** argv);

// Reports a failure as "norvane-cli: message" on standard error.
void Complain(const std::string& message);
// Reports something the user should know as "norvane-cli: warning: message".
void Warn(const std::string& message);

}  // namespace norvane::cli
