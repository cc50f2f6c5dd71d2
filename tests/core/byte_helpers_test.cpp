// The shared byte and word functions, and the Windows-1252 text helpers.
#include "norvane/core/byte_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "norvane/core/ansi_text.h"

namespace norvane {
namespace {

TEST(ByteHelpers, XorBuffersIntoEitherInput) {
    unsigned char a[] = {0x0F, 0xF0, 0xAA};
    const unsigned char b[] = {0xFF, 0xFF, 0xAA};
    XorBuffers(a, b, 3, a);
    EXPECT_EQ(std::memcmp(a, "\xF0\x0F\x00", 3), 0);
    XorBuffers(a, b, 0, a);  // a count of 0 does nothing
    EXPECT_EQ(a[0], 0xF0);
}

TEST(ByteHelpers, CompareBytesGivesTheFirstUnsignedDifference) {
    struct Case {
        const char* a;
        const char* b;
        std::int64_t count;
        int result;
    };
    const Case cases[] = {
        {"abc", "abc", 3, 0}, {"abc", "abd", 3, 'c' - 'd'}, {"abc", "abd", 2, 0}, {"\xFF", "\x01", 1, 254},
        {"x", "y", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareBytes(c.a, c.b, c.count), c.result) << c.a << " " << c.b;
}

TEST(ByteHelpers, Swaps) {
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);

    unsigned char words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SwapBytes32Buffer(words, words, 2);  // in place
    const unsigned char swapped[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(words, swapped, 8), 0);
    SwapBytes32Buffer(words, words, 0);
    SwapBytes32Buffer(words, words, -1);
    EXPECT_EQ(std::memcmp(words, swapped, 8), 0);
}

TEST(ByteHelpers, RandomizeBuffer) {
    unsigned char zero = 0;
    EXPECT_EQ(RandomizeBuffer(0, &zero, 1), 1u);  // state 0*k+1, top byte 0
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(RandomizeBuffer(1234, &zero, 0), 1234u);
    EXPECT_EQ(RandomizeBuffer(1234, nullptr, 5), 1234u);

    // The old bytes take part in the sequence: the same seed over other bytes differs.
    unsigned char a[16] = {}, b[16] = {};
    b[0] = 1;
    RandomizeBuffer(99, a, 16);
    RandomizeBuffer(99, b, 16);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
}

TEST(AnsiText, CaseInsensitiveForAsciiAndWindows1252Letters) {
    EXPECT_TRUE(AnsiSameText("TCipher_IDEA", "tcipher_idea"));
    EXPECT_TRUE(AnsiSameText("\xC4\x8A\x9F", "\xE4\x9A\xFF"));  // Ä Š Ÿ / ä š ÿ
    EXPECT_FALSE(AnsiSameText("\xD7", "\xF7"));                 // × and ÷ are no letters
    EXPECT_FALSE(AnsiSameText("abc", "abcd"));
}

TEST(AnsiText, TrimAndDisplayName) {
    EXPECT_EQ(TrimBlanks(" \t\x01 a b\r\n "), "a b");
    EXPECT_EQ(TrimBlanks("  "), "");
    EXPECT_EQ(ClassDisplayName("TCipher_Blowfish"), "Blowfish");
    EXPECT_EQ(ClassDisplayName("TStringFormat_HEX_X"), "HEX_X");
    EXPECT_EQ(ClassDisplayName("TProtection"), "TProtection");
    EXPECT_EQ(ClassDisplayName(""), "");
}

}  // namespace
}  // namespace norvane
