// Byte texts in the Windows-1252 code page: case-insensitive comparison,
// trimming, and the display name of a class.
#pragma once

#include <string>
#include <string_view>

namespace norvane {

// Upper-case form of one Windows-1252 byte (ASCII and the code page's letters).
unsigned char AnsiUpperByte(unsigned char byte);
// Equal as a whole, regardless of letter case.
bool AnsiSameText(std::string_view a, std::string_view b);
// The text without leading and trailing bytes of code 32 or below.
std::string_view TrimBlanks(std::string_view text);
// The class name without everything up to and including its first underscore.
std::string ClassDisplayName(std::string_view className);

}  // namespace norvane
