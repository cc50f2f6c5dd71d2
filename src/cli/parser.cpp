// CLI11 set up from the table of commands: subcommands, short and long
// options, --opt=value, exclusions and value checks; every parse error is a
// usage error. Words after the first "--" are operands, whatever they look like.
#include "cli/parser.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>

#include "cli/cli.h"
#include "cli/system.h"
#include "norvane/version.h"

namespace norvane::cli {
namespace {

std::string CliNames(const TOptionEntry& option) {
    std::string names = option.shortName ? std::string("-") + option.shortName + "," : std::string();
    return names + "--" + option.longName;
}

// A word that CLI11 takes for an option (or the "--" mark): a dash followed by something.
bool LooksLikeOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

// The first word that looks like an option of the command but is none; CLI11
// reports it among every word it did not expect.
std::optional<std::string> UnknownOption(const TCommand& command, const std::vector<std::string>& words) {
    auto known = [&](const std::string& word) {
        for (const auto* options : {&command.options, &CommonOptions()})
            for (const TOptionEntry& option : *options) {
                const std::string longName = std::string("--") + option.longName;
                if (word == longName || word.rfind(longName + "=", 0) == 0) return true;
                if (word.size() >= 2 && word[1] == option.shortName) return true;
            }
        return false;
    };
    for (const std::string& word : words)
        if (LooksLikeOption(word) && !known(word)) return word;
    return std::nullopt;
}

// The subcommand's options, by long name.
// `operandValues` holds the operands' words while CLI11 parses.
std::map<std::string, CLI::Option*> AddCommand(CLI::App& app, const TCommand& command,
                                               std::vector<std::string>& operandValues) {
    CLI::App* sub = app.add_subcommand(command.name, command.summary);
    std::map<std::string, CLI::Option*> options;
    for (const TOptionEntry& entry : command.options) {
        CLI::Option* option = nullptr;
        if (entry.value == TValueKind::Flag) {
            // A flag takes no value: "--atomic=no" is an error, not a way to switch it off.
            option = sub->add_flag(CliNames(entry), entry.help)->disable_flag_override();
        } else {
            const TValueKind kind = entry.value;
            option = sub->add_option(CliNames(entry), entry.help)
                         ->type_name(entry.valueName)
                         ->check(CLI::Validator([kind](std::string& value) { return CheckValue(kind, value); }, ""));
        }
        if (entry.required) option->required();
        options[entry.longName] = option;
    }
    for (const TOperandEntry& operand : command.operands)
        options[operand.name] = sub->add_option(operand.name, operandValues, operand.help);
    for (const auto& [first, second] : command.exclusive)
        options.at(first)->excludes(options.at(second));
    return options;
}

// The operands, checked against the operands the command takes.
void CheckOperands(const TCommand& command, const std::vector<std::string>& operands) {
    if (command.operands.empty()) {
        if (!operands.empty()) throw UsageError("unexpected argument '" + operands.front() + "'", &command);
        return;
    }
    const TOperandEntry& operand = command.operands.front();
    if (operands.size() < operand.minimum) throw UsageError(std::string("no ") + operand.name + " given", &command);
    if (!operand.many && operands.size() > 1) throw UsageError("unexpected argument '" + operands[1] + "'", &command);
}

}  // namespace

TParsedLine ParseCommandLine(int argc, char** argv) {
    std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    // The system's own ways of asking for help ("-?", "/?" on Windows) are --help.
    for (std::string& word : words) {
        if (word == "--") break;
        if (IsSystemHelpWord(word)) word = "--help";
    }
    // CLI11 drops operands after "--" once the list already holds some, so the
    // words after the mark are taken apart here; CLI11 never takes "--" for a value.
    std::vector<std::string> afterMark;
    if (const auto mark = std::find(words.begin(), words.end(), "--"); mark != words.end()) {
        afterMark.assign(mark + 1, words.end());
        words.erase(mark, words.end());
    }
    // The command is the first word that is not an option; the tool's own options take no value.
    const auto commandWord =
        std::find_if(words.begin(), words.end(), [](const std::string& w) { return !LooksLikeOption(w); });
    const TCommand* command = commandWord == words.end() ? nullptr : FindCommand(*commandWord);
    if (commandWord != words.end() && !command) throw UsageError("unknown command '" + *commandWord + "'", nullptr);

    CLI::App app("", "norvane-cli");
    app.set_help_flag("-h,--help");
    app.set_version_flag("-V,--version", std::string("norvane-cli ") + NORVANE_VERSION);
    app.require_subcommand(1);
    // Options begin with "-" on every system: on Windows "/name" is a file
    // named from the root of the drive, never an option.
    app.allow_windows_style_options(false);
    std::map<std::string, CLI::Option*> options;
    std::vector<std::string> operandValues;
    for (const TCommand& each : Commands()) {
        auto added = AddCommand(app, each, operandValues);
        if (&each == command) options = std::move(added);
    }
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return {TParsedLine::TKind::Help, command, std::nullopt};
    } catch (const CLI::CallForAllHelp&) {
        return {TParsedLine::TKind::Help, command, std::nullopt};
    } catch (const CLI::CallForVersion&) {
        return {TParsedLine::TKind::Version, nullptr, std::nullopt};
    } catch (const CLI::ParseError& e) {
        if (!command && dynamic_cast<const CLI::RequiredError*>(&e) != nullptr)
            throw UsageError("no command given", nullptr);
        if (const auto unknown = command ? UnknownOption(*command, words) : std::nullopt)
            throw UsageError("unknown option '" + *unknown + "'", command);
        throw UsageError(e.what(), command);
    }

    TInvocation invocation(*command);
    for (const TOptionEntry& entry : command->options) {
        const CLI::Option* option = options.at(entry.longName);
        if (option->count() == 0) continue;
        if (entry.value == TValueKind::Flag)
            invocation.SetFlag(entry.longName);
        else
            invocation.SetValue(entry.longName, option->results().back());
    }
    for (const std::string& word : operandValues)
        invocation.AddOperand(word);
    for (const std::string& word : afterMark)
        invocation.AddOperand(word);
    CheckOperands(*command, invocation.Operands());
    return {TParsedLine::TKind::Run, command, std::move(invocation)};
}

}  // namespace norvane::cli
