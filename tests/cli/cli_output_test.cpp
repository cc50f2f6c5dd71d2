// Where the result goes: --output refuses what it must not replace, filter
// mode reads standard input and writes standard output, and binary output
// to a terminal needs --force.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "support/cli_fixture.h"
#include "support/programs.h"
#include "support/special_files.h"
#include "support/terminal_process.h"

namespace norvane {
namespace {

using test::ReadFile;
using Output = test::CliTest;

TEST_F(Output, AnExistingOutputNeedsForce) {
    const std::string content = test::PatternBytes(4000, 4);
    const std::string in = File("in", content), out = File("out", "keep me");
    ::chmod(out.c_str(), 0640);
    auto result = Run({"encrypt", "-p", passwordFile, "-o", out, in});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "norvane-cli: " + out + " exists; use --force to replace it\n");
    EXPECT_EQ(ReadFile(out), "keep me");

    result = Run({"encrypt", "-p", passwordFile, "-o", out, "--force", in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(out), ViaApplication(content));
    EXPECT_EQ(ReadFile(in), content);
    struct stat info {};
    ::stat(out.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);  // the replaced file's permission bits
}

// A new output file has its source's permission bits, as far as the umask
// grants them, as a copy made with cp has; set-user-ID and the like are
// dropped. From a pipe it has what the umask grants any new file.
TEST_F(Output, ANewOutputHasItsSourcesPermissionsAsTheUmaskGrantsThem) {
    File("sealed", ViaApplication("the plain text"));
    struct Case {
        mode_t source;
        const char* umask;
        mode_t expected;
    };
    for (const Case& c : {Case{0600, "022", 0600}, Case{0640, "027", 0640}, Case{0755, "022", 0755},
                          Case{0666, "077", 0600}, Case{04750, "022", 0750}}) {
        ASSERT_EQ(::chmod(dir.Path("sealed").c_str(), c.source), 0);
        const auto result = Shell(std::string("umask ") + c.umask + "; $CLI decrypt -q -p password -o plain sealed");
        EXPECT_EQ(result.status, 0) << result.err;
        struct stat info {};
        ASSERT_EQ(::stat(dir.Path("plain").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << c.source << " " << c.umask;
        EXPECT_EQ(ReadFile(dir.Path("plain")), "the plain text");
        std::filesystem::remove(dir.Path("plain"));
    }
    ASSERT_EQ(::chmod(dir.Path("sealed").c_str(), 0600), 0);
    EXPECT_EQ(Shell("umask 027; $CLI decrypt -q -p password -o plain - <sealed").status, 0);
    struct stat info {};
    ASSERT_EQ(::stat(dir.Path("plain").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// What grants or denies access beyond the permission bits is kept: a file
// replaced as a whole (--atomic, or --output with --force) keeps its access
// control list, a deny entry for a user among it, and its extended
// attributes; a new output takes its source's access control list.
TEST_F(Output, AReplacedFileKeepsItsAccessControlListAndExtendedAttributes) {
    ASSERT_EQ(Shell("command -v setfacl getfacl").status, 0) << "the acl package is not installed";
    const std::string sealed = File("sealed", ViaApplication("the plain text"));
    // Readable by the group and others, but not by the user 65534.
    ::chmod(sealed.c_str(), 0644);
    if (Shell("setfacl -m u:65534:--- sealed").status != 0) GTEST_SKIP() << "no access control lists here";
    if (::setxattr(sealed.c_str(), "user.origin", "scanner", 7, 0) != 0) GTEST_SKIP() << "no user attributes here";
    const auto accessList = [&](const std::string& name) {
        return Shell("getfacl -n --omit-header " + test::Quote(name)).out;
    };
    const auto attribute = [&](const std::string& name) {
        char value[64] = {};
        const ssize_t size = ::getxattr(name.c_str(), "user.origin", value, sizeof value);
        return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
    };
    const std::string denied = accessList(sealed);
    ASSERT_NE(denied.find("user:65534:---"), std::string::npos) << denied;

    // In place of itself.
    auto result = Run({"decrypt", "-q", "--atomic", "-p", passwordFile, sealed});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(sealed), "the plain text");
    EXPECT_EQ(accessList(sealed), denied);
    EXPECT_EQ(attribute(sealed), "scanner");

    // In place of another file.
    const std::string in = File("in", ViaApplication("more plain text"));
    result = Run({"decrypt", "-q", "-f", "-p", passwordFile, "-o", sealed, in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(sealed), "more plain text");
    EXPECT_EQ(accessList(sealed), denied);
    EXPECT_EQ(attribute(sealed), "scanner");

    // A new file, from a source with such an entry.
    ASSERT_EQ(Shell("chmod 0644 in && setfacl -m u:65534:--- in").status, 0);
    result = Shell("umask 022; $CLI decrypt -q -p password -o new in");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(dir.Path("new")), "more plain text");
    EXPECT_EQ(accessList(dir.Path("new")), accessList(in));
    EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
}

// An attribute that the new file cannot take (one of the security namespace
// that only a privileged process may set, as an integrity label is) refuses
// --atomic before any work, naming it, instead of dropping it; in place the
// file keeps it.
TEST_F(Output, AnAttributeTheNewFileCannotTakeRefusesAtomic) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to set the attribute and run the tool as a user";
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0755), 0);
    std::filesystem::create_directories(dir.Path("box"));
    const std::string letter = File("box/letter", "dear reader");
    File("box/password", "secret");
    ASSERT_EQ(Shell("chown -R 65534:65534 box").status, 0);
    if (::setxattr(letter.c_str(), "security.norvane-label", "label", 5, 0) != 0)
        GTEST_SKIP() << "no attributes of the security namespace here";
    const std::string asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups \"$CLI\" encrypt -p box/password ";
    auto result = Shell(asUser + "--atomic box/letter");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "norvane-cli: Cannot create file box/letter: its extended attribute "
                          "security.norvane-label cannot be given to a new file (Operation not permitted); rewrite it "
                          "in place, without --atomic\n");
    EXPECT_EQ(ReadFile(letter), "dear reader");
    EXPECT_EQ(test::NewFilesLeftIn(dir.Path("box")), std::vector<std::string>{});

    result = Shell(asUser + "box/letter");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(letter), ViaApplication("dear reader"));
    char value[16] = {};
    EXPECT_EQ(::getxattr(letter.c_str(), "security.norvane-label", value, sizeof value), 5);
}

// What is not a regular file is never replaced by one, with or without --force.
TEST_F(Output, OnlyARegularFileIsReplaced) {
    const std::string in = File("in", "plain");
    const std::vector<std::string> specials = test::MakeSpecialFiles(dir);
    const auto before = Snapshot();
    for (const std::string& special : specials) {
        for (const char* force : {"", "--force"}) {
            std::vector<std::string> arguments = {"encrypt", "-p", passwordFile, "-o", special, in};
            if (*force) arguments.push_back(force);
            const auto result = Run(arguments);
            EXPECT_EQ(result.status, 1) << special;
            EXPECT_EQ(result.err, "norvane-cli: Cannot create file " + special + ": not a regular file\n");
        }
        // From standard input too.
        const auto result = Shell("$CLI encrypt -p password -f -o " + test::Quote(special) + " - <in");
        EXPECT_EQ(result.status, 1) << special;
        EXPECT_EQ(Snapshot(), before) << special;
    }
}

TEST_F(Output, InputAndOutputAreNeverTheSameFile) {
    const std::string in = File("in", "plain");
    ASSERT_EQ(::symlink(in.c_str(), dir.Path("link").c_str()), 0);
    ASSERT_EQ(::link(in.c_str(), dir.Path("hard").c_str()), 0);
    for (const std::string& same : {in, dir.Path("link"), dir.Path("hard"), dir.Path("./in")}) {
        const auto result = Run({"encrypt", "-p", passwordFile, "-f", "-o", same, in});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "norvane-cli: Cannot create file " + same + ": input and output are the same file\n");
        EXPECT_EQ(ReadFile(in), "plain");
    }
}

// Filter mode both ways, and a symbolic link as the output stays a link.
TEST_F(Output, StandardInputAndStandardOutput) {
    const std::string content = test::PatternBytes(600000, 6), encrypted = ViaApplication(content);
    const std::string in = File("in", content);
    auto result = Run({"encrypt", "-p", passwordFile, "-o", "-", in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == encrypted);
    EXPECT_EQ(result.err, "");  // the data is the result: no status line around it
    EXPECT_EQ(ReadFile(in), content);

    result = Shell("$CLI decrypt -p password -o - -", encrypted);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == content);

    result = Shell("$CLI encrypt -p password -o - - <in | $CLI decrypt -p password -o - - | cmp - in");
    EXPECT_EQ(result.status, 0) << result.out << result.err;

    File("target", "old");
    ASSERT_EQ(::symlink("target", dir.Path("link").c_str()), 0);
    result = Shell("$CLI encrypt -q -p password -f -o link - <in");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(ReadFile(dir.Path("target")) == encrypted);
    struct stat info {};
    ::lstat(dir.Path("link").c_str(), &info);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});

    // Standard input that cannot be read is a failure, and writes no file.
    result = Shell("$CLI encrypt -p password -o new - <.");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Cannot read standard input: Is a directory"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("new")));
}

// A reader that stops early ends the run with 141, SIGPIPE's status, and
// quietly: also where the signal is ignored and the write fails instead.
TEST_F(Output, AReaderThatStopsEndsTheRunQuietly) {
    File("in", test::PatternBytes(4 << 20, 7));
    File("key", "k");
    for (const char* ignore : {"", "trap '' PIPE; "}) {
        for (const char* command :
             {"$CLI decrypt -p password -o - in", "$CLI decipher --cipher IDEA --format copy --key-file key <in"}) {
            const auto result = Shell(std::string(ignore) + command +
                                      " 2>err | head -c 10 >/dev/null; echo \"${PIPESTATUS[0]}\"; cat err");
            EXPECT_EQ(result.out, "141\n") << ignore << command;
        }
    }
}

// A read-only file is never replaced: not in place, not by --atomic, not as --output.
TEST_F(Output, AReadOnlyFileIsRefusedEveryWay) {
    const std::string in = File("in", "plain"), readOnly = File("read-only", "keep");
    ::chmod(readOnly.c_str(), 0444);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{readOnly}, "Cannot open file " + readOnly},
        {{"--atomic", readOnly}, "Cannot open file " + readOnly},
        {{"-f", "-o", readOnly, in}, "Cannot create file " + readOnly},
    };
    for (const auto& [operands, says] : cases) {
        std::vector<std::string> arguments = {"encrypt", "-p", passwordFile};
        arguments.insert(arguments.end(), operands.begin(), operands.end());
        const auto result = Run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "norvane-cli: " + says + ": Permission denied\n");
    }
    // From standard input too.
    EXPECT_EQ(Shell("$CLI encrypt -p password -f -o read-only - <in").status, 1);
    EXPECT_EQ(ReadFile(readOnly), "keep");
}

// Binary output is not written to a terminal unless asked for.
TEST_F(Output, BinaryOutputToATerminalNeedsForce) {
    const std::string in = File("in", "plain text");
    {
        test::TerminalProcess terminal({test::kCliPath, "decrypt", "-p", passwordFile, "-o", "-", in});
        EXPECT_EQ(terminal.Wait(), 1);
        EXPECT_NE(terminal.Output().find("standard output is a terminal"), std::string::npos) << terminal.Output();
        EXPECT_NE(terminal.Output().find("--force"), std::string::npos);
    }
    const std::string secret = File("secret-text", ViaApplication("readable text"));
    test::TerminalProcess terminal({test::kCliPath, "decrypt", "-f", "-p", passwordFile, "-o", "-", secret});
    EXPECT_EQ(terminal.Wait(), 0);
    EXPECT_NE(terminal.Output().find("readable text"), std::string::npos) << terminal.Output();
    EXPECT_EQ(ReadFile(in), "plain text");
}

}  // namespace
}  // namespace norvane
