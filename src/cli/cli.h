// norvane-cli: the commands, their arguments and their exit statuses.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/secure_memory.h"

namespace norvane::cli {

enum ExitStatus { kSuccess = 0, kFailure = 1, kUsageError = 2 };

// A command line that does not fit the interface: the usage text follows it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line split into its command, options and operands.
struct Arguments {
    std::string command;
    std::map<std::string, std::string> options;  // "--x" -> value ("" for a flag)
    std::vector<std::string> operands;
    bool Has(const std::string& option) const { return options.count(option) != 0; }
    std::string Get(const std::string& option, const std::string& fallback = "") const;
};

// Splits argv; raises UsageError for an unknown command or option or a missing value.
Arguments ParseArguments(int argc, char** argv);

extern const char* const kUsageText;

// The whole tool for one command line; gives the exit status.
int RunCli(int argc, char** argv);

int RunFileCommand(const Arguments& arguments);  // encrypt, decrypt
int RunDigest(const Arguments& arguments);
int RunCipherText(const Arguments& arguments);  // encipher, decipher
int RunList();
int RunSelftest();

// Reports a failure as "norvane-cli: message" on standard error.
void Complain(const std::string& message);
// The whole of standard input, at most kMaxTextInput bytes.
inline constexpr std::size_t kMaxTextInput = 256 << 20;
SecureString ReadStandardInput();

}  // namespace norvane::cli
