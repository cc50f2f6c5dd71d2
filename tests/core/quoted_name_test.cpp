// Names in messages: unchanged while every character prints; otherwise quoted
// exactly as GNU coreutils 9.1 quotes them in its messages (cat in the
// C.UTF-8 locale), and read back to the same bytes by bash.
#include "norvane/core/quoted_name.h"

#include <gtest/gtest.h>

#include "support/process.h"

namespace norvane {
namespace {

struct QuotedCase {
    std::string name, quoted;
};

// The quoted forms are what coreutils wrote for these names.
const std::vector<QuotedCase> kCases = {
    {"plain", "plain"},
    {"plain name", "plain name"},
    {"caf\xC3\xA9", "caf\xC3\xA9"},
    {"q'", "q'"},
    {"", ""},
    {"a\nb", "'a'$'\\n''b'"},
    {"\n", "''$'\\n'"},
    {"a\n\nb", "'a'$'\\n\\n''b'"},
    {"esc\x1B[31mred", "'esc'$'\\033''[31mred'"},
    {"it's\n", "'it'\\''s'$'\\n'"},
    {"del\x7F", "'del'$'\\177'"},
    {"c1\xC2\x9Bx", "'c1'$'\\302\\233''x'"},
    {"bad\x9Bx", "'bad'$'\\233''x'"},
    {"tab\there", "'tab'$'\\t''here'"},
    {"x\x01\x02y", "'x'$'\\001\\002''y'"},
    {"\n'/x", "''$'\\n'\\''/x'"},
    {"'\n/x", "''\\'''$'\\n''/x'"},
    {"a'\nb/x", "'a'\\'''$'\\n''b/x'"},
    {"a\n'b/x", "'a'$'\\n'\\''b/x'"},
    {"\a\b\v\f\r/x", "''$'\\a\\b\\v\\f\\r''/x'"},
    {"\x1F/x", "''$'\\037''/x'"},
    {"nope/a\n'", "'nope/a'$'\\n'\\'''"},
    {"nope/'\n'", "'nope/'\\'''$'\\n'\\'''"},
};

TEST(QuotedName, AsCoreutilsQuotesIt) {
    for (const QuotedCase& c : kCases)
        EXPECT_EQ(QuotedName(c.name), c.quoted) << c.quoted;
}

// Broken UTF-8 is quoted byte by byte; well-formed characters beyond ASCII print.
TEST(QuotedName, EveryByteThatIsNoCharacterIsQuoted) {
    EXPECT_EQ(QuotedName(std::string("a\0b", 3)), "'a'$'\\000''b'");
    EXPECT_EQ(QuotedName("\xC3"), "''$'\\303'");                  // cut short
    EXPECT_EQ(QuotedName("\xC0\xAF"), "''$'\\300\\257'");         // overlong "/"
    EXPECT_EQ(QuotedName("\xED\xA0\x80"), "''$'\\355\\240\\200'");  // a surrogate
    EXPECT_EQ(QuotedName("\xF4\x90\x80\x80"), "''$'\\364\\220\\200\\200'");  // beyond U+10FFFF
    EXPECT_EQ(QuotedName("\xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0"), "\xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0");
}

#ifndef _WIN32
// What the shell makes of the quoted form is the name itself.
TEST(QuotedName, BashReadsItBack) {
    for (const QuotedCase& c : kCases) {
        if (c.name.empty() || c.name == c.quoted) continue;
        const test::ProcessResult result = test::RunProcess({"/bin/bash", "-c", "printf %s " + c.quoted});
        EXPECT_EQ(result.out, c.name) << c.quoted;
    }
}
#endif

}  // namespace
}  // namespace norvane
