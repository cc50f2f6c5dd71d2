// The Windows-1252 table: 0x80..0x9F map to the characters below, every
// other byte to the code point of the same value.
#include "norvane/core/windows1252.h"

#include <cstdint>

namespace norvane {
namespace {

// Code points of the bytes 0x80..0x9F; the five bytes the code page leaves
// unassigned stand for the control characters of the same value.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CodePointOf(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char32_t{byte};
}

std::optional<unsigned char> ByteOf(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<unsigned char>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// Decodes one UTF-8 sequence at `at`; none when it is malformed.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::nullopt;
    at += static_cast<std::size_t>(length);
    return codePoint;
}

// Decodes one UTF-16 code point at `at`; none for an unpaired surrogate.
std::optional<char32_t> NextCodePoint(std::u16string_view text, std::size_t& at) {
    const char16_t unit = text[at++];
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit > 0xDBFF || at >= text.size() || text[at] < 0xDC00 || text[at] > 0xDFFF) return std::nullopt;
    return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[at++]} - 0xDC00);
}

// The code page's bytes of the text, decoded code point by code point.
template <class Text>
std::optional<SecureString> ToWindows1252(Text text) {
    SecureString bytes;
    bytes.reserve(text.size());  // never more bytes than code units
    for (std::size_t at = 0; at < text.size();) {
        const auto codePoint = NextCodePoint(text, at);
        if (!codePoint) return std::nullopt;
        const auto byte = ByteOf(*codePoint);
        if (!byte) return std::nullopt;
        bytes += static_cast<char>(*byte);
    }
    return bytes;
}

void AppendUtf8(SecureString& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();)
        if (!NextCodePoint(bytes, at)) return false;
    return true;
}

std::optional<SecureString> Utf8ToWindows1252(std::string_view utf8) {
    return ToWindows1252(utf8);
}

std::optional<SecureString> Utf16ToWindows1252(std::u16string_view utf16) {
    return ToWindows1252(utf16);
}

SecureString Windows1252ToUtf8(std::string_view bytes) {
    SecureString text;
    text.reserve(bytes.size() * 3);  // at most three bytes a character
    for (char byte : bytes)
        AppendUtf8(text, CodePointOf(static_cast<unsigned char>(byte)));
    return text;
}

std::string OutsideWindows1252Refusal(const std::string& source) {
    return "the password" + (source.empty() ? std::string() : " in " + source) +
           " holds a character outside Windows-1252; it cannot be used";
}

}  // namespace norvane
