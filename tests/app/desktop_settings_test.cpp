// Sizes as the user writes them, the desktop program's settings file and its
// option, and which of them wins.
#include "app/desktop/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/key_stream_budget.h"
#include "platform/settings_folder.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// The table checks parsing in one direction. The loop after it goes from number to text and back,
// so ParseByteSize and ByteSizeName must agree on the notation.
TEST(ByteSizes, ParseAsWritten) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> bytes;
    };
    // K, M and G count in powers of 1024, in either case, and a bare number is bytes. A sign, a
    // fraction, a space, a longer unit or a missing number gives nullopt, not a partial value. The
    // last two rows overflow in different places: twenty nines do not fit 64 bits as digits, while
    // 9999999999 does and only goes over the limit once multiplied by 2^30.
    const Case cases[] = {
        {"0", 0},
        {"4096", 4096},
        {"64K", 64 << 10},
        {"64k", 64 << 10},
        {"256M", std::int64_t{256} << 20},
        {"1G", std::int64_t{1} << 30},
        {"3g", std::int64_t{3} << 30},
        {"", std::nullopt},
        {"M", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"1.5G", std::nullopt},
        {"12 M", std::nullopt},
        {"1T", std::nullopt},
        {"64MiB", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"9999999999G", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseByteSize(c.text), c.bytes) << c.text;
    // 1000 and 2^30 + 1 are no whole number of K, M or G. A name rounded to 1G would lose the last
    // byte and fail here.
    for (const std::int64_t bytes : {std::int64_t{0}, std::int64_t{1000}, std::int64_t{3} << 10, std::int64_t{5} << 20,
                                     std::int64_t{1} << 30, (std::int64_t{1} << 30) + 1})
        EXPECT_EQ(ParseByteSize(ByteSizeName(bytes)), bytes) << ByteSizeName(bytes);
}

// Every line that is not understood is named by its number, so that a
// misspelt setting never leaves the budget at its default unsaid; then no
// setting of the file is taken.
TEST(DesktopSettings, TheFileIsReadLineByLine) {
    test::TempDir dir;
    const std::string name = dir.Path("norvane.conf");
    struct Case {
        std::string text;
        std::optional<std::int64_t> bytes;
        std::vector<std::string> problems;  // each after "NAME, line "
    };
    const std::string comments(64 * 1024 - 21, '#');  // with the setting below, 64 KiB exactly
    const Case cases[] = {
        {"keep-key-stream = 64M\n", std::int64_t{64} << 20, {}},
        {"# a comment\n\n  keep-key-stream=0  \r\n", 0, {}},
        {"keep-key-stream = 1K\nkeep-key-stream = 2K\n", 2048, {}},  // the last one holds
        {"# keep-key-stream = 1K\n", std::nullopt, {}},
        {"", std::nullopt, {}},
        {comments + "\nkeep-key-stream = 1K", 1024, {}},
        {"keep-key-stream = lots\n", std::nullopt, {"1: 'lots' is no size (a number of bytes, or with K, M or G after it)"}},
        {"keep-key-stream\n", std::nullopt, {"1: keep-key-stream has no value"}},
        {"keep-key-streams = 0\n", std::nullopt,
         {"1: 'keep-key-streams' is not a setting; the one setting is keep-key-stream"}},
        {"keep-key-stream = 0\nother = 5\n", std::nullopt,
         {"2: 'other' is not a setting; the one setting is keep-key-stream"}},
        {"# the budget\nkeep-key-stream 0\n\nkeep_key_stream=1K\n\x1b[2J\n", std::nullopt,
         {"2: 'keep-key-stream 0' is not a setting: a line is \"name = value\"",
          "4: 'keep_key_stream' is not a setting; the one setting is keep-key-stream",
          "5: ''$'\\033''[2J' is not a setting: a line is \"name = value\""}},
    };
    for (const Case& c : cases) {
        test::WriteFile(name, c.text);
        const TBudgetSetting setting = ReadBudgetSetting(name);
        EXPECT_EQ(setting.bytes, c.bytes) << c.text;
        std::string expected;
        for (const std::string& problem : c.problems)
            expected += (expected.empty() ? "" : "\n") + name + ", line " + problem;
        EXPECT_EQ(setting.problem, expected) << c.text;
    }
    // One byte more than 64 KiB is named as too large rather than cut.
    test::WriteFile(name, comments + "#\nkeep-key-stream = 1K");
    const TBudgetSetting large = ReadBudgetSetting(name);
    EXPECT_EQ(large.bytes, std::nullopt);
    EXPECT_EQ(large.problem, name + " is larger than 64 KiB, more than any settings file holds; it was not read");
    EXPECT_EQ(ReadBudgetSetting(dir.Path("missing")).bytes, std::nullopt);
    EXPECT_EQ(ReadBudgetSetting(dir.Path("missing")).problem, "");
}

// Said on a terminal or a console, each line of a problem is the program's own.
TEST(DesktopSettings, AProblemIsSaidLineByLineAfterTheProgramsName) {
    struct Case {
        std::string problem, lines;
    };
    for (const Case& c : {Case{"one", "norvane: one\n"},
                          Case{"first\nsecond\nThe key stream is not kept.",
                               "norvane: first\nnorvane: second\nnorvane: The key stream is not kept.\n"},
                          Case{"", ""}})
        EXPECT_EQ(StartupProblemLines(c.problem), c.lines) << c.problem;
}

TEST(DesktopSettings, TheOptionInBothForms) {
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(BudgetOption({}).bytes, std::nullopt);
    EXPECT_EQ(BudgetOption(Arguments{"--keep-key-stream", "8M"}).bytes, 8 << 20);
    EXPECT_EQ(BudgetOption(Arguments{"file", "--keep-key-stream=0"}).bytes, 0);
    // The last option holds even when the two forms are mixed, so 2K gives 2048.
    EXPECT_EQ(BudgetOption(Arguments{"--keep-key-stream=1K", "--keep-key-stream", "2K"}).bytes, 2048);
    // In order: no argument follows, the value is no size, "-1" is taken as the value and refused,
    // and nothing stands after the equals sign.
    for (const Arguments& wrong : {Arguments{"--keep-key-stream"}, Arguments{"--keep-key-stream=much"},
                                   Arguments{"--keep-key-stream", "-1"}, Arguments{"--keep-key-stream="}}) {
        const TBudgetSetting option = BudgetOption(wrong);
        EXPECT_EQ(option.bytes, std::nullopt) << wrong.back();
        EXPECT_NE(option.problem.find("--keep-key-stream"), std::string::npos) << option.problem;
    }
}

#ifndef _WIN32
// The configuration folder named by the environment, for one test.
class ConfigurationFolder : public ::testing::Test {
protected:
    test::TempDir dir;
    // Stays empty if the variable was not set, which TearDown must tell from one set to an empty
    // text.
    std::optional<std::string> saved;
    void SetUp() override {
        // Copied into a string, since the setenv below may invalidate the pointer that getenv
        // returned.
        if (const char* value = std::getenv("XDG_CONFIG_HOME")) saved = value;
        ::setenv("XDG_CONFIG_HOME", dir.Root().c_str(), 1);
    }
    void TearDown() override {
        if (saved)
            ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
};

TEST_F(ConfigurationFolder, TheOptionBeatsTheSettingAndNeitherGoesAboveTheDefault) {
    EXPECT_EQ(UserConfigurationFolder(), dir.Root().string());
    EXPECT_EQ(DesktopSettingsFile(), dir.Path("norvane/norvane.conf"));
    std::string problem;
    const std::int64_t fallback = DefaultKeyStreamBudget();
    EXPECT_EQ(DesktopKeyStreamBudget(std::nullopt, problem), fallback);  // no settings file
    std::filesystem::create_directory(dir.Root() / "norvane");
    test::WriteFile(DesktopSettingsFile(), "keep-key-stream = 4K\n");
    EXPECT_EQ(DesktopKeyStreamBudget(std::nullopt, problem), std::min<std::int64_t>(4096, fallback));
    EXPECT_EQ(DesktopKeyStreamBudget(0, problem), 0);
    EXPECT_EQ(DesktopKeyStreamBudget(std::int64_t{64} << 30, problem), fallback);
    EXPECT_EQ(problem, "");
    // A setting that cannot be read keeps nothing, and says why; so does a misspelt one.
    test::WriteFile(DesktopSettingsFile(), "keep-key-stream = half\n");
    EXPECT_EQ(DesktopKeyStreamBudget(std::nullopt, problem), 0);
    EXPECT_NE(problem.find("'half' is no size"), std::string::npos) << problem;
    test::WriteFile(DesktopSettingsFile(), "keep-key-streams = 1G\n");
    EXPECT_EQ(DesktopKeyStreamBudget(std::nullopt, problem), 0);
    EXPECT_EQ(problem, DesktopSettingsFile() +
                           ", line 1: 'keep-key-streams' is not a setting; the one setting is keep-key-stream\n"
                           "The key stream is not kept.");
    EXPECT_EQ(DesktopKeyStreamBudget(8192, problem), std::min<std::int64_t>(8192, fallback));
    EXPECT_EQ(problem, "");
    // A name that is not absolute is not taken: the home folder's .config is.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_NE(UserConfigurationFolder(), "relative");
    EXPECT_NE(UserConfigurationFolder().find("/.config"), std::string::npos);
}
#endif

}  // namespace
}  // namespace norvane
