// The byte-order marks, the UTF-16 units decoded into wiped memory, one line
// end dropped from the decoded text, then the code page's conversion.
#include "norvane/core/password_text.h"

#include <algorithm>
#include <string>

#include "norvane/core/windows1252.h"

namespace norvane {
namespace {

using TWideText = std::basic_string<char16_t, std::char_traits<char16_t>, WipingAllocator<char16_t>>;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// One trailing "\n" or "\r\n" of the decoded text.
template <class Text>
Text WithoutLineEnd(Text text) {
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    }
    return text;
}

// Whether bytes that are not UTF-8 could be a Windows-1252 text: printable
// characters of the code page, tabs and line ends, none of the five bytes it
// leaves unassigned.
bool CouldBeWindows1252Text(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) return byte == '\t' || byte == '\r' || byte == '\n';
        return byte != 0x7F && byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
    });
}

TPasswordText Fault(TPasswordTextFault fault) {
    return {SecureString(), fault};
}

TPasswordText Converted(std::optional<SecureString> bytes) {
    if (!bytes) return Fault(TPasswordTextFault::OutsideCodePage);
    return {std::move(*bytes), TPasswordTextFault::None};
}

TPasswordText FromUtf8(std::string_view text, bool marked) {
    if (text.find('\0') != std::string_view::npos)
        return Fault(marked ? TPasswordTextFault::NotText : TPasswordTextFault::ZeroByte);
    if (!IsUtf8(text))
        return Fault(CouldBeWindows1252Text(text) ? TPasswordTextFault::NotUtf8 : TPasswordTextFault::NotText);
    return Converted(Utf8ToWindows1252(WithoutLineEnd(text)));
}

TPasswordText FromUtf16(std::string_view body, bool bigEndian) {
    if (body.size() % 2 != 0) return Fault(TPasswordTextFault::NotUtf16);
    TWideText units;
    units.reserve(body.size() / 2);
    for (std::size_t at = 0; at < body.size(); at += 2) {
        const auto first = static_cast<unsigned char>(body[at]), second = static_cast<unsigned char>(body[at + 1]);
        const char16_t unit = bigEndian ? char16_t((first << 8) | second) : char16_t((second << 8) | first);
        if (unit == 0) return Fault(TPasswordTextFault::NotUtf16);
        units += unit;
    }
    const std::u16string_view text = WithoutLineEnd(std::u16string_view(units.data(), units.size()));
    // An unpaired surrogate is no text; a character outside the code page is.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF)
            ++at;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            return Fault(TPasswordTextFault::NotUtf16);
    }
    return Converted(Utf16ToWindows1252(text));
}

}  // namespace

TPasswordText DecodePasswordText(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark)) return FromUtf8(bytes.substr(kUtf8Mark.size()), true);
    if (bytes.starts_with(kUtf16LittleMark)) return FromUtf16(bytes.substr(kUtf16LittleMark.size()), false);
    if (bytes.starts_with(kUtf16BigMark)) return FromUtf16(bytes.substr(kUtf16BigMark.size()), true);
    return FromUtf8(bytes, false);
}

}  // namespace norvane
