// norvane-cli's commands as one table: each command's name, help text,
// options, operands and handler. Parsing, --help, dispatch and the shell
// completions are all derived from it, so a command is added in one place.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/value_kinds.h"

namespace norvane::cli {

struct TOptionEntry {
    char shortName;         // 0 for none
    const char* longName;   // without the dashes
    TValueKind value;       // TValueKind::Flag for none
    const char* valueName;  // "PATH", "N" ...
    const char* help;
    bool required = false;
};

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
    std::vector<std::pair<const char*, const char*>> exclusive;  // long names that exclude each other
    TCommandHandler handler;
};

// Every command, in the order --help lists them.
const std::vector<TCommand>& Commands();
const TCommand* FindCommand(std::string_view name);

// The options every command takes besides its own, and those of the tool itself.
const std::vector<TOptionEntry>& CommonOptions();
const std::vector<TOptionEntry>& ToolOptions();

// What the exit statuses mean, as --help ends (each system says its own).
extern const char* const kExitStatusText;

// One parsed command line: the command, the options given and the operands.
class TInvocation {
public:
    explicit TInvocation(const TCommand& command) : FCommand(command) {}
    const TCommand& Command() const { return FCommand; }
    std::string_view Name() const { return FCommand.name; }
    bool Has(std::string_view longName) const { return FGiven.count(longName) != 0; }
    // The option's value, or `fallback` when it was not given.
    std::string Value(std::string_view longName, const std::string& fallback = "") const;
    const std::vector<std::string>& Operands() const { return FOperands; }

    void SetFlag(const std::string& longName) { FGiven.insert(longName); }
    void SetValue(const std::string& longName, const std::string& value);
    void AddOperand(const std::string& operand) { FOperands.push_back(operand); }

private:
    const TCommand& FCommand;
    std::set<std::string, std::less<>> FGiven;
    std::map<std::string, std::string, std::less<>> FValues;
    std::vector<std::string> FOperands;
};

}  // namespace norvane::cli
