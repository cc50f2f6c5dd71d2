// The command line, word by word.
#include "app/desktop/command_line.h"

#include <string_view>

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
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "  --         the next argument is the FILE, also when it begins with -\n";

}  // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
    TCommandLine line;
    int at = 1;
    const std::string_view first = at < argc ? argv[at] : "";
    if (first == "--version") {
        line.answer = "norvane " NORVANE_VERSION "\n";
        return line;
    }
    if (first == "--help") {
        line.answer = std::string(kCommandLineUsage) + kHelp;
        return line;
    }
    if (first == "--") {
        ++at;
    } else if (first.size() > 1 && first[0] == '-') {
        line.error = "unknown option '" + std::string(first) + "'";
        return line;
    }
    if (at < argc) line.file = argv[at++];
    if (at < argc) line.error = "one file at a time";
    return line;
}

}  // namespace norvane
