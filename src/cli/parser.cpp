// The command line read against the table of commands, as getopt reads one:
// short options alone or in clusters ("-qf"), a value attached ("-pFILE",
// "--password-file=FILE") or in the next word whatever it looks like
// ("--password-fd -1"), and words after the first "--" taken as operands.
// Every mistake is a usage error in the tool's own words. (A general parser
// such as CLI11 reads a value that begins with "-" as an option and words its
// mistakes its own way, so the table is read here, into typed options.)
#include "cli/parser.h"

#include <algorithm>
#include <set>

#include "cli/cli.h"
#include "cli/system.h"
#include "norvane/core/quoted_name.h"
#include "norvane/version.h"

namespace norvane::cli {
namespace {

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
    TWordReader(const TCommand* command, TOptions& options, std::vector<std::string>& operands)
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
        for (const auto& [firstField, secondField] : FCommand->exclusive) {
            const TOptionEntry& first = *FindOption(*FCommand, firstField);
            const TOptionEntry& second = *FindOption(*FCommand, secondField);
            if (FGiven.count(first.longName) && FGiven.count(second.longName))
                throw UsageError(Dashed(first) + " and " + Dashed(second) + " cannot be given together", FCommand);
        }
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
        StoreOption(FOut, option, "");
    }

    void Value(const TOptionEntry& option, const std::string& value) {
        if (!FGiven.insert(option.longName).second)
            throw UsageError(Dashed(option) + " is given more than once", FCommand);
        if (const std::string wrong = CheckValue(option.value, value); !wrong.empty())
            throw UsageError(Dashed(option) + ": " + wrong, FCommand);
        StoreOption(FOut, option, value);
    }

    const TCommand* FCommand;
    TOptionSet FOptions;
    TOptions& FOut;
    std::vector<std::string>& FOperands;
    std::set<std::string> FGiven;
};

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

    TOptions toolOptions, options;
    std::vector<std::string> operands;
    TWordReader(nullptr, toolOptions, operands).Read(words, 0, commandAt);
    if (commandWord != words.end() && !command) throw UsageError("unknown command " + Quoted(*commandWord), nullptr);
    if (command) {
        TWordReader reader(command, options, operands);
        reader.Read(words, commandAt + 1, words.size());
        if (!options.help && !toolOptions.help) reader.CheckTogether();
    }
    if (toolOptions.help || options.help) return {TParsedLine::TKind::Help, command, std::nullopt};
    if (toolOptions.version) return {TParsedLine::TKind::Version, nullptr, std::nullopt};
    if (!command) throw UsageError("no command given", nullptr);

    operands.insert(operands.end(), afterMark.begin(), afterMark.end());
    CheckOperands(*command, operands);
    return {TParsedLine::TKind::Run, command, TInvocation(*command, std::move(options), std::move(operands))};
}

}  // namespace norvane::cli
