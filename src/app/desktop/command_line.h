// The desktop program's command line: --help, --version, or the files to
// open ("Open with") or to encrypt or decrypt, after the budget of the kept
// key stream; read before any window system is reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane {

inline constexpr const char* kCommandLineUsage =
    "Usage: norvane [--help | --version | [--keep-key-stream SIZE] [--encrypt | --decrypt] [--] [FILE...]]\n";

// What the program does with the files named.
enum class TCommandLineVerb { Open, Encrypt, Decrypt };

struct TCommandLine {
    std::string answer;  // for --version or --help: the text printed before the program ends
    std::string error;   // a command line the program does not take
    std::string file;    // the one file to open, or none (also when several are named)
    TCommandLineVerb verb = TCommandLineVerb::Open;
    std::vector<std::string> files;  // every file named, in order
    std::optional<std::int64_t> keepKeyStream;  // the budget asked for, or none
};

TCommandLine ParseCommandLine(int argc, const char* const* argv);

// What the program says, after "norvane: ", when it cannot show its windows,
// before it ends; the advice follows on a line of its own.
inline constexpr const char* kWithoutDisplayAdvice =
    "norvane-cli encrypts and decrypts files without a display.\n";
// Why there is no display to try, from the environment's DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM (each null when unset); "" when there
// may be one.
std::string MissingDisplay(const char* display, const char* waylandDisplay, const char* platform);
// The words for a display that was tried and could not be opened.
std::string UnreachableDisplay(const char* display, const char* waylandDisplay, const char* platform);

}  // namespace norvane
