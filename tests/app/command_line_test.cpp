// The desktop program's command line: the one file to open, and what it refuses.
#include "app/desktop/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvane {
namespace {

TEST(CommandLine, TheOnlyArgumentIsAFileToOpen) {
    struct Case {
        std::vector<const char*> words;
        std::string file, error;
    };
    const Case cases[] = {
        {{"norvane"}, "", ""},
        {{"norvane", "notes.txt"}, "notes.txt", ""},
        {{"norvane", "--", "-notes.txt"}, "-notes.txt", ""},
        {{"norvane", "-"}, "-", ""},
        {{"norvane", "-platform", "x"}, "", "unknown option '-platform'"},
        {{"norvane", "a.txt", "b.txt"}, "a.txt", "one file at a time"},
    };
    for (const Case& c : cases) {
        const TCommandLine line = ParseCommandLine(static_cast<int>(c.words.size()), c.words.data());
        EXPECT_EQ(line.file, c.file) << c.words.back();
        EXPECT_EQ(line.error, c.error) << c.words.back();
        EXPECT_EQ(line.answer, "");
    }
}

}  // namespace
}  // namespace norvane
