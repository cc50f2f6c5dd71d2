// The command line as a user gets it wrong and right: the whole line is
// checked before any file is touched, every parse error is status 2, "--"
// ends the options, and each command's --help describes its options.
#include <gtest/gtest.h>

#include "support/cli_fixture.h"

namespace norvane {
namespace {

using test::ReadFile;
using Arguments = test::CliTest;

// Once "-o" did not exist, and "encrypt --password-file pw -o out in" encrypted
// both out and in in place. Every line below is a usage error that touches nothing.
TEST_F(Arguments, NoFileIsTouchedByALineThatDoesNotParse) {
    const std::string in = File("in.txt", "plain input"), out = File("out.txt", "other file");
    const auto before = Snapshot();
    const std::vector<std::vector<std::string>> cases = {
        {"encrypt", "--password-file", passwordFile, "-x", out, in},
        {"encrypt", "--password-file", passwordFile, "--colour", out, in},
        {"encrypt", "--pasword-file", passwordFile, out, in},
        {"encrypt", "-P", passwordFile, out, in},
        {"encrypt", "--password-file", passwordFile, out, in, "-o"},
        {"encrypt", "--password-file", passwordFile, "--output", out, "--atomic", in},
        {"encrypt", "--password-file", passwordFile, "--output", dir.Path("new"), "--recursive", in},
        {"encrypt", "--password-file", passwordFile, "--output", dir.Path("new"), out, in},
        {"encrypt", "--password-file", passwordFile, "--password-fd", "0", in},
        {"encrypt", "--password-fd", "three", in},
        {"encrypt", "--password-file", passwordFile, "--keep-key-stream", "lots", in},
        {"encrypt", "--password-file", passwordFile, "--keep-key-stream=-1", in},
        {"encrypt", "--password-file", passwordFile, "--keep-key-stream", "2T", in},
        {"encrypt", "--password-file", passwordFile, in, "--keep-key-stream"},
        {"encrypt", "--raw-password", in},
        {"encrypt", "--password-file", passwordFile},
        {"decrypt", "--password-file", passwordFile, "--atomic=yes", in},
        {"decrypt", "--password-file", passwordFile, "-"},
        {"decrypt", "--password-file", "-", "--output", dir.Path("new"), "-"},
        {"decrypt", "--password-fd", "0", "--output", dir.Path("new"), "-"},
        {"encryp", "--password-file", passwordFile, in},
        {"bogus"},
        {},
        {"--password-file", passwordFile, in},
        {"list", "--all"},
        {"list", in},
        {"selftest", in},
        {"digest", in},
        {"digest", "--hash", "THash_MD4", in},
        {"digest", "--hash", "Snefru", "--format", "7", in},
        {"digest", "--hash", "MD5", "--check", out, in},
        {"digest", "--hash", "MD5", "--format", "uu", "--check", out},
        {"encipher", "--cipher", "IDEA"},
        {"encipher", "--cipher", "TCipher_3TDES", "--key-file", passwordFile},
        {"encipher", "--cipher", "IDEA", "--key-file", passwordFile, in},
        {"encipher", "--cipher", "IDEA", "--key-file", "-"},
        {"decipher", "--cipher", "IDEA", "--mode", "cmXYZ", "--key-file", passwordFile},
        {"decipher", "--cipher", "IDEA", "--mode", "cmCBCMAC", "--key-file", passwordFile},
    };
    for (const auto& arguments : cases) {
        const auto result = Run(arguments, "secret\n");
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(arguments) << result.err;
        EXPECT_EQ(result.err.rfind("norvane-cli: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("Usage: norvane-cli"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << ::testing::PrintToString(arguments);
        EXPECT_EQ(Snapshot(), before) << ::testing::PrintToString(arguments);
    }
}

// Each mistake said in the tool's own words, as the first line on standard
// error; status 2 and nothing touched. An option's value is the word after
// it whatever it looks like, as getopt takes it; an empty value is no value.
TEST_F(Arguments, EachMistakeIsSaidInTheToolsOwnWords) {
    const std::string in = File("in.txt", "x");
    const auto before = Snapshot();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"encrypt", "--password-file=", passwordFile, in}, "--password-file: an empty name"},
        {{"encrypt", "--password-file", "", in}, "--password-file: an empty name"},
        {{"encrypt", "-p", "", in}, "--password-file: an empty name"},
        {{"encrypt", "--password-fd=", "0", in}, "--password-fd: an empty value"},
        {{"encrypt", "-p", passwordFile, "--output=", in}, "--output: an empty name"},
        {{"digest", "--hash=", in}, "--hash: an empty value"},
        {{"digest", "--hash", "MD5", "--format=", in}, "--format: an empty value"},
        {{"digest", "--hash", "MD5", "--check="}, "--check: an empty name"},
        {{"encipher", "--cipher=", "--key-file", passwordFile}, "--cipher: an empty value"},
        {{"encrypt", "--password-fd", "-1", in}, "--password-fd: '-1' is no descriptor number"},
        {{"encrypt", "--password-fd", "three", in}, "--password-fd: 'three' is no descriptor number"},
        {{"encrypt", "-p", passwordFile, "-p", passwordFile, in}, "--password-file is given more than once"},
        {{"encrypt", "-p", passwordFile, "-o", "a", "--output=b", in}, "--output is given more than once"},
        {{"encrypt", "-p", passwordFile, "--password-fd", "0", in},
         "--password-file and --password-fd cannot be given together"},
        {{"encrypt", "-p", passwordFile, "--atomic", "-o", "x", in}, "--output and --atomic cannot be given together"},
        {{"encrypt", "-p", passwordFile, "-r", "-o", "x", in}, "--output and --recursive cannot be given together"},
        // Each command's options are its own: check and recover exclude their pairs, and refuse the others' options.
        {{"check", "-p", passwordFile, "--password-fd", "0", in},
         "--password-file and --password-fd cannot be given together"},
        {{"check", "--password-list", passwordFile, "--password-fd", "0", in},
         "--password-list and --password-fd cannot be given together"},
        {{"recover", "-p", passwordFile, "--password-fd", "0", in},
         "--password-file and --password-fd cannot be given together"},
        {{"recover", "-p", passwordFile, "--undo", "--find-boundary", in},
         "--undo and --find-boundary cannot be given together"},
        {{"recover", "-p", passwordFile, "--password-list", passwordFile, in}, "unknown option '--password-list'"},
        {{"check", "-p", passwordFile, "--undo", in}, "unknown option '--undo'"},
        {{"decrypt", "-p", passwordFile, "--find-boundary", in}, "unknown option '--find-boundary'"},
        {{"digest", "--hash", "MD5", "-p", passwordFile, in}, "unknown option '-p'"},
        {{"encipher", "--cipher", "IDEA", "--key-file", passwordFile, "--hash", "MD5"}, "unknown option '--hash'"},
        {{"selftest", "-q"}, "unknown option '-q'"},
        {{"encrypt", in, "-p"}, "--password-file needs a value (PATH)"},
        {{"encrypt", in, "--password-fd"}, "--password-fd needs a value (N)"},
        {{"encrypt", "--atomic=yes", "-p", passwordFile, in}, "--atomic takes no value"},
        {{"encrypt", "--atomic=", "-p", passwordFile, in}, "--atomic takes no value"},
        {{"encrypt", "--help=no", in}, "--help takes no value"},
        {{"--version=1"}, "--version takes no value"},
        {{"digest", in}, "--hash NAME is required"},
        {{"encipher", "--cipher", "IDEA"}, "--key-file PATH is required"},
        {{"decipher", "--key-file", passwordFile}, "--cipher NAME is required"},
        {{"list", "x"}, "unexpected argument 'x'"},
        {{"encrypt", "---x", in}, "unknown option '---x'"},
        {{"encrypt", "-p", passwordFile, "-x", in}, "unknown option '-x'"},
        {{"encrypt", "-qx", in}, "unknown option '-x'"},
        {{"-x"}, "unknown option '-x'"},
        {{"encrypt", "--bo\x1b[2Jgus", in}, "unknown option '--bo'$'\\033''[2Jgus'"},
        {{"encr\nypt"}, "unknown command 'encr'$'\\n''ypt'"},
    };
    for (const Case& c : cases) {
        const auto result = Run(c.arguments);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), "norvane-cli: " + c.message + "\n")
            << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(Snapshot(), before) << ::testing::PrintToString(c.arguments);
    }
}

TEST_F(Arguments, AnUnknownOptionIsNamed) {
    const std::string in = File("in.txt", "x");
    const auto result = Run({"encrypt", "--password-file", passwordFile, "--colour=red", in});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.find("norvane-cli: unknown option '--colour=red'\n"), 0u) << result.err;
    const auto command = Run({"encrpyt", in});
    EXPECT_EQ(command.err.find("norvane-cli: unknown command 'encrpyt'\n"), 0u) << command.err;
}

TEST_F(Arguments, ShortLongAndEqualsFormsAreOne) {
    const std::string content = test::PatternBytes(3000, 5);
    const std::string in = File("in", content), expected = ViaApplication(content);
    const std::vector<std::vector<std::string>> forms = {
        {"encrypt", "-q", "-p", passwordFile, "-o", dir.Path("out"), in},
        {"encrypt", "--quiet", "--password-file=" + passwordFile, "--output=" + dir.Path("out"), in},
        {"encrypt", in, "-qp" + passwordFile, "-o" + dir.Path("out")},
        // Any budget of the kept key stream gives the same bytes.
        {"encrypt", "-q", "-p", passwordFile, "--keep-key-stream", "0", "-o", dir.Path("out"), in},
        {"encrypt", "-q", "-p", passwordFile, "--keep-key-stream=1K", "-o", dir.Path("out"), in},
        {"encrypt", "-q", "-p", passwordFile, "--keep-key-stream", "64G", "-o", dir.Path("out"), in},
    };
    for (const auto& arguments : forms) {
        std::filesystem::remove(dir.Path("out"));
        const auto result = Run(arguments);
        EXPECT_EQ(result.status, 0) << ::testing::PrintToString(arguments) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadFile(dir.Path("out")), expected) << ::testing::PrintToString(arguments);
        EXPECT_EQ(ReadFile(in), content);
    }
}

// A file really named "-o", or named like a command, is reached after "--".
TEST_F(Arguments, DoubleDashEndsTheOptions) {
    const std::string content = "a file named like an option";
    File("-o", content);
    File("--atomic", content);
    File("list", content);
    const std::string encrypted = ViaApplication(content);
    auto result = Shell("$CLI encrypt --password-file password -o; echo \"status $?\"");
    EXPECT_NE(result.out.find("status 2"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(dir.Path("-o")), content);

    result = Shell("$CLI encrypt --password-file password list -- -o --atomic");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Encrypted - list\nEncrypted - -o\nEncrypted - --atomic\n");
    for (const char* name : {"-o", "--atomic", "list"})
        EXPECT_EQ(ReadFile(dir.Path(name)), encrypted) << name;
}

// Each command's help names every option of the interface, with the exit statuses.
TEST_F(Arguments, EachCommandHasItsHelp) {
    const std::vector<std::string> fileOptions = {
        "-p, --password-file PATH", "--password-fd N", "--raw-password", "--empty-password", "-o, --output PATH",
        "--atomic",                 "-f, --force",     "-r, --recursive", "-q, --quiet",     "-h, --help"};
    const std::vector<std::string> cipherOptions = {"--cipher NAME", "--mode MODE", "--key-file PATH",
                                                    "--format FORMAT", "-h, --help"};
    const std::map<std::string, std::vector<std::string>> commands = {
        {"encrypt", fileOptions},
        {"decrypt", fileOptions},
        {"digest", {"--hash NAME", "--format FORMAT", "-c, --check SUMFILE", "-h, --help"}},
        {"encipher", cipherOptions},
        {"decipher", cipherOptions},
        {"list", {"-h, --help"}},
        {"selftest", {"-h, --help"}},
    };
    const auto tool = Run({"--help"});
    EXPECT_EQ(tool.status, 0);
    EXPECT_EQ(Run({"-h"}).out, tool.out);
    for (const char* line : {"  -V, --version", "  -h, --help", "Exit status:", "  2      usage error"})
        EXPECT_NE(tool.out.find(line), std::string::npos) << line;
    for (const auto& [command, options] : commands) {
        EXPECT_NE(tool.out.find("\n  " + command + " "), std::string::npos) << command;
        // The command's help, also where the tool's own option asks for it before the command.
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{command, "--help"}, {command, "-h"}, {"-h", command}}) {
            const auto result = Run(words);
            EXPECT_EQ(result.status, 0) << command;
            EXPECT_EQ(result.out.find("Usage: norvane-cli " + command), 0u) << result.out;
            EXPECT_NE(result.out.find("Exit status:\n  0      success\n"), std::string::npos) << command;
            for (const std::string& option : options) {
                const std::size_t at = result.out.find(option);
                ASSERT_NE(at, std::string::npos) << command << " " << option;
                // Described: text follows the option on its line or the next.
                const std::string rest = result.out.substr(at + option.size(), 80);
                EXPECT_NE(rest.find_first_not_of(" \n"), std::string::npos) << command << " " << option;
            }
        }
    }
    EXPECT_EQ(Run({"-V"}).out, Run({"--version"}).out);
}

// An unknown command is an error, never another command.
TEST_F(Arguments, AnUnknownCommandRunsNothing) {
    for (const char* word : {"bogus", "self", "-", "ENCRYPT"}) {
        const auto result = Run({word});
        EXPECT_EQ(result.status, 2) << word;
        EXPECT_EQ(result.out, "") << word;
    }
}

}  // namespace
}  // namespace norvane
