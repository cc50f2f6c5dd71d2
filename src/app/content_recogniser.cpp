// The tables of what counts: the text classes with their shortest lengths,
// and the types whose signatures are long enough.
#include "app/content_recogniser.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace norvane {
namespace {

using namespace std::string_view_literals;

// p for each class, from libmagic's table of text bytes: 104 values are ASCII
// text (the printable ones, tab, line and page ends, BEL, BS, ESC, NEL);
// ISO-8859 adds the 96 from 0xA0, other 8-bit sets the 31 more from 0x80.
// UTF-8: 103 ASCII values, 30 leads of two bytes, 960 valid first pairs of
// three and 256 of four, each continuation one of 64; the number of valid
// strings of n bytes grows as r^n with 1 = a/r + b/r^2 + c/r^3 + d/r^4
// (a = 103/256, b = 30*64/256^2, c = 960*64/256^3, d = 256*64^2/256^4): r = 0.4812.
// The minimum is the least n with p^n <= 2^-24, n >= 24 / log2(1/p).
constexpr std::array<TTextClass, 4> kTextClasses = {{
    {"us-ascii", "ASCII text", 104.0 / 256, 19},
    {"utf-8", "UTF-8 text", 0.4812, 23},
    {"iso-8859-1", "ISO-8859 text", 200.0 / 256, 68},
    {"unknown-8bit", "8-bit text", 231.0 / 256, 162},
}};

// Each type libmagic names by a signature of at least three fixed bytes; the
// few whose rule checks less (gzip: two) carry the bytes that make three.
// PostScript is not among them: libmagic names it from "%!", which one in
// 65536 random files begins with (its text counts as text).
constexpr std::array<TCountedType, 47> kCountedTypes = {{
    {"image/png", {}},
    {"image/gif", {}},
    {"image/jpeg", {}},  // FF D8 FF
    {"image/webp", {}},
    {"image/tiff", {}},
    {"image/heic", {}},
    {"image/avif", {}},
    {"application/pdf", {}},
    {"application/zip", {}},
    {"application/gzip", "\x1f\x8b\x08"sv},  // libmagic checks 1F 8B only; 08 is deflate, the only method in use
    {"application/x-bzip2", {}},
    {"application/x-xz", {}},
    {"application/zstd", {}},
    {"application/x-7z-compressed", {}},
    {"application/vnd.rar", {}},
    {"application/x-rar", {}},
    {"application/x-tar", {}},
    {"application/x-executable", "\177ELF"sv},  // libmagic gives these to older formats too
    {"application/x-pie-executable", "\177ELF"sv},
    {"application/x-sharedlib", "\177ELF"sv},
    {"application/x-object", "\177ELF"sv},
    {"application/vnd.microsoft.portable-executable", {}},
    {"application/vnd.openxmlformats-officedocument.*", {}},
    {"application/vnd.oasis.opendocument.*", {}},
    {"application/msword", {}},
    {"application/vnd.ms-excel", {}},
    {"application/vnd.ms-powerpoint", {}},
    {"application/vnd.ms-cab-compressed", {}},
    {"application/x-ole-storage", {}},
    {"application/x-sqlite3", {}},
    {"application/vnd.sqlite3", {}},  // the name libmagic gives since 5.38
    {"application/epub+zip", {}},
    {"application/java-archive", {}},
    {"audio/mpeg", "ID3"sv},  // with a tag; bare MPEG frames begin with 11 bits that chance gives
    {"audio/ogg", {}},
    {"audio/flac", {}},
    {"audio/x-wav", {}},
    {"audio/x-aiff", {}},
    {"audio/x-m4a", {}},
    {"audio/mp4", {}},
    {"application/ogg", {}},
    {"video/mp4", {}},
    {"video/quicktime", {}},
    {"video/webm", {}},
    {"video/x-matroska", {}},
    {"video/x-msvideo", {}},
    {"video/3gpp", {}},
}};

// A code unit that text holds on its own (surrogates aside).
bool TextLikeUnit(std::uint32_t unit) {
    if (unit < 0x80) return unit == 0x1b || (unit >= 0x07 && unit <= 0x0d) || (unit >= 0x20 && unit <= 0x7e);
    if (unit >= 0xa0 && unit <= 0xd7ff) return true;
    return unit >= 0xf900 && unit <= 0xfffd && !(unit >= 0xfdd0 && unit <= 0xfdef);
}

bool HighSurrogate(std::uint32_t unit) {
    return unit >= 0xd800 && unit <= 0xdbff;
}

bool LowSurrogate(std::uint32_t unit) {
    return unit >= 0xdc00 && unit <= 0xdfff;
}

bool Matches(std::string_view pattern, std::string_view mime) {
    if (!pattern.empty() && pattern.back() == '*') return mime.starts_with(pattern.substr(0, pattern.size() - 1));
    return mime == pattern;
}

}  // namespace

std::span<const TTextClass> TextClasses() {
    return kTextClasses;
}

const TTextClass* TextClassOf(std::string_view encoding) {
    for (const TTextClass& text : kTextClasses)
        if (encoding == text.encoding) return &text;
    return nullptr;
}

std::span<const TCountedType> CountedTypes() {
    return kCountedTypes;
}

bool CountsAsUtf16Text(std::span<const unsigned char> bytes) {
    if (bytes.size() < 2) return false;
    const bool bigEndian = bytes[0] == 0xfe && bytes[1] == 0xff;
    if (!bigEndian && !(bytes[0] == 0xff && bytes[1] == 0xfe)) return false;
    const std::size_t units = (bytes.size() - 2) / 2;
    const auto unitAt = [&](std::size_t i) -> std::uint32_t {
        const unsigned char first = bytes[2 + 2 * i], second = bytes[3 + 2 * i];
        return bigEndian ? (first << 8u) | second : (second << 8u) | first;
    };
    std::size_t judged = 0;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unitAt(i);
        if (HighSurrogate(unit)) {
            if (i + 1 == units) break;  // its pair may lie past the examined bytes
            if (!LowSurrogate(unitAt(++i))) return false;
            judged += 2;
            continue;
        }
        if (!TextLikeUnit(unit)) return false;
        ++judged;
    }
    return judged >= kUtf16MinimumUnits;
}

bool CountsAsType(std::string_view mime, std::span<const unsigned char> bytes) {
    for (const TCountedType& type : kCountedTypes) {
        if (!Matches(type.mime, mime)) continue;
        const std::string_view leading = type.leading;
        return bytes.size() >= leading.size() &&
               std::equal(leading.begin(), leading.end(), bytes.begin(),
                          [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
    }
    return false;
}

}  // namespace norvane
