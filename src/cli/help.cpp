// --help and the usage hint, written from the table of commands.
#include <algorithm>

#include "cli/parser.h"

namespace norvane::cli {
namespace {

// Builds strings and prints nothing: HelpText joins a usage line, wrapped paragraphs and an entry
// for each command, operand or option, and UsageHint puts the same usage line before its hint. A
// null command stands for the tool itself in both. Wrap does the line breaking, and Entry relies
// on its indent to set names and help side by side.
constexpr std::size_t kWidth = 79;
constexpr std::size_t kHelpColumn = 28;

// The text broken into lines of at most kWidth columns, each after `indent` spaces.
std::string Wrap(const std::string& text, std::size_t indent) {
    std::string result, line(indent, ' ');
    std::size_t start = 0;
    bool lineHasWord = false;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        // The 1 is the joining space: a line of 70 takes a word of 8 (79 in all) but not one of 9.
        // A word too wide for a line stays whole, since the first word of a line is never moved.
        if (lineHasWord && line.size() + 1 + word.size() > kWidth) {
            result += line + "\n";
            line.assign(indent, ' ');
            lineHasWord = false;
        }
        line += (lineHasWord ? " " : "") + word;
        lineHasWord = true;
    }
    return result + line + "\n";
}

std::string OptionNames(const TOptionEntry& option) {
    // Four spaces take the place of a dash, letter, comma and space, so the long names line up
    // with or without a short one.
    std::string names = option.shortName ? std::string("-") + option.shortName + ", " : std::string("    ");
    names += std::string("--") + option.longName;
    if (option.value != TValueKind::Flag) names += std::string(" ") + option.valueName;
    return names;
}

// "  left      help", the help wrapped in its column, on the next line when left is too wide.
std::string Entry(const std::string& left, const std::string& help) {
    const std::string head = "  " + left;
    const std::string wrapped = Wrap(help, kHelpColumn);
    // At least two spaces must part the columns: a head of 26 shares the line, one of 27 does not.
    if (head.size() + 2 > kHelpColumn) return head + "\n" + wrapped;
    // The wrapped text opens with 28 spaces; a head of 10 replaces the first 10 and leaves 18
    // before the help.
    return head + wrapped.substr(head.size());
}

std::string UsageLine(const TCommand* command) {
    if (!command) return "Usage: norvane-cli COMMAND [OPTION]... [ARGUMENT]...\n";
    std::string line = std::string("Usage: norvane-cli ") + command->name;
    // An empty synopsis adds nothing, not even a trailing space; the pointer itself must not be
    // null.
    if (*command->synopsis) line += std::string(" ") + command->synopsis;
    return line + "\n";
}

}  // namespace

std::string HelpText(const TCommand* command) {
    std::string text = UsageLine(command);
    if (!command) {
        text += Wrap(
            "Encrypts and decrypts files in place under a password, and runs the hashes, ciphers and "
            "text formats of NORVANE.",
            0);
        text += "\nCommands:\n";
        for (const TCommand& each : Commands())
            text += Entry(each.name, each.summary);
        text += "\nOptions:\n";
        for (const TOptionEntry& option : ToolOptions().Entries())
            text += Entry(OptionNames(option), option.help);
        text += "\n'norvane-cli COMMAND --help' shows the options of a command.\n\n";
        return text + kExitStatusText;
    }
    text += Wrap(command->description, 0);
    for (const TOperandEntry& operand : command->operands)
        text += "\nOperands:\n" + Entry(operand.name, operand.help);
    text += "\nOptions:\n";
    for (const auto* options : {&command->options, &CommonOptions().Entries()})
        for (const TOptionEntry& option : *options)
            text += Entry(OptionNames(option), option.help + std::string(option.required ? " Required." : ""));
    return text + "\n" + kExitStatusText;
}

std::string UsageHint(const TCommand* command) {
    return UsageLine(command) + "Try 'norvane-cli " + (command ? std::string(command->name) + " " : "") +
           "--help' for more information.\n";
}

}  // namespace norvane::cli
