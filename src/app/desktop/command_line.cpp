// The command line, word by word.
#include "norvane/app/desktop/command_line.h"

#include <string_view>
#include <utility>
#include <vector>

#include "norvane/app/desktop/settings.h"

#include "norvane/version.h"

namespace norvane {
namespace {

constexpr const char* kHelp =
    "\n"
    "The NORVANE desktop program: encrypts and decrypts one file at a time, in\n"
    "place, under a password. Given a FILE, it asks for the password, says what\n"
    "the file looks like under it and offers the command that makes sense:\n"
    "Decrypt for a file encrypted under the password, Encrypt for one that is\n"
    "not encrypted. Without a display, norvane-cli does the same work.\n"
    "\n"
    "  --help                  show this text and exit\n"
    "  --version               show the version and exit\n"
    "  --keep-key-stream SIZE  keep at most SIZE bytes (K, M or G after the\n"
    "                          number: KiB, MiB, GiB) of the key stream in locked\n"
    "                          memory; 0 keeps nothing. The default and the most\n"
    "                          is an eighth of the memory, at most 1G, and at most\n"
    "                          half of what the process's memory limits leave\n"
    "                          beyond 64M; without the option, the setting\n"
    "                          keep-key-stream in the settings file gives it\n"
    "  --                      the next argument is the FILE, also when it begins\n"
    "                          with -\n"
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
    // The budget's option, in either form, before the file.
    std::vector<std::string> budget;
    for (std::string_view word = first; word == "--keep-key-stream" || word.starts_with("--keep-key-stream=");
         word = at < argc ? argv[at] : "") {
        budget.emplace_back(argv[at++]);
        if (word == "--keep-key-stream" && at < argc) budget.emplace_back(argv[at++]);
    }
    const TBudgetSetting option = BudgetOption(budget);
    if (!option.problem.empty()) {
        line.error = option.problem;
        return line;
    }
    line.keepKeyStream = option.bytes;
    const std::string_view next = at < argc ? argv[at] : "";
    if (next == "--") {
        ++at;
    } else if (next.size() > 1 && next[0] == '-') {
        line.error = "unknown option '" + std::string(next) + "'";
        return line;
    }
    if (at < argc) line.file = argv[at++];
    if (at < argc) line.error = "one file at a time";
    return line;
}

}  // namespace norvane
