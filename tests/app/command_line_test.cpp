// The desktop program's command line: the budget of the kept key stream, the
// one file to open, and what it refuses.
#include "norvane/app/desktop/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane {
namespace {

TEST(CommandLine, TheOnlyArgumentIsAFileToOpenAfterTheBudget) {
    // A file and an error can stand together: with a.txt b.txt the first name is kept beside the
    // refusal. An empty keep means the option gave no budget, which differs from a given 0.
    struct Case {
        std::vector<const char*> words;
        std::string file, error;
        std::optional<std::int64_t> keep;
    };
    const std::string noSize = "--keep-key-stream: 'lots' is no size (a number of bytes, or with K, M or G after it)";
    // Words are taken from the left and the first error ends the reading, so the bad size 'lots'
    // leaves file empty although notes.txt follows. 64M is 64 << 20 = 67108864 bytes, and after --
    // a leading dash belongs to the name.
    const Case cases[] = {
        {{"norvane"}, "", "", std::nullopt},
        {{"norvane", "notes.txt"}, "notes.txt", "", std::nullopt},
        {{"norvane", "--", "-notes.txt"}, "-notes.txt", "", std::nullopt},
        {{"norvane", "-"}, "-", "", std::nullopt},
        {{"norvane", "-platform", "x"}, "", "unknown option '-platform'", std::nullopt},
        {{"norvane", "a.txt", "b.txt"}, "a.txt", "one file at a time", std::nullopt},
        {{"norvane", "--keep-key-stream", "0"}, "", "", 0},
        {{"norvane", "--keep-key-stream=64M", "notes.txt"}, "notes.txt", "", 64 << 20},
        {{"norvane", "--keep-key-stream", "1K", "--", "-n"}, "-n", "", 1024},
        {{"norvane", "--keep-key-stream", "lots", "notes.txt"}, "", noSize, std::nullopt},
        {{"norvane", "--keep-key-stream"}, "", "--keep-key-stream needs a SIZE", std::nullopt},
        {{"norvane", "notes.txt", "--keep-key-stream=0"}, "notes.txt", "one file at a time", std::nullopt},
    };
    for (const Case& c : cases) {
        // The count includes the program's name. Unlike main's argv, the vector has no null
        // pointer after its last word, so the parser must go by the count alone.
        const TCommandLine line = ParseCommandLine(static_cast<int>(c.words.size()), c.words.data());
        EXPECT_EQ(line.file, c.file) << c.words.back();
        EXPECT_EQ(line.error, c.error) << c.words.back();
        EXPECT_EQ(line.keepKeyStream, c.keep) << c.words.back();
        EXPECT_EQ(line.answer, "");
    }
}

}  // namespace
}  // namespace norvane
