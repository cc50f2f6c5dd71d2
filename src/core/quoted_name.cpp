// The name cut into characters (UTF-8, each stray byte one character of its
// own), those that do not print written as $'...' escapes between single quotes.
#include "norvane/core/quoted_name.h"

#include <cstdio>
#include <string_view>

namespace norvane {
namespace {

// The length of the character at the start of `text` (at least one byte), and
// whether it prints: no C0 or C1 control, no DEL, and well-formed UTF-8.
struct TCharacter {
    std::size_t length;
    bool prints;
};

TCharacter NextCharacter(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x20 || lead == 0x7F) return {1, false};
    if (lead < 0x80) return {1, true};
    std::size_t length = 0;
    char32_t code = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return {1, false};  // a continuation byte, or a lead byte no UTF-8 uses
    }
    if (text.size() < length) return {1, false};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {1, false};
        code = code << 6 | (byte(i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {1, false};
    return {length, code > 0x9F};  // U+0080 to U+009F are the C1 controls
}

// One byte inside $'...': a letter escape where the shell has one, else three octal digits.
std::string Escaped(unsigned char byte) {
    switch (byte) {
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\v':
            return "\\v";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        default:
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            return octal;
    }
}

}  // namespace

std::string QuotedName(const std::string& name) {
    bool allPrint = true;
    for (std::string_view rest = name; !rest.empty() && allPrint;) {
        const TCharacter character = NextCharacter(rest);
        allPrint = character.prints;
        rest.remove_prefix(character.length);
    }
    if (allPrint) return name;

    std::string quoted = "'";
    bool inEscapes = false;  // within $'...' rather than '...'
    for (std::string_view rest = name; !rest.empty();) {
        const TCharacter character = NextCharacter(rest);
        if (!character.prints) {
            if (!inEscapes) quoted += "'$'";
            inEscapes = true;
            for (std::size_t i = 0; i < character.length; ++i)
                quoted += Escaped(static_cast<unsigned char>(rest[i]));
        } else if (rest.front() == '\'') {
            quoted += "'\\''";
            inEscapes = false;
        } else {
            if (inEscapes) quoted += "''";
            inEscapes = false;
            quoted.append(rest.substr(0, character.length));
        }
        rest.remove_prefix(character.length);
    }
    return quoted + "'";
}

}  // namespace norvane
