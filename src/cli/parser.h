// The command line read against the table of commands, and the help derived
// from the same table.
// The words are read by TOptionReader (option_reader.h, which says why it
// is not getopt_long).
#pragma once

#include <string>
#include <vector>

#include "cli/command_table.h"

namespace norvane::cli {

struct TParsedLine {
    enum class TKind { Run, Help, Version } kind = TKind::Run;
    const TCommand* command = nullptr;  // for Help: null for the tool's own help
    TOptionValues options;              // for Run: the values of command->options
    std::vector<std::string> operands;
};

// Parses and checks the whole command line before anything is done; a line
// that does not fit raises UsageError.
TParsedLine ParseCommandLine(int argc, char** argv);

// The help of a command, or of the tool for null.
std::string HelpText(const TCommand* command);
// "Usage: ..." and where to find more, for a usage error.
std::string UsageHint(const TCommand* command);

}  // namespace norvane::cli
