// norvane-cli on a terminal of its own, driven by keys: the progress line,
// Ctrl-C and Ctrl-\ mid-file, a hangup, and the password prompt. Runs that
// must be caught mid-file stop themselves there (held_process.h).
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <string_view>
#include <thread>

#include "support/cli_fixture.h"
#include "support/held_process.h"
#include "support/terminal_process.h"
#include "support/programs.h"

namespace norvane {
namespace {

using test::ReadFile;
using test::TerminalProcess;
using Terminal = test::CliTest;

// A file of several chunks; the held tool stops in it where the test says.
constexpr std::size_t kLargeFile = 4 << 20;
constexpr std::uint64_t kMiB = 1 << 20;

// The number of times the progress line was drawn: each drawing starts at the line's start.
std::size_t Drawings(const std::string& output) {
    std::size_t count = 0;
    for (std::size_t at = output.find("\r"); at != std::string::npos; at = output.find("\r", at + 1))
        if (output.compare(at, 2, "\r\n") != 0 && output.compare(at, 4, "\r\033[K") != 0) ++count;
    return count;
}

// The held tool on a terminal of its own, its hold points in its environment.
std::vector<std::string> Held(const std::string& stopAt, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"/usr/bin/env", stopAt, test::kCliHeldPath};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// What follows the name on a progress line: the bytes done of the total, the
// rate and the time left ("  1.5 MiB of 4.0 MiB  2.7 MiB/s  0:01 left"), in
// whatever units the amounts come to.
class ProgressText {
public:
    explicit ProgressText(std::string_view text) : FText(text) {}
    bool Matches() {
        return Literal("  ") && Amount() && Literal(" of 4.0 MiB  ") && Amount() && Literal("/s  ") && Duration() &&
               Literal(" left");
    }

private:
    bool Literal(std::string_view literal) {
        if (FText.substr(0, literal.size()) != literal) return false;
        FText.remove_prefix(literal.size());
        return true;
    }
    bool Digits() {
        std::size_t count = 0;
        while (count < FText.size() && std::isdigit(static_cast<unsigned char>(FText[count]))) ++count;
        FText.remove_prefix(count);
        return count > 0;
    }
    // "768 B", "12.5 KiB", "1.0 MiB" ...
    bool Amount() {
        if (!Digits()) return false;
        if (Literal(".") && !Digits()) return false;
        for (const char* unit : {" B", " KiB", " MiB", " GiB"})
            if (Literal(unit)) return true;
        return false;
    }
    // "0:03" or "1:02:03".
    bool Duration() { return Digits() && Literal(":") && Digits() && (!Literal(":") || Digits()); }

    std::string_view FText;
};

TEST_F(Terminal, ProgressLineThenCtrlCRestores) {
    const std::string content = test::PatternBytes(kLargeFile, 11);
    const std::string large = File("large", content);
    for (const auto& [key, signal] : std::vector<std::pair<std::string, int>>{{"\x03", SIGINT}, {"\x1c", SIGQUIT}}) {
        const std::string small = File("small", "small");
        // Stopped in the large file twice: once a megabyte is done, and a megabyte later.
        TerminalProcess terminal(Held(test::StopAt({5 + kMiB, 5 + 2 * kMiB}),
                                      {"encrypt", "-p", passwordFile, small, large}));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(terminal.WaitUntilStopped()) << terminal.Output();
        // The line is due once the file has been at work for half a second:
        // it is drawn on the way to the second stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        terminal.Continue();
        ASSERT_TRUE(terminal.WaitUntilStopped()) << terminal.Output();
        // What it wrote before it stopped may still be on its way through the terminal.
        EXPECT_TRUE(terminal.WaitFor("Encrypted - " + small + "\r\n")) << terminal.Output();
        const std::string place = "[2/2] " + large;
        ASSERT_TRUE(terminal.WaitFor(place)) << terminal.Output();
        const std::size_t line = terminal.Output().find(place);
        EXPECT_TRUE(ProgressText(std::string_view(terminal.Output()).substr(line + place.size())).Matches())
            << terminal.Output();
        terminal.Type(key);
        ASSERT_TRUE(terminal.WaitUntilPending(signal));
        terminal.Continue();
        EXPECT_TRUE(terminal.WaitFor(large + " was left unchanged\r\n")) << terminal.Output();
        EXPECT_EQ(terminal.Wait(), 128 + signal);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // At most ten drawings a second, none in the first half second.
        EXPECT_LE(Drawings(terminal.Output()), static_cast<std::size_t>(10 * seconds)) << terminal.Output();
        const std::string output = terminal.Output();
        const std::size_t interrupted = output.find("norvane-cli: " + large + ": interrupted, restoring ...\r\n");
        EXPECT_NE(interrupted, std::string::npos) << output;
        EXPECT_LT(interrupted, output.find("norvane-cli: " + large + " was left unchanged"));
        EXPECT_TRUE(ReadFile(large) == content) << signal;
        // small was done before the interrupt and stays done.
        EXPECT_EQ(ReadFile(small), ViaApplication("small"));
    }
}

// Ctrl-C in the middle of --output: the new file is discarded, and the message
// says what became of the output: an existing one is as it was, a new one never was.
TEST_F(Terminal, AnInterruptedOutputSaysWhatBecameOfIt) {
    const std::string large = File("large", test::PatternBytes(kLargeFile, 15));
    const std::string existing = File("existing", "old");
    const std::string fresh = dir.Path("fresh");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-o", fresh}, "norvane-cli: nothing was written to " + fresh + "\r\n"},
        {{"-f", "-o", existing}, "norvane-cli: " + existing + " was left unchanged\r\n"},
    };
    for (const auto& [options, says] : cases) {
        std::vector<std::string> arguments = {"encrypt", "-p", passwordFile, large};
        arguments.insert(arguments.end(), options.begin(), options.end());
        TerminalProcess terminal(Held(test::StopAt({kMiB}), arguments));
        ASSERT_TRUE(terminal.WaitUntilStopped()) << terminal.Output();
        terminal.Type("\x03");
        ASSERT_TRUE(terminal.WaitUntilPending(SIGINT));
        terminal.Continue();
        EXPECT_TRUE(terminal.WaitFor(says)) << terminal.Output();
        EXPECT_EQ(terminal.Wait(), 128 + SIGINT);
    }
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(ReadFile(existing), "old");
}

TEST_F(Terminal, QuietShowsNoProgress) {
    const std::string large = File("large", test::PatternBytes(kLargeFile, 12));
    // Held in the middle for longer than the half second after which a progress line would show.
    TerminalProcess terminal(Held(test::StopAt({kMiB}), {"encrypt", "-q", "-p", passwordFile, large}));
    ASSERT_TRUE(terminal.WaitUntilStopped());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    terminal.Continue();
    EXPECT_EQ(terminal.Wait(), 0);
    EXPECT_EQ(terminal.Output(), "");
}

// The terminal goes away mid-file: the file is put back, the new file of --atomic removed.
TEST_F(Terminal, AHangupRestores) {
    const std::string content = test::PatternBytes(kLargeFile, 13);
    const std::string large = File("large", content);
    for (const char* mode : {"--force", "--atomic"}) {
        TerminalProcess terminal(Held(test::StopAt({kMiB}), {"encrypt", mode, "-p", passwordFile, large}));
        ASSERT_TRUE(terminal.WaitUntilStopped()) << terminal.Output();
        terminal.HangUp();
        ASSERT_TRUE(terminal.WaitUntilPending(SIGHUP)) << mode;
        terminal.Continue();
        EXPECT_EQ(terminal.Wait(), 128 + SIGHUP) << mode;
        EXPECT_TRUE(ReadFile(large) == content) << mode;
        EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
    }
}

// The typed password, converted from UTF-8, asked for twice by encrypt.
TEST_F(Terminal, TypedPasswordEqualsThePasswordFile) {
    const std::string content = test::PatternBytes(300, 14);
    const std::string typed = File("typed", content), filed = File("filed", content);
    File("utf8", "caf\xC3\xA9\xE2\x82\xAC\n");
    TerminalProcess terminal({test::kCliPath, "encrypt", typed});
    ASSERT_TRUE(terminal.WaitFor("Password: "));
    EXPECT_FALSE(terminal.Echoes());
    terminal.Type("caf\xC3\xA9\xE2\x82\xAC\n");
    ASSERT_TRUE(terminal.WaitFor("Repeat password: "));
    terminal.Type("caf\xC3\xA9\xE2\x82\xAC\n");
    EXPECT_EQ(terminal.Wait(), 0) << terminal.Output();
    EXPECT_EQ(terminal.Output().find("caf\xC3"), std::string::npos);  // never echoed
    EXPECT_TRUE(terminal.Echoes());
    EXPECT_EQ(Run({"encrypt", "-p", dir.Path("utf8"), filed}).status, 0);
    EXPECT_EQ(ReadFile(typed), ReadFile(filed));
    EXPECT_EQ(ReadFile(typed), ViaApplication(content, "caf\xE9\x80"));
}

// Ctrl-D, Ctrl-C and Ctrl-\ at the prompt: no password, nothing touched, echo
// back on, and the interrupt says so.
TEST_F(Terminal, NoPasswordAtThePrompt) {
    const std::string in = File("in", "plain");
    struct Case {
        const char* keys;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"\x04", 1, "no password given: the input ended"},
        {"abc\x04\x04", 1, "no password given: the input ended"},
        {"\x03", 128 + SIGINT, "norvane-cli: interrupted while waiting for the password; nothing was done\r\n"},
        {"\x1c", 128 + SIGQUIT, "norvane-cli: interrupted while waiting for the password; nothing was done\r\n"},
        {"a\n", 1, "the two passwords differ"},
    };
    for (const Case& c : cases) {
        TerminalProcess terminal({test::kCliPath, "encrypt", in});
        ASSERT_TRUE(terminal.WaitFor("Password: "));
        terminal.Type(c.keys);
        if (std::string(c.keys) == "a\n") {
            ASSERT_TRUE(terminal.WaitFor("Repeat password: "));
            terminal.Type("b\n");
        }
        EXPECT_EQ(terminal.Wait(), c.status) << c.keys;
        EXPECT_NE(terminal.Output().find(c.message), std::string::npos) << terminal.Output();
        EXPECT_TRUE(terminal.Echoes()) << c.keys;
        EXPECT_EQ(ReadFile(in), "plain");
    }
}

// Stopped at the prompt and continued, as Ctrl-Z and `fg` do: the shell puts
// echo back on meanwhile, and the prompt turns it off again as it goes on.
// Ctrl-Z makes the terminal discard the part of the line typed before it, so
// the prompt is shown again and the line starts anew, whatever stopped it;
// nothing typed is shown. (The stop is SIGSTOP: the program leads a session
// of its own here, whose process group the system shields from SIGTSTP.)
TEST_F(Terminal, ThePromptKeepsEchoOffAfterAStopAndContinue) {
    const std::string content = "a letter";
    const std::string in = File("in", content);
    TerminalProcess terminal({test::kCliPath, "encrypt", in});
    ASSERT_TRUE(terminal.WaitFor("Password: "));
    terminal.Type("sec");
    ::kill(terminal.Pid(), SIGSTOP);
    ASSERT_TRUE(terminal.WaitUntilStopped());
    terminal.SetEchoes(true);
    terminal.Continue();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (terminal.Echoes() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(terminal.Echoes());
    ASSERT_TRUE(terminal.WaitFor("\nPassword: ")) << terminal.Output();
    terminal.Type("secret\n");
    ASSERT_TRUE(terminal.WaitFor("Repeat password: ")) << terminal.Output();
    terminal.Type("secret\n");
    EXPECT_EQ(terminal.Wait(), 0) << terminal.Output();
    EXPECT_EQ(terminal.Output().find("sec"), std::string::npos) << terminal.Output();
    EXPECT_TRUE(terminal.Echoes());
    EXPECT_EQ(ReadFile(in), ViaApplication(content));
}

}  // namespace
}  // namespace norvane
