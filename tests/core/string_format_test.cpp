// Text formats: the worked examples as a table, the messages, the registry,
// and the round trip of every length through every format.
#include "norvane/core/string_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "norvane/core/format_hex.h"
#include "norvane/core/format_mime64.h"
#include "norvane/core/format_uu.h"
#include "support/test_support.h"

namespace norvane {
namespace {

using std::string_literals::operator""s;

// One row type serves both directions: EncodeCase reads `bytes` and expects `text`, DecodeCase the
// reverse.
struct ConversionCase {
    const char* label;
    std::int32_t code;
    // A std::string instead of a char pointer, so that zero bytes count; rows that hold one need
    // the s suffix, or the value would end at the zero.
    std::string bytes;
    std::string text;
};

// Bytes -> text: each row is one of the worked examples of the formats.
const ConversionCase kEncodeCases[] = {
    {"base64 abc", fcDefault, "abc", "YWJj"},
    {"base64 one zero byte", fcDefault, "\0"s, "AA=="},
    {"base64 explicit code", fcMime64, "abc", "YWJj"},
    {"hex two bytes", fcHex, "\xAB\xCD", "ABCD"},
    {"hexl two bytes", fcHexLower, "\xAB\xCD", "abcd"},
    {"hex abc", fcHex, "abc", "616263"},
    {"hexl abc", fcHexLower, "abc", "616263"},
    {"uu abc", fcUU, "abc", "#86)C"},
    {"xx abc", fcXX, "abc", "1MK7X"},
    {"uu a", fcUU, "a", "!80``"},
    {"xx a", fcXX, "a", "-ME++"},
    {"copy", fcCopy, "a\0\xFF"s, "a\0\xFF"s},
    {"code 0", fcNone, "abc", ""},
};

// Text -> bytes.
const ConversionCase kDecodeCases[] = {
    {"base64 abc", fcDefault, "abc", "YWJj"},
    {"base64 missing padding", fcDefault, "a", "YQ"},
    {"base64 only padding", fcDefault, "", "===="},
    {"base64 line end counts toward padding", fcDefault, "abc\0"s, "YWJj\r\n"},
    {"hex upper", fcHex, "\xAB\xCD", "ABCD"},
    {"hex lower read by upper", fcHex, "\xAB\xCD", "abcd"},
    {"hexl upper read by lower", fcHexLower, "\xAB\xCD", "ABCD"},
    {"hexl lower", fcHexLower, "\xAB\xCD", "abcd"},
    {"hex separated", fcHex, "\x1F\x2E", "1F 2E"},
    {"hex dollar prefix", fcHex, "\x1F", "$1F"},
    {"hex 0x prefix", fcHex, "\x1F", "0x1F"},
    {"hex h suffix", fcHex, "\x1F", "1Fh"},
    {"hex marker discards what came before", fcHex, "\xCD", "ab$cd"},
    {"hex odd digit dropped", fcHex, "\x1F", "1F2"},
    {"uu abc", fcUU, "abc", "#86)C"},
    {"xx abc", fcXX, "abc", "1MK7X"},
    {"uu a", fcUU, "a", "!80``"},
    {"uu line ends inside a line are skipped", fcUU, "abc", "#86\r\n)C"},
    {"uu group cut short keeps whole bytes", fcUU, "a", "!80"},
    {"code 0", fcNone, "", "YWJj"},
};

class EncodeCase : public ::testing::TestWithParam<ConversionCase> {};
TEST_P(EncodeCase, GivesTheText) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(BytesToText(c.bytes, c.code), c.text);
}
// The labels contain spaces, which GoogleTest does not accept in test names, so the row's index
// names the case. A row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Examples, EncodeCase, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& testCase) { return std::to_string(testCase.index); });

// Decoding accepts more than encoding produces. In "!80" the count symbol ! is 33 - 32 = 1 byte; 8
// stands for 24 and 0 for 16, so the byte is 24 * 4 + 16 / 16 = 97, the letter a, although the two
// padding symbols are absent.
class DecodeCase : public ::testing::TestWithParam<ConversionCase> {};
TEST_P(DecodeCase, GivesTheBytes) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(TextToBytes(c.text, c.code), c.bytes) << c.label;
}
INSTANTIATE_TEST_SUITE_P(Examples, DecodeCase, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& testCase) { return std::to_string(testCase.index); });

struct ErrorCase {
    const char* label;
    // Picks the direction: true decodes `input` with TextToBytes, false encodes it with
    // BytesToText.
    bool toBytes;
    std::int32_t code;
    std::string input;
    std::string message;
};

// A UU count symbol is the count plus 32: N is 78, thus 46, beyond the 45 bytes of a full line. A
// line end between UU lines is refused, though kDecodeCases has one inside a line skipped.
const ErrorCase kErrorCases[] = {
    {"unregistered code to text", false, 2, "abc", "String Format \"2\" not exists."},
    {"unregistered code to bytes", true, 2, "abc", "String Format \"2\" not exists."},
    {"negative unregistered code", true, -7, "abc", "String Format \"-7\" not exists."},
    {"base64 with a foreign character", true, fcDefault, "YWJj!", "Input is not an valid MIME Base 64 Format."},
    {"hex g", true, fcHex, "1g", "Input is not an valid Hexadecimal Format."},
    {"hex G", true, fcHex, "1G", "Input is not an valid Hexadecimal Format."},
    {"hexl G", true, fcHexLower, "1G", "Input is not an valid Hexadecimal lowercase Format."},
    {"uu line end between lines", true, fcUU, "#86)C\r\n#86)C", "Input is not an valid UU Coding Format."},
    {"uu count above 45", true, fcUU, "N", "Input is not an valid UU Coding Format."},
    {"xx foreign character", true, fcXX, "1MK7X!", "Input is not an valid XX Coding Format."},
};

class ErrorCaseTest : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(ErrorCaseTest, RaisesTheMessage) {
    const ErrorCase& c = GetParam();
    try {
        if (c.toBytes)
            TextToBytes(c.input, c.code);
        else
            BytesToText(c.input, c.code);
        FAIL() << c.label << ": no exception";
    } catch (const EStringFormat& e) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.label;
    }
}
INSTANTIATE_TEST_SUITE_P(Messages, ErrorCaseTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& testCase) { return std::to_string(testCase.index); });

// Base64 turns 3 bytes into 4 characters. 16 bytes make 5 groups and 1 byte over: 6 * 4 = 24
// characters with two pads. 32 bytes make 10 groups and 2 over: 44 characters with one pad, so
// index 42 holds a data character.
TEST(StringFormat, Base64LengthsAndPadding) {
    const std::string sixteen((BytesToText(std::string(16, '\x5A'), fcDefault)).view());
    EXPECT_EQ(sixteen.size(), 24u);
    EXPECT_EQ(sixteen.substr(22), "==");
    const std::string thirtyTwo((BytesToText(std::string(32, '\x5A'), fcDefault)).view());
    EXPECT_EQ(thirtyTwo.size(), 44u);
    EXPECT_EQ(thirtyTwo.back(), '=');
    EXPECT_NE(thirtyTwo[42], '=');
}

TEST(StringFormat, UULinesOf45Bytes) {
    const std::string text((BytesToText(std::string(45, 'x'), fcUU)).view());
    // One count symbol and 45 / 3 * 4 = 60 data symbols.
    EXPECT_EQ(text.size(), 61u);
    EXPECT_EQ(text[0], 'M');  // count symbol of 45
    const std::string twoLines((BytesToText(std::string(46, 'x'), fcUU)).view());
    // The 46th byte takes a line of its own: a count symbol and one padded group of 4.
    EXPECT_EQ(twoLines.size(), 61u + 5u);
    EXPECT_EQ(twoLines[61], '!');  // the next line's count follows directly
}

// Code 2 is unregistered and raises in kErrorCases, so an empty result shows that the input is
// looked at before the code.
TEST(StringFormat, EmptyOrNullInputNeverConsultsTheRegistry) {
    EXPECT_EQ(BytesToText("", 2), "");
    EXPECT_EQ(TextToBytes("", 2), "");
    EXPECT_EQ(BytesToText(nullptr, 5, 2), "");
    EXPECT_EQ(TextToBytes(nullptr, 5, 2), "");
}

TEST(StringFormat, NegativeLengthStopsAtTheFirstZeroByte) {
    const char data[] = "ab\0cd";
    EXPECT_EQ(BytesToText(data, -1, fcHex), "6162");
    // The literal is split because \063 would be read as a single octal escape. The 63 after the
    // zero byte is valid hex and would add a c if decoding ran on.
    EXPECT_EQ(TextToBytes("6162\0"
                          "63",
                          -1, fcHex),
              "ab");
    EXPECT_EQ(BytesToText("\0abc", -1, fcHex), "");
}

TEST(StringFormat, HexOfBytes) {
    const unsigned char bytes[] = {0x00, 0xAB, 0xFF};
    EXPECT_EQ(HexOfBytes(bytes, 3), "00ABFF");
    EXPECT_EQ(HexOfBytes(bytes, 0), "");
    // Here a negative length means no bytes; it does not search for a zero byte as BytesToText
    // does.
    EXPECT_EQ(HexOfBytes(bytes, -1), "");
}

TEST(StringFormat, EveryLengthRoundTripsThroughEveryFormat) {
    // An empty registry would let the loops pass without checking anything.
    ASSERT_FALSE(StringFormatRegistry().empty());
    for (const TStringFormat* format : StringFormatRegistry()) {
        // 200 bytes reach into a fifth UU line (4 * 45 = 180), and the lengths leave all
        // remainders of 3, hence full and padded last groups.
        for (std::size_t length = 1; length <= 200; ++length) {
            const std::string bytes = test::PatternBytes(length, static_cast<std::uint32_t>(length));
            const std::string text((BytesToText(bytes, format->FormatCode())).view());
            ASSERT_EQ(TextToBytes(text, format->FormatCode()), bytes) << format->FormatName() << " " << length;
        }
    }
}

TEST(StringFormat, DecodingNeverGivesMoreBytesThanCharacters) {
    // Texts that end inside a group or before a line's symbols.
    for (const char* text : {"!80", "#8", "M", "!8", "\"8", "M!!!!"}) {
        // Calls the format directly, not through TextToBytes. M announces 45 bytes with no symbols
        // behind it, and in "M!!!!" the four symbols can carry 3 at most.
        const std::string bytes((TStringFormat_UU::Class()->DecodeText(text, std::strlen(text))).view());
        EXPECT_LE(bytes.size(), std::strlen(text)) << text;
    }
}

TEST(StringFormatRegistry, StartUpOrderNamesAndCodes) {
    const std::vector<const TStringFormat*> registry = StringFormatRegistry();
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {1, "copy Input to Output"}, {16, "Hexadecimal"},  {1016, "Hexadecimal lowercase"},
        {4196, "MIME Base 64"},      {21845, "UU Coding"}, {22616, "XX Coding"},
    };
    ASSERT_EQ(registry.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(registry[i]->FormatCode(), expected[i].first);
        EXPECT_EQ(registry[i]->FormatName(), expected[i].second);
    }
    // -1 is not among the registered codes above; it finds MIME Base 64, which is listed under
    // 4196.
    EXPECT_EQ(FindStringFormat(-1), TStringFormat_MIME64::Class());
    EXPECT_EQ(FindStringFormat(2), nullptr);
}

// A format that supplies no name of its own and can take another's code.
class TStringFormat_Probe : public TStringFormat {
public:
    explicit TStringFormat_Probe(std::int32_t code) : FCode(code) {}
    // FormatName is not overridden, and the test below expects it to give "Probe", this name
    // without the TStringFormat_ prefix.
    const char* ClassName() const override { return "TStringFormat_Probe"; }
    std::int32_t FormatCode() const override { return FCode; }

private:
    std::int32_t FCode;
};

TEST(StringFormatRegistry, ReRegistrationTakesThePlaceAndCodeMinusOneIsSkipped) {
    const TStringFormat_Probe sameCodeAsHex(fcHex);
    const TStringFormat_Probe minusOne(fcDefault);
    const auto before = StringFormatRegistry();
    RegisterStringFormats({&sameCodeAsHex, &minusOne, nullptr});
    const auto after = StringFormatRegistry();
    // The registry holds pointers and the probes are locals, so Hexadecimal must return before
    // they go out of scope. This comes ahead of the ASSERT, which leaves the test on failure and
    // would skip it.
    RegisterStringFormats({TStringFormat_HEX::Class()});  // put the registry back

    // The probe took over Hexadecimal's entry at index 1, and neither the code -1 nor the null
    // pointer added one.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[1], &sameCodeAsHex);
    EXPECT_EQ(sameCodeAsHex.FormatName(), "Probe");
    EXPECT_EQ(StringFormatRegistry(), before);
}

}  // namespace
}  // namespace norvane
