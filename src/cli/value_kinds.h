// The kinds of value an option takes: how a value is checked, and which names
// a shell completion offers for it, both from the registries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvane::cli {

enum class TValueKind {
    Flag,        // no value
    Path,        // a file name; "-" where the option says so
    Directory,   // a file name that may be a directory
    Descriptor,  // an open file descriptor's number
    Hash,        // a hash class
    Cipher,      // a cipher class
    Mode,        // a cipher mode
    Format,      // a text format, by name or code
    Size,        // a number of bytes, with an optional K, M or G
    Variable,    // the name of an environment variable
};

// Why the text is no value of the kind, or "" when it is one.
std::string CheckValue(TValueKind kind, const std::string& text);

// The names a completion offers for the kind; none for paths and numbers.
std::vector<std::string> ValueNames(TValueKind kind);

// The short names of the text formats, with their codes.
struct TFormatName {
    const char* name;
    std::int32_t code;
};
const std::vector<TFormatName>& FormatNames();

// The code of a format given as a name or a code (CheckValue first).
std::int32_t FormatCode(const std::string& text);
// The short name of a format code, or "".
const char* FormatShortName(std::int32_t code);

}  // namespace norvane::cli
