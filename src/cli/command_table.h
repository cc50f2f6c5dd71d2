// norvane-cli's commands as one table: each command's name, help text,
// options, operands and handler. Parsing, --help, dispatch and the shell
// completions are all derived from it, so a command is added in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/value_kinds.h"

namespace norvane::cli {

// Every option of the tool, as typed values: each command reads the ones it
// takes. A value not given is empty.
struct TOptions {
    std::optional<std::string> passwordFile, output, passwordList, keyFile, check;
    std::optional<int> passwordFd;
    bool rawPassword = false, emptyPassword = false, atomic = false, force = false, recursive = false, quiet = false;
    bool findBoundary = false, undo = false;
    std::optional<std::int64_t> keepKeyStream;
    std::optional<std::string> cipher, mode, hash;  // names the registries know
    std::optional<std::int32_t> format;             // a format code
    bool help = false, version = false;
};

// Where an option's value goes in TOptions: a flag, a text, a number (a
// descriptor or a format code, as the option's kind says) or a size.
using TOptionField = std::variant<bool TOptions::*, std::optional<std::string> TOptions::*,
                                  std::optional<std::int32_t> TOptions::*, std::optional<std::int64_t> TOptions::*>;

struct TOptionEntry {
    char shortName = 0;    // 0 for none
    const char* longName;  // without the dashes
    TOptionField field;
    TValueKind value;       // TValueKind::Flag for none
    const char* valueName;  // "PATH", "N" ...
    const char* help;
    bool required = false;
};

// Two options that cannot be given together, named by where their values go.
using TExclusion = std::pair<TOptionField, TOptionField>;

// Stores the option's value (checked with CheckValue first; none for a flag) in `options`.
void StoreOption(TOptions& options, const TOptionEntry& entry, const std::string& value);

struct TOperandEntry {
    const char* name;  // "FILE"
    TValueKind value;
    std::size_t minimum;  // at least this many
    bool many;            // more than one allowed
    const char* help;
};

class TInvocation;
using TCommandHandler = int (*)(const TInvocation&);

struct TCommand {
    const char* name;
    const char* synopsis;     // after "norvane-cli NAME "
    const char* summary;      // one line for the list of commands
    const char* description;  // the command's help, a paragraph
    std::vector<TOptionEntry> options;
    std::vector<TOperandEntry> operands;                         // zero or one
    std::vector<TExclusion> exclusive;
    TCommandHandler handler;
};

// The command's option whose value goes to `field`, or null.
const TOptionEntry* FindOption(const TCommand& command, const TOptionField& field);

// Every command, in the order --help lists them.
const std::vector<TCommand>& Commands();
const TCommand* FindCommand(std::string_view name);

// The options every command takes besides its own, and those of the tool itself.
const std::vector<TOptionEntry>& CommonOptions();
const std::vector<TOptionEntry>& ToolOptions();

// What the exit statuses mean, as --help ends (each system says its own).
extern const char* const kExitStatusText;

// One parsed command line: the command, its options and its operands.
class TInvocation {
public:
    TInvocation(const TCommand& command, TOptions options, std::vector<std::string> operands)
        : FCommand(command), FOptions(std::move(options)), FOperands(std::move(operands)) {}
    const TCommand& Command() const { return FCommand; }
    std::string_view Name() const { return FCommand.name; }
    const TOptions& Options() const { return FOptions; }
    const std::vector<std::string>& Operands() const { return FOperands; }

private:
    const TCommand& FCommand;
    TOptions FOptions;
    std::vector<std::string> FOperands;
};

}  // namespace norvane::cli
