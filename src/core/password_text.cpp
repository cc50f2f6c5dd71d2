// The byte-order marks, the UTF-16 units decoded into wiped memory, the
// decoded text's line ends found, then the code page's conversion of each line.
#include "norvane/core/password_text.h"

#include <algorithm>
#include <optional>
#include <string>

#include "norvane/core/windows1252.h"

namespace norvane {
namespace {

using TWideText = std::basic_string<char16_t, std::char_traits<char16_t>, WipingAllocator<char16_t>>;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// One trailing line end of the decoded text: "\r\n", "\n" or "\r", which
// editors of every system end a line with.
template <class Text>
Text WithoutLineEnd(Text text) {
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
        if (text.ends_with('\r')) text.remove_suffix(1);
    } else if (text.ends_with('\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Calls `line` with each line of `text`, less its line end ("\r\n", "\n" or
// "\r") until it returns false; an end at the very end starts no further line.
template <class Char, class Line>
void ForEachLine(std::basic_string_view<Char> text, Line line) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start;
        while (end < text.size() && text[end] != Char('\n') && text[end] != Char('\r'))
            ++end;
        if (!line(text.substr(start, end - start))) return;
        if (end < text.size() && text[end] == Char('\r') && end + 1 < text.size() && text[end + 1] == Char('\n'))
            ++end;
        start = end + 1;
    }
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

// A text without a byte-order mark that holds a zero byte: UTF-16 saved without one, most likely.
bool HoldsZeroByte(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// One line of UTF-8 (without its line end) as Windows-1252 bytes.
TPasswordText LineFromUtf8(std::string_view line, bool marked) {
    if (HoldsZeroByte(line)) return Fault(marked ? TPasswordTextFault::NotText : TPasswordTextFault::ZeroByte);
    if (!IsUtf8(line))
        return Fault(CouldBeWindows1252Text(line) ? TPasswordTextFault::NotUtf8 : TPasswordTextFault::NotText);
    return Converted(Utf8ToWindows1252(line));
}

// The UTF-16 units after a byte-order mark; none for an odd number of bytes.
std::optional<TWideText> Utf16Units(std::string_view body, bool bigEndian) {
    if (body.size() % 2 != 0) return std::nullopt;
    TWideText units;
    units.reserve(body.size() / 2);
    for (std::size_t at = 0; at < body.size(); at += 2) {
        const auto first = static_cast<unsigned char>(body[at]), second = static_cast<unsigned char>(body[at + 1]);
        units += bigEndian ? char16_t((first << 8) | second) : char16_t((second << 8) | first);
    }
    return units;
}

// One line of UTF-16 (without its line end) as Windows-1252 bytes. A zero
// character or an unpaired surrogate is no text; a character outside the code
// page is.
TPasswordText LineFromUtf16(std::u16string_view line) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char16_t unit = line[at];
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < line.size() && line[at + 1] >= 0xDC00 &&
            line[at + 1] <= 0xDFFF)
            ++at;
        else if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF))
            return Fault(TPasswordTextFault::NotUtf16);
    }
    return Converted(Utf16ToWindows1252(line));
}

// How a file's bytes are encoded, after its byte-order mark.
struct TEncodedText {
    enum class TKind { Utf8, MarkedUtf8, Utf16Little, Utf16Big } kind;
    std::string_view body;
    bool Utf16() const { return kind == TKind::Utf16Little || kind == TKind::Utf16Big; }
};

TEncodedText EncodingOf(std::string_view bytes) {
    using TKind = TEncodedText::TKind;
    if (bytes.starts_with(kUtf8Mark)) return {TKind::MarkedUtf8, bytes.substr(kUtf8Mark.size())};
    if (bytes.starts_with(kUtf16LittleMark)) return {TKind::Utf16Little, bytes.substr(kUtf16LittleMark.size())};
    if (bytes.starts_with(kUtf16BigMark)) return {TKind::Utf16Big, bytes.substr(kUtf16BigMark.size())};
    return {TKind::Utf8, bytes};
}

}  // namespace

TPasswordText DecodePasswordText(std::string_view bytes) {
    const TEncodedText text = EncodingOf(bytes);
    if (text.Utf16()) {
        const auto units = Utf16Units(text.body, text.kind == TEncodedText::TKind::Utf16Big);
        if (!units) return Fault(TPasswordTextFault::NotUtf16);
        return LineFromUtf16(WithoutLineEnd(std::u16string_view(units->data(), units->size())));
    }
    const bool marked = text.kind == TEncodedText::TKind::MarkedUtf8;
    // A zero byte anywhere, line ends included, is judged before the line end goes.
    if (HoldsZeroByte(text.body)) return Fault(marked ? TPasswordTextFault::NotText : TPasswordTextFault::ZeroByte);
    return LineFromUtf8(WithoutLineEnd(text.body), marked);
}

TPasswordTextFault ForEachPasswordLine(std::string_view bytes, bool raw,
                                       const std::function<bool(TPasswordText&)>& line) {
    const auto give = [&](TPasswordText text) { return line(text); };
    if (raw) {
        ForEachLine(bytes, [&](std::string_view text) { return give({SecureString(text), TPasswordTextFault::None}); });
        return TPasswordTextFault::None;
    }
    const TEncodedText text = EncodingOf(bytes);
    if (text.Utf16()) {
        const auto units = Utf16Units(text.body, text.kind == TEncodedText::TKind::Utf16Big);
        if (!units) return TPasswordTextFault::NotUtf16;
        ForEachLine(std::u16string_view(units->data(), units->size()),
                    [&](std::u16string_view unitsOfLine) { return give(LineFromUtf16(unitsOfLine)); });
        return TPasswordTextFault::None;
    }
    if (text.kind == TEncodedText::TKind::Utf8 && HoldsZeroByte(text.body)) return TPasswordTextFault::ZeroByte;
    const bool marked = text.kind == TEncodedText::TKind::MarkedUtf8;
    ForEachLine(text.body, [&](std::string_view bytesOfLine) { return give(LineFromUtf8(bytesOfLine, marked)); });
    return TPasswordTextFault::None;
}

}  // namespace norvane
