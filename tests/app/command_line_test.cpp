// The desktop program's command line: the budget of the kept key stream, the
// files to open or to run a command on, and what it refuses.
#include "app/desktop/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane {
namespace {

TEST(CommandLine, TheFilesAndTheirCommandAfterTheBudget) {
    using V = TCommandLineVerb;
    struct Case {
        std::vector<const char*> words;
        std::string file, error;
        std::optional<std::int64_t> keep;
        std::vector<std::string> files = {};
        V verb = V::Open;
    };
    const std::string noSize = "--keep-key-stream: 'lots' is no size (a number of bytes, or with K, M or G after it)";
    const Case cases[] = {
        {{"norvane"}, "", "", std::nullopt},
        {{"norvane", "notes.txt"}, "notes.txt", "", std::nullopt, {"notes.txt"}},
        {{"norvane", "--", "-notes.txt"}, "-notes.txt", "", std::nullopt, {"-notes.txt"}},
        {{"norvane", "-"}, "-", "", std::nullopt, {"-"}},
        {{"norvane", "-platform", "x"}, "", "unknown option '-platform'", std::nullopt},
        // Several files to open: the one file to open is none, each is named.
        {{"norvane", "a.txt", "b.txt"}, "", "", std::nullopt, {"a.txt", "b.txt"}},
        {{"norvane", "--keep-key-stream", "0"}, "", "", 0},
        {{"norvane", "--keep-key-stream=64M", "notes.txt"}, "notes.txt", "", 64 << 20, {"notes.txt"}},
        {{"norvane", "--keep-key-stream", "1K", "--", "-n"}, "-n", "", 1024, {"-n"}},
        {{"norvane", "--keep-key-stream", "lots", "notes.txt"}, "", noSize, std::nullopt},
        {{"norvane", "--keep-key-stream"}, "", "--keep-key-stream needs a SIZE", std::nullopt},
        {{"norvane", "notes.txt", "--keep-key-stream=0"}, "",
         "options come before the files: '--keep-key-stream=0'", std::nullopt},
        // What the file managers' actions run: a command and the files selected.
        {{"norvane", "--encrypt", "a", "b", "c"}, "", "", std::nullopt, {"a", "b", "c"}, V::Encrypt},
        {{"norvane", "--decrypt", "a"}, "", "", std::nullopt, {"a"}, V::Decrypt},
        {{"norvane", "--keep-key-stream=1K", "--decrypt", "--", "-a", "--b"}, "", "", 1024, {"-a", "--b"},
         V::Decrypt},
        {{"norvane", "--decrypt", "--keep-key-stream=1K", "a"}, "", "", 1024, {"a"}, V::Decrypt},
        {{"norvane", "--encrypt", "a", "--", "-b"}, "", "", std::nullopt, {"a", "-b"}, V::Encrypt},
        {{"norvane", "--encrypt"}, "", "--encrypt needs a FILE", std::nullopt},
        {{"norvane", "--encrypt", "--decrypt", "a"}, "", "--encrypt and --decrypt exclude each other", std::nullopt},
        {{"norvane", "a", "--encrypt"}, "", "options come before the files: '--encrypt'", std::nullopt},
    };
    for (const Case& c : cases) {
        const TCommandLine line = ParseCommandLine(static_cast<int>(c.words.size()), c.words.data());
        EXPECT_EQ(line.file, c.file) << c.words.back();
        EXPECT_EQ(line.error, c.error) << c.words.back();
        if (c.error.empty()) {
            EXPECT_EQ(line.keepKeyStream, c.keep) << c.words.back();
            EXPECT_EQ(line.files, c.files) << c.words.back();
            EXPECT_EQ(line.verb, c.verb) << c.words.back();
        }
        EXPECT_EQ(line.answer, "");
    }
}

TEST(CommandLine, VersionAndHelpStandAlone) {
    const std::vector<const char*> version{"norvane", "--version"}, help{"norvane", "--help"};
    EXPECT_EQ(ParseCommandLine(2, version.data()).error, "");
    EXPECT_EQ(ParseCommandLine(2, help.data()).error, "");
    struct Case {
        std::vector<const char*> words;
        std::string error;
    };
    const Case cases[] = {
        {{"norvane", "--version", "extra"}, "unexpected argument 'extra' after --version"},
        {{"norvane", "--version", "--help"}, "unexpected argument '--help' after --version"},
        {{"norvane", "--help", "notes.txt"}, "unexpected argument 'notes.txt' after --help"},
    };
    for (const Case& c : cases) {
        const TCommandLine line = ParseCommandLine(static_cast<int>(c.words.size()), c.words.data());
        EXPECT_EQ(line.error, c.error) << c.words.back();
        EXPECT_EQ(line.answer, "") << "nothing is answered to a command line that is refused";
        EXPECT_EQ(line.file, "");
    }
}

// The help names the settings file where this system keeps it: Windows
// under the roaming application data, elsewhere the XDG configuration folder.
TEST(CommandLine, HelpNamesThisSystemsSettingsFile) {
    const std::vector<const char*> help{"norvane", "--help"};
    const std::string answer = ParseCommandLine(2, help.data()).answer;
#ifdef _WIN32
    const std::string file = "%APPDATA%\\norvane\\norvane.conf", other = "~/.config";
#else
    const std::string file = "~/.config/norvane/norvane.conf", other = "%APPDATA%";
#endif
    EXPECT_NE(answer.find("The settings file: " + file + "\n"), std::string::npos) << answer;
    EXPECT_EQ(answer.find(other), std::string::npos) << answer;
    EXPECT_EQ(answer.back(), '\n');
}

TEST(CommandLine, NoDisplayIsSaidBeforeTheWindowSystemIsReached) {
    struct Case {
        const char *display, *wayland, *platform;
        bool missing;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},
        {"", "", nullptr, true},  // set, but to nothing: no display either
        {":0", nullptr, nullptr, false},
        {nullptr, "wayland-0", nullptr, false},
        {nullptr, nullptr, "offscreen", false},  // a platform that needs none, asked for by name
        {nullptr, nullptr, "xcb", false},        // asked for by name: Qt's own attempt tells
    };
    for (const Case& c : cases) {
        const std::string missing = MissingDisplay(c.display, c.wayland, c.platform);
        EXPECT_EQ(!missing.empty(), c.missing) << (c.display ? c.display : "-") << " " << (c.platform ? c.platform : "-");
        if (c.missing) {
            EXPECT_NE(missing.find("DISPLAY"), std::string::npos) << missing;
            EXPECT_NE(missing.find("WAYLAND_DISPLAY"), std::string::npos) << missing;
        }
    }
    // What was tried is named when it could not be opened.
    EXPECT_EQ(UnreachableDisplay(":7", nullptr, nullptr), "the display cannot be opened (DISPLAY=:7)");
    EXPECT_EQ(UnreachableDisplay(nullptr, "w", "wayland"),
              "the display cannot be opened (QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY=w)");
    EXPECT_NE(std::string(kWithoutDisplayAdvice).find("norvane-cli"), std::string::npos);
}

}  // namespace
}  // namespace norvane
