// norvane-cli's commands as one table: each command's name, help text,
// options, operands and handler. Parsing, --help, dispatch and the shell
// completions are all derived from it, so a command is added in one place.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_options.h"
#include "cli/option_reader.h"
#include "cli/value_kinds.h"

namespace norvane::cli {

struct TOperandEntry {
    const char* name;  // "FILE"
    TValueKind value;
    std::size_t minimum;  // at least this many
    bool many;            // more than one allowed
    const char* help;
};

template <class TOptions>
class TInvocation;

// A command: what --help and the completions say of it, its options as the
// reader sees them, and its handler, which takes the options typed as its
// own struct TOptions (command_options.h).
struct TCommand {
    template <class TOptions>
    TCommand(const char* commandName, const char* commandSynopsis, const char* commandSummary,
             const char* commandDescription, const TOptionList<TOptions>& optionList,
             std::vector<TOperandEntry> operandList, int (*handler)(const TInvocation<TOptions>&))
        : name(commandName),
          synopsis(commandSynopsis),
          summary(commandSummary),
          description(commandDescription),
          options(optionList.Entries()),
          exclusive(optionList.Exclusive()),
          operands(std::move(operandList)),
          FRun([optionList, handler](const TCommand& command, const TOptionValues& values,
                                     std::vector<std::string> words) {
              return handler(TInvocation<TOptions>(command, optionList.Stored(values), std::move(words)));
          }) {}

    const char* name;
    const char* synopsis;     // after "norvane-cli NAME "
    const char* summary;      // one line for the list of commands
    const char* description;  // the command's help, a paragraph
    std::vector<TOptionEntry> options;
    std::vector<TExclusivePair> exclusive;  // places in `options`
    std::vector<TOperandEntry> operands;    // zero or one

    // The handler, with the values read for `options` and the operands.
    int Run(const TOptionValues& values, std::vector<std::string> words) const {
        return FRun(*this, values, std::move(words));
    }

private:
    std::function<int(const TCommand&, const TOptionValues&, std::vector<std::string>)> FRun;
};

// Every command, in the order --help lists them.
const std::vector<TCommand>& Commands();
const TCommand* FindCommand(std::string_view name);

// The options every command takes besides its own, and those of the tool itself.
const TOptionList<TCommonOptions>& CommonOptions();
const TOptionList<TToolOptions>& ToolOptions();

// What the exit statuses mean, as --help ends (each system says its own).
extern const char* const kExitStatusText;

// One parsed command line: the command, its options and its operands.
template <class TOptions>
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
