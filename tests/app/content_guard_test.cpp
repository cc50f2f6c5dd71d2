// The guard against encrypting twice: the lengths from which text counts,
// random bytes that never trip it, real files of several kinds encrypted and
// decrypted once and twice, and the application asking before it rewrites.
#include "app/content_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "app/content_survey.h"
#include "app/desktop/application.h"
#include "support/fake_user_interface.h"
#include "support/content_fixtures.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// A view into the string's own memory, not a copy. A temporary, as in Bytes(text.substr(1)), is
// good until the end of the full expression that makes it, so the view must not be stored from
// one.
std::span<const unsigned char> Bytes(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Copies the bytes out into an ordinary string, so that results can be compared with fixtures and
// written to files.
std::string Text(const SecureBytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Whether the text is the pattern, a '*' in it standing for any text without a parenthesis.
bool Matches(const std::string& text, const std::string& pattern) {
    // The first '*' is the wildcard; a later one would land in tail and be compared as a plain
    // character. A pattern without a star must equal the text.
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos) return text == pattern;
    const std::string head = pattern.substr(0, star), tail = pattern.substr(star + 1);
    // The length check keeps head and tail from sharing characters: "aba" starts with "ab" and
    // ends with "ba", yet it has 3 characters where the pattern "ab*ba" needs 4. It also keeps the
    // length computed below from wrapping under zero.
    if (text.size() < head.size() + tail.size() || !text.starts_with(head) || !text.ends_with(tail)) return false;
    return text.substr(head.size(), text.size() - head.size() - tail.size()).find_first_of("()") == std::string::npos;
}

// About 6.0e-8. A power of two is exact in a double, so the limit itself carries no rounding.
const double kNegligible = std::ldexp(1.0, -24);

TEST(TextClasses, EachCountsFromTheLengthWhereChanceFallsToOneIn2To24) {
    for (const TTextClass& text : TextClasses()) {
        SCOPED_TRACE(text.encoding);
        // The two checks pin minimum as the smallest length that meets the limit. For us-ascii the
        // chance per byte is 104 / 256 = 0.40625: 19 bytes give about 3.7e-8, which is under the
        // limit, and 18 give about 9.1e-8, which is over it. A changed chance therefore needs its
        // minimum worked out again.
        EXPECT_LE(std::pow(text.chancePerByte, static_cast<double>(text.minimum)), kNegligible);
        EXPECT_GT(std::pow(text.chancePerByte, static_cast<double>(text.minimum - 1)), kNegligible);
    }
}

TEST(TextClasses, TheChancesFollowFromTheBytesEachClassAdmits) {
    // libmagic's table: ASCII text admits BEL..CR, ESC, the printable
    // characters and NEL; ISO-8859 adds 0xA0..0xFF, other 8-bit sets 0x80..0x9F.
    const double ascii = (7 + 1 + 95 + 1) / 256.0;
    EXPECT_DOUBLE_EQ(TextClassOf("us-ascii")->chancePerByte, ascii);
    EXPECT_DOUBLE_EQ(TextClassOf("iso-8859-1")->chancePerByte, ascii + 96 / 256.0);
    // The range 0x80..0x9F has 32 values, but NEL (0x85) lies in it and is counted in ascii
    // already, hence 31. The sums are 104, 200 and 231 of 256 byte values, so the wider the class,
    // the longer its text must be before it counts.
    EXPECT_DOUBLE_EQ(TextClassOf("unknown-8bit")->chancePerByte, ascii + (96 + 31) / 256.0);
    // UTF-8: the growth rate r of valid strings, 1 = sum of count_k / (256 r)^k
    // over sequences of k bytes (ASCII text, then leads of 2, 3 and 4 bytes).
    const double counts[] = {103, 30.0 * 64, 960.0 * 64, 256.0 * 64 * 64};
    // The root lies between these bounds: at r = 0.1 the first term alone is 103 / 25.6, above 1,
    // and at r = 1 the whole sum is about 0.44.
    double low = 0.1, high = 1;
    for (int step = 0; step < 100; ++step) {
        // Bisection: the sum falls as r grows, so a sum above 1 means r is too small and becomes
        // the new low, otherwise the new high. After 100 halvings the two ends agree to the
        // precision of a double.
        const double r = (low + high) / 2;
        double sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += counts[k] / std::pow(256 * r, k + 1);
        (sum > 1 ? low : high) = r;
    }
    EXPECT_NEAR(TextClassOf("utf-8")->chancePerByte, low, 1e-4);
    // An encoding that is not one of the text classes gives a null pointer, so a caller with an
    // encoding it has not checked must test the result before using it.
    EXPECT_EQ(TextClassOf("binary"), nullptr);
}

// UTF-16 text, little-endian with its mark: the code unit given, repeated.
std::string Utf16Of(std::uint32_t unit, std::size_t count) {
    std::string bytes = "\xff\xfe";
    for (std::size_t i = 0; i < count; ++i)
        bytes += {static_cast<char>(unit & 0xff), static_cast<char>(unit >> 8)};
    return bytes;
}

// The UTF-16 rule, asked of every code unit: the share of units it admits
// alone, with the pairs of surrogates, bounds the chance that random bytes
// pass, and text counts from the length where that falls to 2^-24.
TEST(TextClasses, Utf16CountsFromTheLengthWhereChanceFallsToOneIn2To24) {
    std::size_t admitted = 0;
    for (std::uint32_t unit = 0; unit < 0x10000; ++unit)
        if (CountsAsUtf16Text(Bytes(Utf16Of(unit, kUtf16MinimumUnits)))) ++admitted;
    // The ASCII text characters, U+00A0..U+D7FF and U+F900..U+FFFD without the 32 noncharacters U+FDD0..U+FDEF.
    EXPECT_EQ(admitted, 103u + (0xd7ff - 0xa0 + 1) + (0xfffd - 0xf900 + 1) - 32);
    // U+1F600 as its pair of surrogates, D83D DE00, before the text.
    EXPECT_TRUE(CountsAsUtf16Text(
        Bytes(std::string("\xff\xfe\x3d\xd8\x00\xde", 6) + Utf16Of('a', kUtf16MinimumUnits).substr(2))))
        << "a pair of surrogates";
    // The chance that n random units pass: f(n) = a f(n-1) + b f(n-2), a the
    // share admitted alone and b that of the pairs (1024 * 1024 of 2^32); a
    // high surrogate left out at the end at most adds 1024 / 65536 to it. The
    // two byte order marks: 2 of 65536.
    const double a = static_cast<double>(admitted) / 65536, b = std::ldexp(1.0, -12);
    std::vector<double> f{1, a};
    while (f.size() <= kUtf16MinimumUnits)
        f.push_back(a * f.back() + b * f[f.size() - 2]);
    const double mark = std::ldexp(1.0, -15), cut = 1 + 1024.0 / 65536;
    EXPECT_LE(mark * f[kUtf16MinimumUnits] * cut, kNegligible);
    EXPECT_GT(mark * f[kUtf16MinimumUnits - 1], kNegligible);
}

TEST(Recogniser, Utf16TextNeedsItsMarkAndUnitsThatTextHolds) {
    TContentRecogniser& recogniser = SystemRecogniser();
    const std::string words =
        "Notepad's \"Unicode\": Gr\u00fc\u00dfe, \u65e5\u672c\u8a9e, \u041f\u0440\u0438\u0432\u0435\u0442!\r\n";
    // The words as UTF-16 code units, from their UTF-8.
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i < words.size();) {
        const auto c = static_cast<unsigned char>(words[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : 3;
        std::uint32_t unit = length == 1 ? c : length == 2 ? c & 0x1f : c & 0x0f;
        for (std::size_t k = 1; k < length; ++k)
            unit = (unit << 6) | (static_cast<unsigned char>(words[i + k]) & 0x3f);
        units.push_back(unit);
        i += length;
    }
    const auto utf16 = [&](bool bigEndian, std::size_t count, std::optional<std::uint32_t> inserted = {}) {
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t unit = i == count / 2 && inserted ? *inserted : units[i % units.size()];
            const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xff);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    struct Case {
        const char* label;
        std::string bytes;
        bool recognised;
    };
    const std::size_t shortest = kUtf16MinimumUnits;
    const Case cases[] = {
        {"little-endian", utf16(false, shortest), true},
        {"big-endian", utf16(true, shortest), true},
        {"a unit shorter", utf16(false, shortest - 1), false},
        {"without its mark", utf16(false, shortest + 1).substr(2), false},
        {"the other order's mark", "\xfe\xff" + utf16(false, shortest).substr(2), false},
        {"a zero unit", utf16(false, shortest, 0), false},
        {"a control character", utf16(false, shortest, 0x01), false},
        {"a lone low surrogate", utf16(false, shortest, 0xdc00), false},
        {"a noncharacter", utf16(false, shortest, 0xfdd0), false},
        {"a high surrogate cut off at the end", utf16(false, shortest) + "\x3d\xd8", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recogniser.Recognise(Bytes(c.bytes)).recognised, c.recognised) << c.label;
}

TEST(Recogniser, TextCountsFromItsClassesShortestLength) {
    TContentRecogniser& recogniser = SystemRecogniser();
    // Taken from the table rather than written as a number, so the test follows when the class
    // changes.
    const std::size_t shortest = TextClassOf("us-ascii")->minimum;
    // The fixed seed makes the same letters on each run, so a failure can be repeated.
    std::mt19937 generator(5);
    std::string text;
    while (text.size() < shortest)
        text += static_cast<char>('a' + generator() % 26);
    EXPECT_TRUE(recogniser.Recognise(Bytes(text)).recognised) << text;
    // One byte less of the same text must fall short. With the check before it, this shows that
    // the recogniser uses the table's minimum exactly and not a limit of its own.
    EXPECT_FALSE(recogniser.Recognise(Bytes(text.substr(1))).recognised) << text.substr(1);
}

TEST(Recogniser, SignaturesThatChanceGivesDoNotCount) {
    using namespace std::string_literals;
    TContentRecogniser& recogniser = SystemRecogniser();
    const std::string tail = test::PatternBytes(500, 3);
    struct Case {
        const char* label;
        std::string bytes;
        bool recognised;
    };
    // The s suffix matters: it keeps the literal's full length, where a plain C string would end
    // at the \x00 of the audio frame. The refused cases begin like a real format but stop short of
    // proof: gzip's method byte is 5 where deflate is 8, and the PNG has 6 of its 8 signature
    // bytes.
    const Case cases[] = {
        {"gzip", test::GzipOf(std::string(100, 'x')), true},
        {"gzip's two bytes with another method", "\x1f\x8b\x05"s + tail, false},
        {"an MPEG audio frame's sync bits", "\xff\xfb\x90\x00"s + tail, false},
        {"a PNG", test::PngImage(), true},
        {"a PNG's signature cut short", test::PngImage().substr(0, 6), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recogniser.Recognise(Bytes(c.bytes)).recognised, c.recognised) << c.label;
}

// The count from which bytes are skewed: random bytes reach it at most once in
// 2^24 samples. Checked against the exact binomial tail, summed term by term:
// 256 values, each with P(count >= t) for Binomial(4096, 1/256).
TEST(ContentSurvey, RandomBytesAreSkewedAtMostOnceIn2To24Samples) {
    EXPECT_EQ(SkewedCount(kSampleBytes), kSkewedCountOfASample);
    const auto tail = [](std::int64_t n, std::int64_t t) {
        const double p = 1.0 / 256;
        double sum = 0;
        for (std::int64_t k = t; k <= n; ++k)
            sum += std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) +
                            static_cast<double>(k) * std::log(p) + static_cast<double>(n - k) * std::log1p(-p));
        return sum;
    };
    for (const std::int64_t n : {std::int64_t{512}, kSampleBytes, std::int64_t{65536}}) {
        SCOPED_TRACE(n);
        EXPECT_LE(256 * tail(n, SkewedCount(n)), kNegligible);
        // The bound is not far from the truth: a count half-way to the mean is reached far more often.
        const std::int64_t looser = (SkewedCount(n) + n / 256) / 2;
        EXPECT_GT(256 * tail(n, looser), kNegligible);
    }
    // Random samples, text and zeros.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(kSampleBytes));
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(random());
        ASSERT_FALSE(Skewed(bytes)) << i;
    }
    EXPECT_TRUE(Skewed(Bytes(std::string(static_cast<std::size_t>(kSampleBytes), '\0'))));
    std::string text;
    while (text.size() < static_cast<std::size_t>(kSampleBytes))
        text += "Grüße aus Köln: der Dom, der Rhein und ein Kölsch am Abend. ";
    EXPECT_TRUE(Skewed(Bytes(text.substr(0, static_cast<std::size_t>(kSampleBytes)))));
}

// The samples lie past the first bytes, within the file, the last one at its end.
TEST(ContentSurvey, SamplesSpreadThroughTheFileAndItsEnd) {
    for (const std::int64_t size : {std::int64_t{0}, 2 * kSampleBytes - 1, 2 * kSampleBytes, std::int64_t{1} << 20,
                                    (std::int64_t{3} << 30) + 17}) {
        SCOPED_TRACE(size);
        const std::vector<std::int64_t> offsets = SampleOffsets(size);
        if (size < 2 * kSampleBytes) {
            EXPECT_TRUE(offsets.empty());
            continue;
        }
        ASSERT_FALSE(offsets.empty());
        EXPECT_LE(offsets.size(), static_cast<std::size_t>(kSpreadSamples + 1));
        EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
        EXPECT_GE(offsets.front(), kSampleBytes);
        EXPECT_EQ(offsets.back(), size - kSampleBytes);
    }
    EXPECT_EQ(SampleOffsets(std::int64_t{1} << 30).size(), static_cast<std::size_t>(kSpreadSamples + 1));
}

// Random files of every size from 0 to 4096 bytes, encrypted and encrypted
// again (and decrypted) under one password, never trip the guard.
TEST(ContentGuard, RandomFilesNeverTripIt) {
    TContentRecogniser& recogniser = SystemRecogniser();
    TSession session("correct horse");
    // The budget equals the largest size the loop reaches, so one kept stretch of key stream can
    // serve all the readings.
    session.KeepKeyStream(static_cast<std::int64_t>(kExaminedBytes));
    std::mt19937 generator(20240611);
    // The upper bound is included, so a file that fills the examined length exactly is tried, as
    // is the empty one.
    for (std::size_t size = 0; size <= kExaminedBytes; ++size) {
        std::string file(size, '\0');
        for (char& byte : file)
            byte = static_cast<char>(generator());
        const TContentReading reading = ReadContent(session, Bytes(file), recogniser);
        const TContentVerdict plain = reading.Verdict();
        // The encrypted file reads as the plain one the other way round: it
        // looks like the plain file's result and decrypts to the plain file.
        const TContentVerdict encrypted = TContentReading{reading.result, reading.file}.Verdict();
        // ASSERT ends the test at the first size that trips the guard; EXPECT could repeat the
        // failure for thousands of sizes.
        ASSERT_FALSE(GuardStops(plain, actEncipher)) << size << " bytes";
        ASSERT_FALSE(GuardStops(plain, actDecipher)) << size << " bytes";
        ASSERT_FALSE(GuardStops(encrypted, actEncipher)) << size << " bytes, encrypted";
        ASSERT_FALSE(GuardStops(encrypted, actDecipher)) << size << " bytes, encrypted";
    }
}

// Each file plain and encrypted, encrypted and decrypted: the guard stops
// encrypting an encrypted file and decrypting a plain one when it can tell
// them apart, and nothing else.
TEST(ContentGuard, RealFilesOfSeveralKinds) {
    TContentRecogniser& recogniser = SystemRecogniser();
    TSession session("secret");
    for (const test::ContentFixture& fixture : test::ContentFixtures()) {
        SCOPED_TRACE(fixture.label);
        const std::string plain = fixture.content;
        // The encrypted content is made through the session itself, without the guard, so both
        // states of a fixture can be read whatever the guard would say.
        const std::string encrypted = Text(session.TransformBytes(Bytes(plain), actEncipher));
        const TContentVerdict plainVerdict = ReadContent(session, Bytes(plain), recogniser).Verdict();
        const TContentVerdict encryptedVerdict = ReadContent(session, Bytes(encrypted), recogniser).Verdict();
        EXPECT_FALSE(GuardStops(plainVerdict, actEncipher)) << "encrypting once";
        EXPECT_EQ(GuardStops(encryptedVerdict, actEncipher), fixture.tellable) << "encrypting twice";
        EXPECT_FALSE(GuardStops(encryptedVerdict, actDecipher)) << "decrypting once";
        EXPECT_EQ(GuardStops(plainVerdict, actDecipher), fixture.tellable) << "decrypting twice";
        // The verdicts are checked besides the guard's answers, because a guard that does not stop
        // could come from more than one verdict. A fixture that is not tellable must read as
        // CannotTell in both states, and then neither command is stopped.
        EXPECT_EQ(plainVerdict, fixture.tellable ? TContentVerdict::NotEncrypted : TContentVerdict::CannotTell);
        EXPECT_EQ(encryptedVerdict,
                  fixture.tellable ? TContentVerdict::EncryptedUnderThisPassword : TContentVerdict::CannotTell);
    }
}

TEST(ContentGuard, WhatItSays) {
    // The reason has no full stop at its end, since the application's question goes on with one
    // and then "Encrypt it anyway?" on a new line. The name is put in as given, a bare name here
    // and a full path in the questions below.
    EXPECT_EQ(GuardReason("a.pdf", actEncipher),
              "a.pdf looks encrypted under this password already; encrypting it again would decrypt it");
    EXPECT_EQ(GuardReason("a.pdf", actDecipher),
              "a.pdf does not look encrypted under this password; decrypting it would encrypt it");
}

// An application whose password is confirmed, and a plain PDF on disk. The order of the members
// counts: app takes ui and name is built from dir, so ui and dir must be declared before them.
class GuardedApplication : public ::testing::Test {
protected:
    test::FakeUserInterface ui;
    TNorvaneApplication app{ui, "/home/user/"};
    test::TempDir dir;
    const std::string pdf = test::PdfDocument();
    std::string name = dir.Path("document.pdf");

    void SetUp() override {
        app.FormShow();
        app.PasswordDlg().Password.SetText("secret");
        app.RunHandler([&] { app.OKBtnClick(); });
        // The first encryption asks for the password a second time; the equal answer waits here so
        // that the tests can encrypt without further steps.
        ui.passwordAgain = "secret";
        test::WriteFile(name, pdf);
    }
    // Queues the file's name as the answer to the file dialog and then runs the button's handler
    // as a click would. Button1Click encrypts and Button2Click decrypts.
    void Command(void (TNorvaneApplication::*handler)()) {
        ui.answers.push_back(name);
        app.RunHandler([&] { (app.*handler)(); });
    }
};

TEST_F(GuardedApplication, EncryptingAnEncryptedFileAsksAndNoLeavesItUntouched) {
    Command(&TNorvaneApplication::Button1Click);
    // Encrypting a plain file must not ask. These are ASSERTs because the rest of the test means
    // something only if the file is now really encrypted.
    ASSERT_TRUE(ui.questions.empty());
    const std::string encrypted = test::ReadFile(name);
    ASSERT_NE(encrypted, pdf);

    ui.yes = false;
    Command(&TNorvaneApplication::Button1Click);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], name +
                                   " looks encrypted under this password already; encrypting it again would decrypt "
                                   "it.\nEncrypt it anyway?");
    EXPECT_EQ(test::ReadFile(name), encrypted);
    // The one message is that of the first encryption; the refused command must add none.
    EXPECT_EQ(ui.messages.size(), 1u) << "no message after No";

    ui.yes = true;  // Yes does as asked
    Command(&TNorvaneApplication::Button1Click);
    // Encrypting again under the same password undoes the first pass, so the file is the PDF once
    // more. This is the outcome the question warned of.
    EXPECT_EQ(test::ReadFile(name), pdf);
}

TEST_F(GuardedApplication, DecryptingAPlainFileAsks) {
    ui.yes = false;
    Command(&TNorvaneApplication::Button2Click);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(
        ui.questions[0],
        name + " does not look encrypted under this password; decrypting it would encrypt it.\nDecrypt it anyway?");
    EXPECT_EQ(test::ReadFile(name), pdf);
}

// A file that a command stopped part-way left encrypted up to a byte and plain
// after it: the desktop program asks before decrypting it (and encrypting it),
// as it asks of a file encrypted already, and says it is partly encrypted.
TEST_F(GuardedApplication, APartlyEncryptedFileAsksBothWays) {
    std::string text;
    for (int line = 0; text.size() < 256 * 1024; ++line)
        text += "Line " + std::to_string(line) + " of a letter that was being encrypted when the power went.\n";
    test::WriteFile(name, text);
    Command(&TNorvaneApplication::Button1Click);
    ASSERT_TRUE(ui.questions.empty());
    const std::string half = test::ReadFile(name).substr(0, text.size() / 2) + text.substr(text.size() / 2);
    test::WriteFile(name, half);
    ui.yes = false;
    using THandler = void (TNorvaneApplication::*)();
    for (const THandler handler : {&TNorvaneApplication::Button2Click, &TNorvaneApplication::Button1Click}) {
        ui.questions.clear();
        Command(handler);
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_TRUE(
            ui.questions[0].starts_with(name + " looks partly encrypted under this password, up to about byte "))
            << ui.questions[0];
        EXPECT_TRUE(ui.questions[0].ends_with(handler == &TNorvaneApplication::Button2Click ? "\nDecrypt it anyway?"
                                                                                            : "\nEncrypt it anyway?"))
            << ui.questions[0];
        EXPECT_TRUE(test::ReadFile(name) == half);
    }
    // Opened (named at the start, or dropped on the window): it says so, and offers neither command.
    ui.questions.clear();
    ui.errors.clear();
    app.RunHandler([&] { app.OpenFile(name); });
    EXPECT_TRUE(ui.questions.empty());
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_TRUE(ui.errors[0].starts_with(name + " looks partly encrypted under this password, up to about byte "))
        << ui.errors[0];
    EXPECT_TRUE(ui.errors[0].ends_with(". Encrypting or decrypting it would not put it right.")) << ui.errors[0];
    EXPECT_TRUE(test::ReadFile(name) == half);
}

TEST_F(GuardedApplication, OpeningAFileOffersTheCommandThatMakesSense) {
    // The question decides which answer is used: yes for a question about one command, choice when
    // the user must pick between two.
    struct Case {
        const char* label;
        std::string content;
        std::string question;  // after the file's name; * stands for the rest of the type's description
        TCommandChoice choice;
        std::string result;
    };
    // A session of the test's own under the application's password gives the expected bytes
    // without going through the code being tested.
    TSession session("secret");
    const std::string encrypted = Text(session.TransformBytes(Bytes(pdf), actEncipher));
    const std::string random = test::PatternBytes(300, 9);
    const std::string randomEncrypted = Text(session.TransformBytes(Bytes(random), actEncipher));
    const Case cases[] = {
        {"an encrypted file: Decrypt", encrypted,
         " looks encrypted under this password (it decrypts to PDF document, version 1.7*).\nDecrypt it?",
         TCommandChoice::Neither, pdf},
        {"a plain file: Encrypt", pdf, " is not encrypted (PDF document, version 1.7*).\nEncrypt it?",
         TCommandChoice::Neither, encrypted},
        {"random bytes: which command", random,
         " is not recognised either way: a wrong password, or a type that NORVANE does not know.\nEncrypt it or "
         "decrypt it?",
         TCommandChoice::Encrypt, randomEncrypted},
        {"an empty file: which command", "", " is empty.\nEncrypt it or decrypt it?", TCommandChoice::Neither, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::WriteFile(name, c.content);
        ui.questions.clear();
        ui.yes = true;
        // Both answers are set before each file. The first two cases expect a rewritten file
        // although choice is Neither, so they pass only if the plain yes was what the application
        // acted on.
        ui.command = c.choice;
        app.RunHandler([&] { app.OpenFile(name); });
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_TRUE(Matches(ui.questions[0], name + c.question)) << ui.questions[0];
        EXPECT_EQ(test::ReadFile(name), c.result);
    }
}

TEST_F(GuardedApplication, AFileNamedAtTheStartIsOpenedOnceThePasswordIsConfirmed) {
    struct Case {
        const char* label;
        bool cancelledFirst;  // the dialog cancelled, the password entered later (Ctrl+P)
    };
    for (const Case c : {Case{"at once", false}, Case{"after a Cancel", true}}) {
        SCOPED_TRACE(c.label);
        test::FakeUserInterface ui2;
        ui2.passwordAgain = "secret";
        TNorvaneApplication started{ui2, "/home/user/"};
        TSession session("secret");
        test::WriteFile(name, Text(session.TransformBytes(Bytes(pdf), actEncipher)));
        started.SetFileToOpen(name);
        started.FormShow();
        if (c.cancelledFirst) {
            started.RunHandler([&] { started.CancelBtnClick(); });
            started.RunHandler([&] { started.EnterPasswordClick(); });
        }
        EXPECT_TRUE(ui2.questions.empty());
        started.PasswordDlg().Password.SetText("secret");
        started.RunHandler([&] { started.OKBtnClick(); });
        ASSERT_EQ(ui2.questions.size(), 1u);
        EXPECT_NE(ui2.questions[0].find("Decrypt it?"), std::string::npos);
        EXPECT_EQ(test::ReadFile(name), pdf);
        EXPECT_EQ(ui2.messages, std::vector<std::string>{"Decrypted - " + name});
    }
}

TEST_F(GuardedApplication, AFileDroppedOnTheWindowIsOpened) {
    // No leaves the PDF as it is; the wording of the question is enough to show that the dropped
    // file was read and found plain.
    ui.yes = false;
    app.RunHandler([&] { app.FormDrop({name}); });
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("Encrypt it?"), std::string::npos);
    // The number of paths is what counts, not whether they differ: the same name twice is refused
    // too.
    app.RunHandler([&] { app.FormDrop({name, name}); });
    EXPECT_EQ(ui.errors, std::vector<std::string>{"Drop one file at a time."});
}

}  // namespace
}  // namespace norvane
