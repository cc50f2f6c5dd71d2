// The command line, word by word.
#include "app/desktop/command_line.h"

#include <string_view>
#include <utility>
#include <vector>

#include "app/desktop/settings.h"

#include "norvane/version.h"

namespace norvane {
namespace {

constexpr const char* kHelp =
    "\n"
    "The NORVANE desktop program: encrypts and decrypts files in place, under a\n"
    "password. Given a FILE, it asks for the password, says what the file looks\n"
    "like under it and offers the command that makes sense: Decrypt for a file\n"
    "encrypted under the password, Encrypt for one that is not encrypted. Given\n"
    "several, it asks once which command to run on all of them. Without a\n"
    "display, norvane-cli does the same work.\n"
    "\n"
    "  --help                  show this text and exit\n"
    "  --version               show the version and exit\n"
    "  --encrypt, --decrypt    run the command on each FILE in turn under one\n"
    "                          password (typed twice to encrypt), with one\n"
    "                          progress window and one summary at the end; files\n"
    "                          sent while it runs join it\n"
    "  --keep-key-stream SIZE  keep at most SIZE bytes (K, M or G after the\n"
    "                          number: KiB, MiB, GiB) of the key stream in locked\n"
    "                          memory; 0 keeps nothing. The default and the most\n"
    "                          is an eighth of the memory, at most 1G, and at most\n"
    "                          half of what the process's memory limits leave\n"
    "                          beyond 64M; without the option, the setting\n"
    "                          keep-key-stream in the settings file gives it\n"
    "  --                      the arguments after it are FILEs, also when one\n"
    "                          begins with -\n"
    "\n"
    "The settings file: ";

bool Set(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string MissingDisplay(const char* display, const char* waylandDisplay, const char* platform) {
    // A platform asked for by name may need no display at all (offscreen, a
    // frame buffer, VNC); Qt's own check then tells.
    if (Set(platform) || Set(display) || Set(waylandDisplay)) return {};
    return "no display to show the windows on: neither DISPLAY nor WAYLAND_DISPLAY is set";
}

std::string UnreachableDisplay(const char* display, const char* waylandDisplay, const char* platform) {
    std::string text = "the display cannot be opened";
    std::string named;
    for (const auto& [variable, value] :
         {std::pair{"QT_QPA_PLATFORM", platform}, {"DISPLAY", display}, {"WAYLAND_DISPLAY", waylandDisplay}})
        if (Set(value)) named += std::string(named.empty() ? "" : ", ") + variable + "=" + value;
    return named.empty() ? text : text + " (" + named + ")";
}

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
    TCommandLine line;
    int at = 1;
    const std::string_view first = at < argc ? argv[at] : "";
    if (first == "--version" || first == "--help") {
        // Either stands alone: anything after it is a command line the program does not take.
        if (argc > 2)
            line.error = "unexpected argument '" + std::string(argv[2]) + "' after " + std::string(first);
        else if (first == "--version")
            line.answer = "norvane " NORVANE_VERSION "\n";
        else
            line.answer = std::string(kCommandLineUsage) + kHelp + kSettingsFileShown + "\n";
        return line;
    }
    // The options, the budget's in either form and the command, before the files.
    std::vector<std::string> budget;
    std::optional<TCommandLineVerb> verb;
    for (std::string_view word = first;; word = at < argc ? argv[at] : "") {
        if (word == "--keep-key-stream" || word.starts_with("--keep-key-stream=")) {
            budget.emplace_back(argv[at++]);
            if (word == "--keep-key-stream" && at < argc) budget.emplace_back(argv[at++]);
        } else if (word == "--encrypt" || word == "--decrypt") {
            const TCommandLineVerb named = word == "--encrypt" ? TCommandLineVerb::Encrypt : TCommandLineVerb::Decrypt;
            if (verb && *verb != named) {
                line.error = "--encrypt and --decrypt exclude each other";
                return line;
            }
            verb = named;
            ++at;
        } else {
            break;
        }
    }
    const TBudgetSetting option = BudgetOption(budget);
    if (!option.problem.empty()) {
        line.error = option.problem;
        return line;
    }
    line.keepKeyStream = option.bytes;
    const std::string_view next = at < argc ? argv[at] : "";
    bool filesOnly = next == "--";
    if (filesOnly) ++at;
    for (; at < argc; ++at) {
        const std::string_view word = argv[at];
        if (!filesOnly && word == "--") {
            filesOnly = true;
            continue;
        }
        if (!filesOnly && word.size() > 1 && word[0] == '-') {
            line.error = line.files.empty() ? "unknown option '" + std::string(word) + "'"
                                            : "options come before the files: '" + std::string(word) + "'";
            line.files.clear();
            return line;
        }
        line.files.emplace_back(word);
    }
    line.verb = verb.value_or(TCommandLineVerb::Open);
    if (verb && line.files.empty()) {
        line.error = std::string(*verb == TCommandLineVerb::Encrypt ? "--encrypt" : "--decrypt") + " needs a FILE";
        return line;
    }
    if (!verb && line.files.size() == 1) line.file = line.files.front();
    return line;
}

}  // namespace norvane
