// Windows-1252 case mapping and related text helpers.
#include "norvane/core/ansi_text.h"

#include <algorithm>

namespace norvane {

// Compares, trims and shortens byte texts by fixed Windows-1252 rules, so results do not depend on
// the process locale. Comparison folds both sides to upper case through this function one byte at
// a time, which suffices because the code page has one byte per character.
unsigned char AnsiUpperByte(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 32);
    // à..þ map to À..Þ, except the division sign.
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<unsigned char>(byte - 32);
    // These capitals do not lie 32 below their small letters: 0x9A goes down by 16, 0xFF by 96.
    switch (byte) {
        case 0x9A:
            return 0x8A;  // š
        case 0x9C:
            return 0x8C;  // œ
        case 0x9E:
            return 0x8E;  // ž
        case 0xFF:
            return 0x9F;  // ÿ
        default:
            return byte;
    }
}

bool AnsiSameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AnsiUpperByte(static_cast<unsigned char>(x)) == AnsiUpperByte(static_cast<unsigned char>(y));
           });
}

std::string_view TrimBlanks(std::string_view text) {
    // Without the cast, a signed char would make 0xE9 negative and trim it as a blank.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string ClassDisplayName(std::string_view className) {
    const auto underscore = className.find('_');
    if (underscore == std::string_view::npos) return std::string(className);
    // Later underscores stay: "A_B_C" gives "B_C".
    return std::string(className.substr(underscore + 1));
}

}  // namespace norvane
