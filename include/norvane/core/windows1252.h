// Typed text to Windows-1252 bytes, the code page in which the system digests
// passwords; a character outside it is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "norvane/platform/secure_memory.h"

namespace norvane {

// Whether the bytes are well-formed UTF-8: shortest forms, no surrogates.
bool IsUtf8(std::string_view bytes);
// The Windows-1252 bytes of UTF-8 text, or none when the text is not valid
// UTF-8 or holds a character the code page lacks.
std::optional<SecureString> Utf8ToWindows1252(std::string_view utf8);
// The same from UTF-16 text (as a window's edit holds it); none for an unpaired surrogate.
std::optional<SecureString> Utf16ToWindows1252(std::u16string_view utf16);
// The UTF-8 text of Windows-1252 bytes.
SecureString Windows1252ToUtf8(std::string_view bytes);

// The one refusal of a password that holds a character the code page lacks;
// `source` names where it came from ("file pw.txt"), empty for a typed one.
std::string OutsideWindows1252Refusal(const std::string& source = {});

}  // namespace norvane
