// Password files as editors save them: UTF-8 with and without a byte-order
// mark, UTF-16 in both byte orders with one, one line end dropped after
// decoding, and every text that cannot be a password refused with its reason.
#include "norvane/core/password_text.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace norvane {
namespace {

using F = TPasswordTextFault;

// "café€" in Windows-1252 is 63 61 66 E9 80 (the code page's published table);
// the encodings below are Unicode's for U+0063 U+0061 U+0066 U+00E9 U+20AC.
const std::string kCafeEuro = "caf\xE9\x80";
const std::string kUtf8 = "caf\xC3\xA9\xE2\x82\xAC";
const std::string kUtf16Little("c\0a\0f\0\xE9\0\xAC\x20", 10);
const std::string kUtf16Big("\0c\0a\0f\0\xE9\x20\xAC", 10);
const std::string kLittleMark = "\xFF\xFE", kBigMark = "\xFE\xFF", kUtf8Mark = "\xEF\xBB\xBF";

struct PasswordFileCase {
    const char* what;
    std::string bytes;
    F fault;
    std::string password;  // when there is no fault
};

TEST(PasswordText, DecodesWhatEditorsSaveAndRefusesTheRest) {
    const PasswordFileCase cases[] = {
        {"UTF-8", kUtf8 + "\n", F::None, kCafeEuro},
        {"UTF-8, no line end", kUtf8, F::None, kCafeEuro},
        {"UTF-8 with its mark", kUtf8Mark + kUtf8 + "\r\n", F::None, kCafeEuro},
        {"UTF-16LE with its mark", kLittleMark + kUtf16Little + std::string("\r\0\n\0", 4), F::None, kCafeEuro},
        {"UTF-16BE with its mark", kBigMark + kUtf16Big + std::string("\0\n", 2), F::None, kCafeEuro},
        {"one line end only", kLittleMark + std::string("a\0\n\0\n\0", 6), F::None, "a\n"},
        {"a mark and a line end", kUtf8Mark + "\n", F::None, ""},
        {"a lone CR ends the line", kUtf8 + "\r", F::None, kCafeEuro},
        {"a lone CR in UTF-16", kBigMark + kUtf16Big + std::string("\0\r", 2), F::None, kCafeEuro},
        {"one line end only, LF then CR", "a\n\r", F::None, "a\n"},
        {"UTF-16 without a mark", std::string("s\0e\0c\0r\0e\0t\0\r\0\n\0", 16), F::ZeroByte, ""},
        {"a zero byte in UTF-8", std::string("se\0cret", 7), F::ZeroByte, ""},
        {"a zero byte after UTF-8's mark", kUtf8Mark + std::string("a\0", 2), F::NotText, ""},
        {"Windows-1252 bytes", kCafeEuro, F::NotUtf8, ""},
        {"an overlong form", "\xC0\xAF", F::NotUtf8, ""},
        {"control bytes", "\x01\x02\xC0", F::NotText, ""},
        {"a byte the code page leaves unassigned", "caf\x81", F::NotText, ""},
        {"an odd number of UTF-16 bytes", kLittleMark + "abc", F::NotUtf16, ""},
        {"an unpaired surrogate",
         kLittleMark + std::string("\x00\xD8"
                                   "a\0",
                                   4),
         F::NotUtf16, ""},
        {"a zero character in UTF-16", kBigMark + std::string("\0a\0\0", 4), F::NotUtf16, ""},
        {"a character outside the code page", "\xC4\x81", F::OutsideCodePage, ""},
        {"a key in UTF-16, a surrogate pair", kLittleMark + std::string("\x3D\xD8\x11\xDD", 4), F::OutsideCodePage, ""},
    };
    for (const PasswordFileCase& c : cases) {
        const TPasswordText text = DecodePasswordText(c.bytes);
        EXPECT_EQ(text.fault, c.fault) << c.what;
        if (c.fault == F::None) {
            EXPECT_EQ(text.bytes.view(), c.password) << c.what;
        }
    }
}

// A list is one password a line, in any encoding of a password file; CR, LF
// and CRLF each end a line, and an end at the very end starts no line.
TEST(PasswordText, ListsAreCutIntoLinesInEveryEncoding) {
    using Lines = std::vector<std::pair<F, std::string>>;
    const auto linesOf = [](std::string_view bytes, bool raw, F& whole) {
        Lines lines;
        whole = ForEachPasswordLine(bytes, raw, [&](TPasswordText& text) {
            lines.emplace_back(text.fault, std::string(text.bytes.view()));
            return true;
        });
        return lines;
    };
    const Lines expected = {{F::None, "a"}, {F::None, "b"}, {F::None, "c"}, {F::None, ""}, {F::None, kCafeEuro}};
    const std::string utf8 = "a\r\nb\rc\n\n" + kUtf8 + "\n";
    std::string little = kLittleMark, big = kBigMark;
    for (const char c : std::string("a\r\nb\rc\n\n")) {
        little += std::string{c, '\0'};
        big += std::string{'\0', c};
    }
    little += kUtf16Little + std::string("\n\0", 2);
    big += kUtf16Big;  // no line end at the end
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"UTF-8", utf8}, Case{"UTF-8 with its mark", kUtf8Mark + utf8},
                          Case{"UTF-16LE with its mark", little}, Case{"UTF-16BE with its mark", big}}) {
        F whole = F::None;
        EXPECT_EQ(linesOf(c.bytes, false, whole), expected) << c.what;
        EXPECT_EQ(whole, F::None) << c.what;
    }
    F whole = F::None;
    EXPECT_EQ(linesOf("x\r\n\xFF\n\xC4\x81", false, whole),
              (Lines{{F::None, "x"}, {F::NotUtf8, ""}, {F::OutsideCodePage, ""}}));
    EXPECT_EQ(linesOf("\xFF\r\xC4\x81\n", true, whole), (Lines{{F::None, "\xFF"}, {F::None, "\xC4\x81"}}));
    EXPECT_TRUE(linesOf(std::string("a\0\nb\0\n", 6), false, whole).empty());
    EXPECT_EQ(whole, F::ZeroByte);
    EXPECT_TRUE(linesOf(kLittleMark + "abc", false, whole).empty());
    EXPECT_EQ(whole, F::NotUtf16);
    // The lines after the one that says enough are not given.
    std::size_t given = 0;
    ForEachPasswordLine("a\nb\nc\n", false, [&](TPasswordText&) { return ++given < 2; });
    EXPECT_EQ(given, 2u);
}

}  // namespace
}  // namespace norvane
