// The command-line grammar: which options each command takes.
#include <set>

#include "cli/cli.h"

namespace norvane::cli {
namespace {

// Turns argv into an Arguments value holding the command, its options by name and its operands. A
// table gives, for each command, the options that take a value and those that do not, and
// ParseArguments checks option words against the entry for argv[1]. Unknown commands and options
// raise UsageError, but required options are left to the commands, as RunDigest does with --hash.
struct CommandOptions {
    std::set<std::string> withValue;
    std::set<std::string> flags;
};

const std::map<std::string, CommandOptions>& Commands() {
    // Built on the first call. "--help" and "--version" are commands here, so they are recognised
    // only as the first word.
    static const std::map<std::string, CommandOptions> commands = {
        {"encrypt", {{"--password-file", "--output"}, {"--atomic", "--quiet"}}},
        {"decrypt", {{"--password-file", "--output"}, {"--atomic", "--quiet"}}},
        {"digest", {{"--hash", "--format"}, {}}},
        {"encipher", {{"--cipher", "--mode", "--key-file", "--format"}, {}}},
        {"decipher", {{"--cipher", "--mode", "--key-file", "--format"}, {}}},
        {"list", {}},
        {"selftest", {}},
        {"--help", {}},
        {"--version", {}},
    };
    return commands;
}

}  // namespace

const char* const kUsageText =
    "Usage:\n"
    "  norvane-cli encrypt [--password-file PATH] [--output PATH | --atomic] [--quiet] FILE...\n"
    "  norvane-cli decrypt [--password-file PATH] [--output PATH | --atomic] [--quiet] FILE...\n"
    "  norvane-cli digest  --hash NAME [--format FORMAT] [FILE...]\n"
    "  norvane-cli encipher --cipher NAME [--mode MODE] --key-file PATH [--format FORMAT]\n"
    "  norvane-cli decipher --cipher NAME [--mode MODE] --key-file PATH [--format FORMAT]\n"
    "  norvane-cli list\n"
    "  norvane-cli selftest\n"
    "  norvane-cli --help | --version\n";

// A flag is stored with an empty value, so for a flag that was given this returns "" and not the
// fallback.
std::string Arguments::Get(const std::string& option, const std::string& fallback) const {
    const auto found = options.find(option);
    return found == options.end() ? fallback : found->second;
}

Arguments ParseArguments(int argc, char** argv) {
    if (argc < 2) throw UsageError("no command given");
    Arguments arguments;
    arguments.command = argv[1];
    const auto command = Commands().find(arguments.command);
    if (command == Commands().end()) throw UsageError("unknown command '" + arguments.command + "'");
    bool operandsOnly = false;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        // A lone "-" and words with a single dash, such as "-x", are operands; after "--" even
        // "--quiet" is one.
        if (operandsOnly || word == "-" || word.rfind("--", 0) != 0) {
            arguments.operands.push_back(word);
        } else if (word == "--") {
            operandsOnly = true;
        } else if (command->second.flags.count(word)) {
            arguments.options[word] = "";
        } else if (command->second.withValue.count(word)) {
            if (i + 1 >= argc) throw UsageError("option " + word + " needs a value");
            // The next word is taken unchecked, even if it starts with "--", and a repeated option
            // keeps its last value.
            arguments.options[word] = argv[++i];
        } else {
            throw UsageError("unknown option " + word + " for " + arguments.command);
        }
    }
    return arguments;
}

}  // namespace norvane::cli
