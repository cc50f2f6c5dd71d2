// The command line read against the table of commands, as getopt reads one:
// short options alone or in clusters ("-qf"), a value attached ("-pFILE",
// "--password-file=FILE") or in the next word whatever it looks like
// ("--password-fd -1"), and words after the first "--" taken as operands.
// Every mistake is a usage error in the tool's own words, found here before
// CLI11 sees the line; CLI11 then takes the options in one form
// ("--name", "--name=value") and answers --help and --version.
#include "cli/parser.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <set>

#include "cli/cli.h"
#include "cli/system.h"
#include "norvane/core/quoted_name.h"
#include "norvane/version.h"

namespace norvane::cli {
namespace {

std::string CliNames(const TOptionEntry& option) {
    std::string names = option.shortName ? std::string("-") + option.shortName + "," : std::string();
    return names + "--" + option.longName;
}

// A word that names options (or the "--" mark): a dash followed by something.
bool LooksLikeOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

// A word of the command line in a message: between single quotes, or quoted
// as the shell would read it when a character of it does not print.
std::string Quoted(const std::string& word) {
    const std::string quoted = QuotedName(word);
    return quoted == word ? "'" + word + "'" : quoted;
}

// The options a word may name: the command's and the common ones, or the
// tool's own before the command.
class TOptionSet {
public:
    explicit TOptionSet(const TCommand* command) {
        if (!command) {
            FLists.push_back(&ToolOptions());
            return;
        }
        FLists.push_back(&command->options);
        FLists.push_back(&CommonOptions());
    }
    const TOptionEntry* Long(const std::string& name) const {
        for (const auto* list : FLists)
            for (const TOptionEntry& option : *list)
                if (name == option.longName) return &option;
        return nullptr;
    }
    const TOptionEntry* Short(char letter) const {
        for (const auto* list : FLists)
            for (const TOptionEntry& option : *list)
                if (option.shortName != 0 && letter == option.shortName) return &option;
        return nullptr;
    }

private:
    std::vector<const std::vector<TOptionEntry>*> FLists;
};

// The options and operands of one part of the line (the tool's options
// before the command, or the command's after it), checked one by one.
class TWordReader {
public:
    TWordReader(const TCommand* command, std::vector<std::string>& options, std::vector<std::string>& operands)
        : FCommand(command), FOptions(command), FOut(options), FOperands(operands) {}

    // Takes the words [at, end); a value may take the word after its option.
    void Read(const std::vector<std::string>& words, std::size_t at, std::size_t end) {
        while (at < end) {
            const std::string& word = words[at++];
            if (!LooksLikeOption(word)) {
                if (!FCommand) throw UsageError("unexpected argument " + Quoted(word), nullptr);
                FOperands.push_back(word);
            } else if (word[1] == '-') {
                Long(word, words, at, end);
            } else {
                Cluster(word, words, at, end);
            }
        }
    }

    // The options the command needs and those that exclude each other.
    void CheckTogether() const {
        if (!FCommand) return;
        for (const TOptionEntry& option : FCommand->options)
            if (option.required && !FGiven.count(option.longName))
                throw UsageError(Dashed(option) + " " + option.valueName + " is required", FCommand);
        for (const auto& [first, second] : FCommand->exclusive)
            if (FGiven.count(first) && FGiven.count(second))
                throw UsageError(std::string("--") + first + " and --" + second + " cannot be given together",
                                 FCommand);
    }

private:
    static std::string Dashed(const TOptionEntry& option) { return std::string("--") + option.longName; }

    void Long(const std::string& word, const std::vector<std::string>& words, std::size_t& at, std::size_t end) {
        const std::size_t equals = word.find('=');
        const TOptionEntry* option = FOptions.Long(word.substr(2, equals == std::string::npos ? equals : equals - 2));
        if (!option) throw UsageError("unknown option " + Quoted(word), FCommand);
        if (option->value == TValueKind::Flag) {
            if (equals != std::string::npos) throw UsageError(Dashed(*option) + " takes no value", FCommand);
            Flag(*option);
            return;
        }
        if (equals != std::string::npos)
            Value(*option, word.substr(equals + 1));
        else
            Value(*option, NextWord(*option, words, at, end));
    }

    // "-qf", "-pFILE", "-p FILE": letters are flags until one takes a value,
    // which is the rest of the word or else the next word.
    void Cluster(const std::string& word, const std::vector<std::string>& words, std::size_t& at, std::size_t end) {
        for (std::size_t i = 1; i < word.size(); ++i) {
            const TOptionEntry* option = FOptions.Short(word[i]);
            if (!option) throw UsageError("unknown option " + Quoted(std::string("-") + word[i]), FCommand);
            if (option->value == TValueKind::Flag) {
                Flag(*option);
                continue;
            }
            Value(*option, i + 1 < word.size() ? word.substr(i + 1) : NextWord(*option, words, at, end));
            return;
        }
    }

    std::string NextWord(const TOptionEntry& option, const std::vector<std::string>& words, std::size_t& at,
                         std::size_t end) const {
        if (at == end) throw UsageError(Dashed(option) + " needs a value (" + option.valueName + ")", FCommand);
        return words[at++];
    }

    void Flag(const TOptionEntry& option) {
        FGiven.insert(option.longName);
        FOut.push_back(Dashed(option));
    }

    void Value(const TOptionEntry& option, const std::string& value) {
        if (!FGiven.insert(option.longName).second)
            throw UsageError(Dashed(option) + " is given more than once", FCommand);
        if (const std::string wrong = CheckValue(option.value, value); !wrong.empty())
            throw UsageError(Dashed(option) + ": " + wrong, FCommand);
        FOut.push_back(Dashed(option) + "=" + value);
    }

    const TCommand* FCommand;
    TOptionSet FOptions;
    std::vector<std::string>& FOut;
    std::vector<std::string>& FOperands;
    std::set<std::string> FGiven;
};

// The subcommand's options, by long name.
std::map<std::string, CLI::Option*> AddCommand(CLI::App& app, const TCommand& command) {
    CLI::App* sub = app.add_subcommand(command.name, command.summary);
    std::map<std::string, CLI::Option*> options;
    for (const TOptionEntry& entry : command.options) {
        if (entry.value == TValueKind::Flag)
            options[entry.longName] = sub->add_flag(CliNames(entry), entry.help);
        else
            options[entry.longName] = sub->add_option(CliNames(entry), entry.help)->type_name(entry.valueName);
    }
    return options;
}

// The operands, checked against the operands the command takes.
void CheckOperands(const TCommand& command, const std::vector<std::string>& operands) {
    if (command.operands.empty()) {
        if (!operands.empty()) throw UsageError("unexpected argument " + Quoted(operands.front()), &command);
        return;
    }
    const TOperandEntry& operand = command.operands.front();
    if (operands.size() < operand.minimum) throw UsageError(std::string("no ") + operand.name + " given", &command);
    if (!operand.many && operands.size() > 1) throw UsageError("unexpected argument " + Quoted(operands[1]), &command);
}

}  // namespace

TParsedLine ParseCommandLine(int argc, char** argv) {
    std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    // The system's own ways of asking for help ("-?", "/?" on Windows) are --help.
    for (std::string& word : words) {
        if (word == "--") break;
        if (IsSystemHelpWord(word)) word = "--help";
    }
    // The words after the first "--" are operands, whatever they look like.
    std::vector<std::string> afterMark;
    if (const auto mark = std::find(words.begin(), words.end(), "--"); mark != words.end()) {
        afterMark.assign(mark + 1, words.end());
        words.erase(mark, words.end());
    }
    // The command is the first word that is not an option; the tool's own options take no value.
    const auto commandWord =
        std::find_if(words.begin(), words.end(), [](const std::string& w) { return !LooksLikeOption(w); });
    const TCommand* command = commandWord == words.end() ? nullptr : FindCommand(*commandWord);
    const auto commandAt = static_cast<std::size_t>(commandWord - words.begin());

    std::vector<std::string> toolOptions, options, operands;
    TWordReader(nullptr, toolOptions, operands).Read(words, 0, commandAt);
    if (commandWord != words.end() && !command) throw UsageError("unknown command " + Quoted(*commandWord), nullptr);
    std::vector<std::string> cliWords = toolOptions;
    if (command) {
        TWordReader reader(command, options, operands);
        reader.Read(words, commandAt + 1, words.size());
        const bool help = std::find(options.begin(), options.end(), "--help") != options.end();
        if (!help) reader.CheckTogether();
        cliWords.push_back(command->name);
        cliWords.insert(cliWords.end(), options.begin(), options.end());
    }

    CLI::App app("", "norvane-cli");
    app.set_help_flag("-h,--help");
    app.set_version_flag("-V,--version", std::string("norvane-cli ") + NORVANE_VERSION);
    app.require_subcommand(1);
    // Options begin with "-" on every system: on Windows "/name" is a file
    // named from the root of the drive, never an option.
    app.allow_windows_style_options(false);
    std::map<std::string, CLI::Option*> cliOptions;
    for (const TCommand& each : Commands()) {
        auto added = AddCommand(app, each);
        if (&each == command) cliOptions = std::move(added);
    }
    std::vector<std::string> reversed(cliWords.rbegin(), cliWords.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return {TParsedLine::TKind::Help, command, std::nullopt};
    } catch (const CLI::CallForAllHelp&) {
        return {TParsedLine::TKind::Help, command, std::nullopt};
    } catch (const CLI::CallForVersion&) {
        return {TParsedLine::TKind::Version, nullptr, std::nullopt};
    } catch (const CLI::RequiredError&) {
        throw UsageError("no command given", nullptr);
    } catch (const CLI::ParseError& e) {
        // Every mistake is caught above; this is for what CLI11 finds besides.
        throw UsageError(std::string("the command line cannot be read: ") + e.what(), command);
    }

    TInvocation invocation(*command);
    for (const TOptionEntry& entry : command->options) {
        const CLI::Option* option = cliOptions.at(entry.longName);
        if (option->count() == 0) continue;
        if (entry.value == TValueKind::Flag)
            invocation.SetFlag(entry.longName);
        else
            invocation.SetValue(entry.longName, option->results().back());
    }
    for (const std::string& word : operands)
        invocation.AddOperand(word);
    for (const std::string& word : afterMark)
        invocation.AddOperand(word);
    CheckOperands(*command, invocation.Operands());
    return {TParsedLine::TKind::Run, command, std::move(invocation)};
}

}  // namespace norvane::cli
