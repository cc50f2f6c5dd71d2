// digest, encipher and decipher as the checksum tools and filters people know:
// digest lines and --check as md5sum writes and checks them (md5sum and MD5's
// published digests are the reference), standard input that cannot be read,
// binary text kept whole, and the MAC modes.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/cli_fixture.h"
#include "norvane/cipher/cipher.h"
#include "norvane/managers/cipher_manager.h"

namespace norvane {
namespace {

using test::ReadFile;
using Algorithms = test::CliTest;

// Names with a backslash, a line feed, a carriage return and a space.
const std::vector<std::string> kOddNames = {"plain", "with space", "back\\slash", "new\nline", "carriage\rreturn"};

TEST_F(Algorithms, DigestLinesAreThoseOfMd5sum) {
    std::string names;
    for (std::size_t i = 0; i < kOddNames.size(); ++i) {
        File(kOddNames[i], test::PatternBytes(100 * i, static_cast<std::uint32_t>(i)));
        names.append(" ").append(test::Quote(kOddNames[i]));
    }
    const auto ours = Shell("$CLI digest --hash MD5" + names + " - <plain");
    const auto theirs = Shell("md5sum" + names + " - <plain");
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);
}

// A good, a bad, a missing and a malformed line: the verdicts md5sum -c gives.
TEST_F(Algorithms, CheckVerifiesAListAsMd5sumDoes) {
    std::string names;
    for (const std::string& name : kOddNames) {
        File(name, "content of " + name);
        names.append(" ").append(test::Quote(name));
    }
    ASSERT_EQ(Shell("md5sum" + names + " >sums").status, 0);
    File("changed", "before");
    Shell("md5sum changed missing >>sums 2>/dev/null; echo 'not a digest line' >>sums; "
          "echo 'd41d8cd98f00b204e9800998ecf8427e *plain' >>sums; "
          "echo 'd41d8cd98f00b204e9800998ecf8427e  gone' >>sums; echo after >changed");
    const auto ours = Shell("$CLI digest --hash MD5 --check sums");
    const auto theirs = Shell("md5sum --check sums");
    EXPECT_EQ(ours.out, theirs.out);
    EXPECT_NE(ours.out.find("gone: FAILED open or read\n"), std::string::npos) << ours.out;
    EXPECT_EQ(ours.status, 1);
    for (const char* line : {"norvane-cli: sums: 7: improperly formatted line\n",
                             "norvane-cli: Cannot open file gone: No such file or directory\n",
                             "norvane-cli: warning: 1 line is improperly formatted\n",
                             "norvane-cli: warning: 1 listed file could not be read\n",
                             "norvane-cli: warning: 2 computed digests did NOT match\n"})
        EXPECT_NE(ours.err.find(line), std::string::npos) << line << ours.err;

    // Only good lines: status 0, also for an upper-case digest and from standard input.
    ASSERT_EQ(Shell("md5sum" + names + " | sed -E 's/^([\\\\]?)([0-9a-f]{32})/\\1\\U\\2/' >good").status, 0);
    ASSERT_EQ(Shell("md5sum" + names + " >lower").status, 0);
    ASSERT_NE(ReadFile(dir.Path("good")), ReadFile(dir.Path("lower")));
    EXPECT_EQ(Shell("$CLI digest --hash MD5 -c - <good").status, 0);
    // A malformed line alone fails: a list that checks nothing is no success.
    File("bad", "nothing here\n");
    const auto bad = Shell("$CLI digest --hash MD5 --check bad");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("no properly formatted lines"), std::string::npos) << bad.err;
}

// A zero byte in a listed name: md5sum -c reads the name up to it, and takes
// a line whose escaped name holds one for improperly formatted.
TEST_F(Algorithms, ANameWithAZeroByteIsCheckedAsMd5sumChecksIt) {
    File("ab", "the listed file");
    ASSERT_EQ(Shell("d=$(md5sum <ab | cut -c1-32) && "
                    "printf '%s  ab\\0junk\\n%s  \\0ab\\n\\\\%s  a\\\\\\\\b\\0x\\n' $d $d $d >zeros")
                  .status,
              0);
    const std::string list = ReadFile(dir.Path("zeros"));
    ASSERT_EQ(std::count(list.begin(), list.end(), '\0'), 3);
    const auto ours = Shell("$CLI digest --hash MD5 --check zeros");
    const auto theirs = Shell("md5sum --check zeros");
    EXPECT_EQ(ours.out, theirs.out);
    EXPECT_EQ(ours.status, theirs.status);
    EXPECT_NE(ours.out.find("ab: OK\n"), std::string::npos) << ours.out;
    EXPECT_NE(ours.err.find("norvane-cli: zeros: 3: improperly formatted line\n"), std::string::npos) << ours.err;
}

// Standard input that cannot be read is an error, never an empty input.
TEST_F(Algorithms, UnreadableStandardInputIsAnError) {
    File("key", "key text");
    for (const char* command : {"digest --hash MD5", "encipher --cipher IDEA --key-file key",
                                "decipher --cipher IDEA --key-file key"}) {
        for (const auto& [redirect, reason] : std::vector<std::pair<std::string, std::string>>{
                 {"<.", "Is a directory"}, {"<&-", "Bad file descriptor"}}) {
            const auto result = Shell(std::string("$CLI ") + command + " " + redirect);
            EXPECT_EQ(result.status, 1) << command << redirect;
            EXPECT_NE(result.err.find("Cannot read standard input: " + reason), std::string::npos)
                << command << redirect << ": " << result.err;
            EXPECT_EQ(result.out, "") << command << redirect;
        }
    }
}

// The copy format is binary: every byte is data, a trailing 0x0D or 0x0A too.
TEST_F(Algorithms, CopyFormatKeepsEveryByte) {
    File("key", "key text");
    for (int i = 0; i < 18; ++i) {  // every length up to a block and more, ending in 0x0D and 0x0A
        const std::string message = test::PatternBytes(static_cast<std::size_t>(i % 9), static_cast<std::uint32_t>(i)) +
                                    std::string(1, i % 2 ? '\r' : '\n');
        const auto enciphered = Run({"encipher", "--cipher", "Blowfish", "--format", "copy", "--key-file", dir.Path("key")}, message);
        const auto deciphered = Run({"decipher", "--cipher", "Blowfish", "--format", "copy", "--key-file", dir.Path("key")},
                                    enciphered.out);
        EXPECT_EQ(deciphered.status, 0);
        EXPECT_EQ(deciphered.out, message) << i;
    }
}

// The MAC modes give the feedback register after the run. In cmCBCMAC that is
// the last block of cmCBC's output, and in cmCFBMAC the last block of cmCFB's
// output (CFB shifts the cipher text into the register): two paths that must agree.
TEST_F(Algorithms, MacModesGiveTheMac) {
    File("key", "key text");
    const std::string message = "sixteen bytes!!!" "and eight";  // whole blocks and a part for CFB
    struct Case {
        const char* mac;
        const char* mode;
        std::size_t length;  // of the message, a whole number of blocks for CBC
    };
    for (const Case& c : {Case{"cmCBCMAC", "cmCBC", 16}, Case{"cmCFBMAC", "cmCFB", 25}}) {
        for (const char* cipher : {"IDEA", "Blowfish"}) {
            const std::string input = message.substr(0, c.length);
            const auto mac = Run({"encipher", "--cipher", cipher, "--mode", c.mac, "--format", "hex", "--key-file",
                                  dir.Path("key")},
                                 input);
            const auto full = Run({"encipher", "--cipher", cipher, "--mode", c.mode, "--format", "hex", "--key-file",
                                   dir.Path("key")},
                                  input);
            EXPECT_EQ(mac.status, 0) << mac.err;
            ASSERT_EQ(full.out.size(), 2 * c.length + 1);
            EXPECT_EQ(mac.out, full.out.substr(full.out.size() - 17)) << cipher << " " << c.mac;
        }
    }
    // cmCTSMAC gives one block too, never the message.
    const auto cts = Run({"encipher", "--cipher", "IDEA", "--mode", "cmCTSMAC", "--format", "copy", "--key-file",
                          dir.Path("key")},
                         message);
    EXPECT_EQ(cts.out.size(), 8u);
    EXPECT_EQ(message.find(cts.out), std::string::npos);
    const auto refused = Run({"decipher", "--cipher", "IDEA", "--mode", "cmCTSMAC", "--key-file", dir.Path("key")}, "x");
    EXPECT_EQ(refused.status, 2);
}

// Every mode of the library's one list is a value of --mode, named in the
// help, and round trips (a MAC mode enciphers only); a mode added to the list
// needs nothing else.
TEST_F(Algorithms, EveryModeOfTheLibraryIsAModeOfTheTool) {
    File("key", "key text");
    const std::string message = "seventeen bytes!!";
    const std::string help = Run({"encipher", "--help"}).out;
    for (const TCipherModeEntry& mode : kCipherModes) {
        EXPECT_EQ(CipherModeFromName(mode.name), mode.mode) << mode.name;
        EXPECT_NE(help.find(mode.name), std::string::npos) << mode.name << " is not in the help:\n" << help;
        const auto enciphered = Run({"encipher", "--cipher", "Blowfish", "--mode", mode.name, "--format", "hex",
                                     "--key-file", dir.Path("key")},
                                    message);
        ASSERT_EQ(enciphered.status, 0) << mode.name << ": " << enciphered.err;
        const auto deciphered = Run({"decipher", "--cipher", "Blowfish", "--mode", mode.name, "--format", "hex",
                                     "--key-file", dir.Path("key")},
                                    enciphered.out);
        if (mode.mac) {
            EXPECT_EQ(enciphered.out.size(), 17u) << mode.name << ": one block, in hex, and a line end";
            EXPECT_EQ(deciphered.status, 2) << mode.name;
        } else {
            EXPECT_EQ(deciphered.status, 0) << mode.name << ": " << deciphered.err;
            EXPECT_EQ(deciphered.out, message) << mode.name;
        }
    }
}

// Input beyond the bound is a clear error, and no memory limit ends in an abort.
TEST_F(Algorithms, UnboundedInputEndsInAnError) {
    File("key", "key text");
    auto result = Shell("head -c 100M /dev/zero | $CLI decipher --cipher IDEA --format copy --key-file key >/dev/null");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Cannot read standard input: input longer than 64 MiB"), std::string::npos)
        << result.err;
#if !defined(__SANITIZE_ADDRESS__)
    // With little memory the read fails to grow: "out of memory", status 1, never 134.
    result = Shell("ulimit -v 60000; head -c 100M /dev/zero | $CLI decipher --cipher IDEA --format copy "
                   "--key-file key >/dev/null");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("norvane-cli: out of memory"), std::string::npos) << result.err;
#endif
}

}  // namespace
}  // namespace norvane
