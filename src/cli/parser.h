// The command line read against the table of commands, and the help derived
// from the same table.
//
// The reader is its own, not getopt_long (which glibc and MinGW both have):
// getopt_long takes any unambiguous prefix of a long option (--pass for
// --password-file), which no flag can turn off, so that a script's typo or
// an option added later changes what an old command line means; it also
// reorders the words, keeps its state in globals and words its errors
// itself. Here a long option is matched whole, "--" ends the options, a value
// may follow "=" or come as the next word, and short flags may be grouped.
#pragma once

#include <optional>
#include <string>

#include "cli/command_table.h"

namespace norvane::cli {

struct TParsedLine {
    enum class TKind { Run, Help, Version } kind = TKind::Run;
    const TCommand* command = nullptr;  // for Help: null for the tool's own help
    std::optional<TInvocation> invocation;
};

// Parses and checks the whole command line before anything is done; a line
// that does not fit raises UsageError.
TParsedLine ParseCommandLine(int argc, char** argv);

// The help of a command, or of the tool for null.
std::string HelpText(const TCommand* command);
// "Usage: ..." and where to find more, for a usage error.
std::string UsageHint(const TCommand* command);

}  // namespace norvane::cli
