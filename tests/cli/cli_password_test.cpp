// Where the password comes from and what its bytes are: any readable source
// (a file, a FIFO, a pipe through /dev/fd, a descriptor, standard input), UTF-8
// text converted as the typed password is, raw bytes on request, and every
// way of not having a password refused before a file is touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/cli_fixture.h"
#include "support/held_process.h"
#include "support/json.h"
#include "support/programs.h"
#include "support/special_files.h"

namespace norvane {
namespace {

using test::ReadFile;
using Passwords = test::CliTest;

// The first bytes of the key stream: what 64 zero bytes become.
constexpr std::size_t kStreamBytes = 64;

// Every source of the password "secret" gives the desktop program's bytes.
TEST_F(Passwords, EverySourceGivesTheSameKey) {
    const std::string content = test::PatternBytes(2000, 8), expected = ViaApplication(content);
    File("in", content);
    ::mkfifo(dir.Path("fifo").c_str(), 0600);
    struct Source {
        const char* what;
        std::string script;
    };
    const Source sources[] = {
        {"file", "$CLI encrypt -q -p password -o out in"},
        {"file, CRLF", "printf 'secret\\r\\n' >crlf && $CLI encrypt -q -p crlf -o out in"},
        {"file, no line end", "printf secret >bare && $CLI encrypt -q -p bare -o out in"},
        {"file, a lone CR", "printf 'secret\\r' >cr && $CLI encrypt -q -p cr -o out in"},
        {"file, a lone CR, raw", "printf 'secret\\r' >cr && $CLI encrypt -q --raw-password -p cr -o out in"},
        {"file, CRLF, raw", "$CLI encrypt -q --raw-password -p crlf -o out in"},
        {"FIFO", "(printf 'secret\\n' >fifo &) && $CLI encrypt -q -p fifo -o out in"},
        {"process substitution", "$CLI encrypt -q -p <(printf 'secret\\n') -o out in"},
        {"descriptor", "$CLI encrypt -q --password-fd 3 -o out in 3<password"},
        {"descriptor, a pipe", "printf secret | $CLI encrypt -q --password-fd 0 -o out in"},
        {"standard input", "$CLI encrypt -q -p - -o out in <password"},
        {"/dev/stdin", "printf secret | $CLI encrypt -q -p /dev/stdin -o out in"},
        {"environment", "NORVANE_PASSWORD=secret $CLI encrypt -q --password-env NORVANE_PASSWORD -o out in"},
        {"environment, a line end", "NORVANE_PASSWORD=$'secret\\n' $CLI encrypt -q --password-env NORVANE_PASSWORD -o out in"},
        {"environment, raw", "PW=secret $CLI encrypt -q --raw-password --password-env PW -o out in"},
    };
    for (const Source& source : sources) {
        std::filesystem::remove(dir.Path("out"));
        const auto result = Shell(source.script);
        EXPECT_EQ(result.status, 0) << source.what << ": " << result.err;
        EXPECT_EQ(ReadFile(dir.Path("out")), expected) << source.what;
    }
}

// Only one trailing line end is not part of the password.
TEST_F(Passwords, OneLineEndIsDropped) {
    const std::string content(kStreamBytes, '\0');
    File("in", content);
    File("two-ends", "secret\n\n");
    EXPECT_EQ(Shell("$CLI encrypt -q -p two-ends -o out in").status, 0);
    EXPECT_EQ(ReadFile(dir.Path("out")), ViaApplication(content, "secret\n"));
}

// The key-chain vectors (computed outside the project) through a UTF-8 file and as raw bytes.
TEST_F(Passwords, KeyChainVectorsThroughAFileAndRawBytes) {
    File("zeros", std::string(kStreamBytes, '\0'));
    for (const auto& vector : test::LoadStringObjects("keychain.json")) {
        std::map<std::string, std::string> fields(vector.begin(), vector.end());
        const std::string password = test::HexToBytes(fields.at("password_hex"));
        File("pw", password + "\n");
        for (const char* raw : {"", "--raw-password"}) {
            std::filesystem::remove(dir.Path("out"));
            // One of the vectors is the empty password, taken only when asked for.
            const auto result = Shell(std::string("$CLI encrypt -q --empty-password ") + raw + " -p pw -o out zeros");
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(ReadFile(dir.Path("out")), test::HexToBytes(fields.at("IB64")))
                << fields.at("name") << " " << raw;
        }
    }
}

// "café€" in Windows-1252 is 63 61 66 E9 80 (the code page's published table).
// The typed password, a UTF-8 file, those bytes raw and the desktop program agree.
TEST_F(Passwords, Utf8TextEqualsTheTypedPassword) {
    const std::string utf8 = "caf\xC3\xA9\xE2\x82\xAC", windows1252 = "caf\xE9\x80";
    const std::string content = test::PatternBytes(500, 2);
    File("in", content);
    File("utf8", utf8 + "\n");
    File("cp1252", windows1252 + "\n");
    const std::string expected = ViaApplication(content, windows1252);
    EXPECT_EQ(Shell("$CLI encrypt -q -p utf8 -o out1 in").status, 0);
    EXPECT_EQ(ReadFile(dir.Path("out1")), expected);
    EXPECT_EQ(Shell("$CLI encrypt -q --raw-password -p cp1252 -o out2 in").status, 0);
    EXPECT_EQ(ReadFile(dir.Path("out2")), expected);
}

// Refused with the reason; --raw-password is named wherever the bytes may be
// no text at all (a binary password) or a Windows-1252 text, the cases where
// taking them as they stand may be right, and not for a text that merely holds
// a character the code page lacks.
TEST_F(Passwords, TextThatCannotBeAPasswordIsRefused) {
    File("in", "plain");
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
        bool namesRawPassword;
    };
    const Case cases[] = {
        {"Windows-1252 bytes", "caf\xE9", "is not UTF-8 text", true},
        {"an overlong form", "\xC0\xAF", "is not UTF-8 text", true},
        {"a cut sequence", "\xE2\x82", "is not UTF-8 text", true},
        {"a surrogate", "\xED\xA0\x80", "is not UTF-8 text", true},
        {"binary bytes", "\x01\x02\xC0\x90", "is not text", true},
        {"a character outside the code page", "\xC4\x81", "holds a character outside Windows-1252", false},
        {"an emoji", "\xF0\x9F\x94\x91", "holds a character outside Windows-1252", false},
        {"UTF-16 without a byte-order mark", std::string("s\0e\0c\0r\0e\0t\0\r\0\n\0", 16),
         "holds a zero byte: it looks like UTF-16 without a byte-order mark", true},
        {"random bytes of a key", std::string("\x9C\0\x17\xF3\x01", 5), "holds a zero byte", true},
        {"an odd number of bytes after UTF-16's mark",
         "\xFF\xFE"
         "abc",
         "is not UTF-16 text", false},
    };
    for (const Case& c : cases) {
        File("pw", c.bytes);
        const auto after = Snapshot();
        const auto result = Run({"encrypt", "-p", dir.Path("pw"), dir.Path("in")});
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_NE(result.err.find(c.problem), std::string::npos) << c.what << ": " << result.err;
        EXPECT_EQ(result.err.find("--raw-password") != std::string::npos, c.namesRawPassword) << result.err;
        EXPECT_EQ(Snapshot(), after) << c.what;
    }
}

// What Notepad and other editors save: UTF-8 with a byte-order mark and UTF-16
// with one, line end and all, give the key of the same text in plain UTF-8.
// --raw-password still takes any bytes as they stand.
TEST_F(Passwords, FilesFromWindowsEditorsGiveTheKeyOfTheirText) {
    const std::string content = test::PatternBytes(700, 3);
    File("in", content);
    // "café€" in Windows-1252 (the code page's published table), and in the
    // encodings Unicode defines for U+0063 U+0061 U+0066 U+00E9 U+20AC.
    const std::string expected = ViaApplication(content, "caf\xE9\x80");
    struct Source {
        const char* what;
        std::string bytes;
    };
    const Source sources[] = {
        {"UTF-8", "caf\xC3\xA9\xE2\x82\xAC\r\n"},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\xE2\x82\xAC\r\n"},
        {"UTF-16LE with its mark", std::string("\xFF\xFE"
                                               "c\0a\0f\0\xE9\0\xAC\x20\r\0\n\0",
                                               16)},
        {"UTF-16BE with its mark", std::string("\xFE\xFF\0c\0a\0f\0\xE9\x20\xAC\0\n", 14)},
        {"UTF-8, a lone CR", "caf\xC3\xA9\xE2\x82\xAC\r"},
        {"UTF-16LE with its mark, a lone CR", std::string("\xFF\xFE"
                                                          "c\0a\0f\0\xE9\0\xAC\x20\r\0",
                                                          14)},
    };
    for (const Source& source : sources) {
        File("pw", source.bytes);
        std::filesystem::remove(dir.Path("out"));
        const auto result = Run({"encrypt", "-q", "-p", dir.Path("pw"), "-o", dir.Path("out"), dir.Path("in")});
        EXPECT_EQ(result.status, 0) << source.what << ": " << result.err;
        EXPECT_EQ(ReadFile(dir.Path("out")), expected) << source.what;
    }
    const std::string utf16 = std::string("s\0e\0c\0r\0e\0t\0\r\0\n\0", 16);
    File("pw", utf16);
    std::filesystem::remove(dir.Path("out"));
    EXPECT_EQ(
        Run({"encrypt", "-q", "--raw-password", "-p", dir.Path("pw"), "-o", dir.Path("out"), dir.Path("in")}).status,
        0);
    EXPECT_EQ(ReadFile(dir.Path("out")), ViaApplication(content, utf16));
}

// An empty source (an empty pipe, an unset variable, a line end alone) is
// refused before a file is touched; --empty-password takes the empty password.
TEST_F(Passwords, AnEmptyPasswordSourceIsRefusedUnlessAsked) {
    const std::string content(kStreamBytes, '\0');
    const std::string in = File("in", content);
    struct Source {
        const char* script;
        const char* shown;
    };
    const Source sources[] = {
        {"-p /dev/null", "file /dev/null"},
        {"-p <(printf '\\n')", "file /dev/fd/"},
        {"-p - </dev/null", "standard input"},
        {"-p <(printf '%s' \"$UNSET_PASSWORD\")", "file /dev/fd/"},
        {"--password-fd 3 3<<<\"$UNSET_PASSWORD\"", "descriptor 3"},
        {"--raw-password -p - <<<''", "standard input"},
        {"-p utf16-empty", "file utf16-empty"},
        {"--password-env EMPTY_PASSWORD", "the environment variable EMPTY_PASSWORD"},
    };
    File("utf16-empty", std::string("\xFF\xFE\r\0\n\0", 6));
    for (const Source& source : sources) {
        const auto refused = Shell(std::string("unset UNSET_PASSWORD; export EMPTY_PASSWORD=; $CLI encrypt ") + source.script + " in");
        EXPECT_EQ(refused.status, 1) << source.script << refused.err;
        EXPECT_EQ(refused.err.find(std::string("norvane-cli: the password in ") + source.shown), 0u)
            << source.script << ": " << refused.err;
        EXPECT_NE(refused.err.find("is empty; nothing was done (--empty-password takes an empty password)\n"),
                  std::string::npos)
            << source.script << ": " << refused.err;
        EXPECT_EQ(ReadFile(in), content) << source.script;
        const auto checked = Shell(std::string("unset UNSET_PASSWORD; export EMPTY_PASSWORD=; $CLI check ") + source.script + " in");
        EXPECT_EQ(checked.status, 1) << source.script << checked.err;
        EXPECT_NE(checked.err.find("is empty; nothing was done"), std::string::npos) << checked.err;

        std::filesystem::remove(dir.Path("out"));
        const auto taken =
            Shell(std::string("unset UNSET_PASSWORD; export EMPTY_PASSWORD=; $CLI encrypt --empty-password ") +
                  source.script + " -o out in");
        EXPECT_EQ(taken.status, 0) << source.script << taken.err;
        EXPECT_EQ(taken.err, "Encrypted - in\n") << source.script;
        EXPECT_EQ(ReadFile(dir.Path("out")), ViaApplication(content, "")) << source.script;
    }
}

// A password from the environment, as scripts and services pass one: the
// variable is taken out of the tool's environment while it runs, its bytes
// gone from what /proc shows of the process, and a variable that is not set
// is an error that touches nothing. UTF-8 text is converted as a password
// file's is.
TEST_F(Passwords, APasswordFromTheEnvironmentLeavesNoTraceThere) {
    const std::string content = test::PatternBytes(4 * kFileCommandChunk, 3);
    const std::string name = File("in", content);
    {
        const char* const password = "only-in-the-environment";
        test::HeldRun run({"encrypt", "-q", "--password-env", "NORVANE_PASSWORD", name},
                          {test::StopAt({kFileCommandChunk}), std::string("NORVANE_PASSWORD=") + password},
                          dir.Path("log"));
        ASSERT_TRUE(run.WaitUntilStopped()) << ReadFile(dir.Path("log"));
        const std::string environment = ReadFile("/proc/" + std::to_string(run.Pid()) + "/environ");
        if (environment.empty()) {
            // The tool keeps no core dump, which leaves its environment to root alone.
            EXPECT_NE(::geteuid(), 0u) << "the environment could not be read";
        } else {
            EXPECT_NE(environment.find("NORVANE_TEST"), std::string::npos) << "the environment was read";
            EXPECT_EQ(environment.find(password), std::string::npos) << "the password is still in its environment";
        }
        run.Continue();
        EXPECT_EQ(run.Wait(), 0) << ReadFile(dir.Path("log"));
    }
    EXPECT_EQ(ReadFile(name), ViaApplication(content, "only-in-the-environment"));

    File("caf", "caf\xC3\xA9\n");
    const auto fromFile = Run({"encrypt", "-q", "-p", dir.Path("caf"), "-o", dir.Path("by-file"), name});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const auto fromEnvironment = Shell("PW=$'caf\\xc3\\xa9' $CLI encrypt -q --password-env PW -o by-variable in");
    ASSERT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
    EXPECT_TRUE(ReadFile(dir.Path("by-variable")) == ReadFile(dir.Path("by-file")));

    const std::string before = ReadFile(name);
    const auto unset = Shell("unset NOT_SET; $CLI encrypt --password-env NOT_SET in");
    EXPECT_EQ(unset.status, 1);
    EXPECT_EQ(unset.err, "norvane-cli: the environment variable NOT_SET is not set; nothing was done\n");
    EXPECT_TRUE(ReadFile(name) == before);
}

// A program asked for the password (--askpass), run without a shell with the
// prompt as its argument: its first line is the password, as a password
// file's is; one that fails, or cannot be run, touches nothing.
TEST_F(Passwords, APasswordProgramGivesItsFirstLine) {
    const std::string content = test::PatternBytes(3000, 5);
    const std::string name = File("in", content);
    const std::string ask = File("ask", "#!/bin/sh\necho \"$1\" >\"$(dirname \"$0\")/prompt\"\nprintf 'secret\\nnot this\\n'\n");
    const std::string fail = File("fail", "#!/bin/sh\nprintf secret\nexit 3\n");
    for (const std::string& program : {ask, fail}) std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const auto given = Run({"encrypt", "-q", "--askpass", ask, "-o", dir.Path("out"), name});
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_TRUE(ReadFile(dir.Path("out")) == ViaApplication(content));
    EXPECT_EQ(ReadFile(dir.Path("prompt")), "Password for norvane-cli: \n");
    for (const std::string& program : {fail, dir.Path("no such program")}) {
        const auto refused = Run({"encrypt", "--askpass", program, name});
        EXPECT_EQ(refused.status, 1) << program;
        EXPECT_NE(refused.err.find(program == fail ? "failed (exit status 3); nothing was done" : "Cannot run"),
                  std::string::npos)
            << refused.err;
        EXPECT_TRUE(ReadFile(name) == content) << program;
    }
}

// No password is never the empty password: nothing is touched.
TEST_F(Passwords, NoPasswordIsAFailure) {
    const std::string in = File("in", "plain");
    File("long", std::string(64 * 1024 + 1, 'x'));
    File("longest", std::string(64 * 1024, 'x') + "\n");
    std::string utf16 = "\xFF\xFE", longestUtf16 = "\xFF\xFE";
    for (std::size_t i = 0; i <= 64 * 1024; ++i)
        utf16 += std::string("x\0", 2);
    for (std::size_t i = 0; i < 64 * 1024; ++i)
        longestUtf16 += std::string("x\0", 2);
    File("long16", utf16);
    File("longest16", longestUtf16 + std::string("\r\0\n\0", 4));
    struct Case {
        const char* what;
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"closed standard input", "$CLI encrypt -p - in <&-", "Cannot read standard input: Bad file descriptor"},
        {"standard input a directory", "$CLI encrypt -p - in <.", "Cannot read standard input: Is a directory"},
        {"a closed descriptor", "$CLI encrypt --password-fd 7 in", "Cannot read descriptor 7: Bad file descriptor"},
        {"a missing file", "$CLI encrypt -p nowhere in", "Cannot open file nowhere: No such file or directory"},
        {"a directory", "$CLI encrypt -p . in", "Cannot read file .: Is a directory"},
        {"a file over 64 KiB", "$CLI encrypt -p long in", "Cannot read file long: password longer than 64 KiB"},
        {"UTF-16 text over 64 KiB", "$CLI encrypt -p long16 in",
         "Cannot read file long16: password longer than 64 KiB"},
        {"no terminal", "$CLI encrypt in", "no terminal to ask for the password on"},
    };
    for (const Case& c : cases) {
        const auto result = Shell(c.script);
        EXPECT_EQ(result.status, 1) << c.what << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        EXPECT_EQ(ReadFile(in), "plain") << c.what;
    }
    // 64 KiB exactly, before its line end, is a password, also in UTF-16.
    EXPECT_EQ(Shell("$CLI encrypt -q -p longest -o out in").status, 0);
    EXPECT_EQ(Shell("$CLI encrypt -q -p longest16 -o out16 in").status, 0);
    EXPECT_EQ(ReadFile(dir.Path("out16")), ReadFile(dir.Path("out")));
}

// Files are read to their end, not to the size they report.
TEST_F(Passwords, FilesAreReadToTheirEnd) {
    File("in", std::string(kStreamBytes, '\0'));
    // /proc/self/comm reports size 0 and holds the program's name, "norvane-cli\n".
    EXPECT_EQ(Shell("$CLI encrypt -q -p /proc/self/comm -o out in").status, 0);
    EXPECT_EQ(ReadFile(dir.Path("out")), ViaApplication(std::string(kStreamBytes, '\0'), "norvane-cli"));
    // A sparse file of 1 TiB ends at the bound, quickly, without an abort.
    const auto result = Shell("truncate -s 1T huge && $CLI encrypt -p huge in");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("password longer than 64 KiB"), std::string::npos);
}

// A descriptor that could never give a byte is refused at once rather than
// waited on forever: the writing end of a pipe, a listening socket. (The
// runs are bounded by timeout(1), which only catches a hang.)
TEST_F(Passwords, ADescriptorThatCanNeverBeReadIsRefusedAtOnce) {
    const std::string in = File("in", "plain");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int listening = test::BoundSocket(dir.Path("socket"), true);
    ASSERT_GE(listening, 0);
    struct Case {
        std::string script, message;
    };
    const std::string pipe = std::to_string(ends[1]), socket = std::to_string(listening);
    const Case cases[] = {
        {"--password-fd " + pipe + " in", "Cannot read descriptor " + pipe + ": it is open for writing only"},
        {"--password-fd " + socket + " in", "Cannot read descriptor " + socket + ": it is a listening socket, which gives no data"},
        {"-p - in <&" + socket, "Cannot read standard input: it is a listening socket, which gives no data"},
    };
    for (const Case& c : cases) {
        const auto result = Shell("timeout 120 $CLI encrypt " + c.script);
        EXPECT_EQ(result.status, 1) << c.script;
        EXPECT_EQ(result.err, "norvane-cli: " + c.message + "\n") << c.script;
        EXPECT_EQ(ReadFile(in), "plain") << c.script;
    }
    for (const int descriptor : {ends[0], ends[1], listening})
        ::close(descriptor);
}

// A signal ends the wait for a password on standard input that never closes.
TEST_F(Passwords, ASignalEndsTheWaitForAPassword) {
    const std::string in = File("in", "plain");
    test::RunningProcess waiting({test::kCliPath, "encrypt", "-p", "-", in}, "", true);
    waiting.WriteInput("sec");  // part of a password, and the input stays open
    // Once the handlers are in place, SIGTERM is caught rather than fatal.
    auto catchesTerm = [&] {
        const std::string status = ReadFile("/proc/" + std::to_string(waiting.Id()) + "/status");
        const std::size_t at = status.find("SigCgt:");
        return at != std::string::npos && (std::stoul(status.substr(at + 7), nullptr, 16) & (1ul << (SIGTERM - 1)));
    };
    const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
    while (!catchesTerm() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    waiting.Signal(SIGTERM);
    EXPECT_EQ(waiting.Wait(), 128 + SIGTERM);
    EXPECT_FALSE(waiting.EndedBySignal());  // it ended itself, after restoring
    EXPECT_EQ(ReadFile(in), "plain");
}

}  // namespace
}  // namespace norvane
