// The command line read against the table of commands: the tool's own
// options before the command, the command's and the common ones after it,
// each part as getopt reads one (TOptionReader), and words after the first
// "--" taken as operands. Every mistake is a usage error in the tool's own
// words. (A general parser such as CLI11 reads a value that begins with "-"
// as an option and words its mistakes its own way, so the table is read
// here, into typed options.)
#include "cli/parser.h"

#include <algorithm>

#include "cli/cli.h"
#include "cli/system.h"
#include "norvane/version.h"

namespace norvane::cli {
namespace {

// The reader's words of one part of the line (the tool's options before the
// command, or the command's after it); its mistakes are usage errors of
// `command` (of the tool for null).
template <class TRead>
void AsUsage(const TCommand* command, TRead read) {
    try {
        read();
    } catch (const TOptionError& e) {
        throw UsageError(e.what(), command);
    }
}

// The operands, checked against the operands the command takes.
void CheckOperands(const TCommand& command, const std::vector<std::string>& operands) {
    if (command.operands.empty()) {
        if (!operands.empty()) throw UsageError("unexpected argument " + QuotedWord(operands.front()), &command);
        return;
    }
    const TOperandEntry& operand = command.operands.front();
    if (operands.size() < operand.minimum) throw UsageError(std::string("no ") + operand.name + " given", &command);
    if (!operand.many && operands.size() > 1)
        throw UsageError("unexpected argument " + QuotedWord(operands[1]), &command);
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

    TOptionReader toolReader({&ToolOptions().Entries()}, false);
    AsUsage(nullptr, [&] { toolReader.Read(words, 0, commandAt); });
    const TToolOptions tool = ToolOptions().Stored(toolReader.Values(ToolOptions().Entries()));
    if (commandWord != words.end() && !command)
        throw UsageError("unknown command " + QuotedWord(*commandWord), nullptr);
    TCommonOptions common;
    TParsedLine line{TParsedLine::TKind::Run, command, {}, {}};
    if (command) {
        TOptionReader reader({&command->options, &CommonOptions().Entries()}, true);
        AsUsage(command, [&] { reader.Read(words, commandAt + 1, words.size()); });
        common = CommonOptions().Stored(reader.Values(CommonOptions().Entries()));
        if (!common.help && !tool.help)
            AsUsage(command, [&] { reader.CheckTogether(command->options, command->exclusive); });
        line.options = reader.Values(command->options);
        line.operands = reader.Operands();
    }
    if (tool.help || common.help) return {TParsedLine::TKind::Help, command, {}, {}};
    if (tool.version) return {TParsedLine::TKind::Version, nullptr, {}, {}};
    if (!command) throw UsageError("no command given", nullptr);

    line.operands.insert(line.operands.end(), afterMark.begin(), afterMark.end());
    CheckOperands(*command, line.operands);
    return line;
}

}  // namespace norvane::cli
