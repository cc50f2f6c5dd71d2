// norvane-cli run as a process: each command's main path, usage errors,
// failing files among good ones, separate and atomic outputs, interrupts,
// and agreement with the desktop program's file command and the vectors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "support/cli_fixture.h"
#include "norvane/app/file_command.h"
#include "norvane/managers/cipher_manager.h"
#include "support/held_process.h"
#include "support/programs.h"

namespace norvane {
namespace {

using test::ReadFile;
using test::WriteFile;

using Cli = test::CliTest;

// Starts the tool as a child process and judges it by exit status, standard output, standard error
// and the bytes left on disk. File puts an input into the test's directory, Run passes arguments
// and standard input, and ViaApplication supplies the bytes an encrypted file must have.
// ViaApplication also turns such a file back into its content, so a file encrypted twice would be
// plain again; the tests on doubled names and parallel runs guard against that. Two tests fork the
// tool themselves, because they have to act while it is still running.
TEST_F(Cli, EncryptAndDecryptInPlace) {
    const std::string content = test::PatternBytes(10000);
    const std::string name = File("a.bin", content);
    auto result = Run({"encrypt", "--password-file", passwordFile, name});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");  // standard output carries only data
    EXPECT_EQ(result.err, "Encrypted - " + name + "\n");
    EXPECT_EQ(ReadFile(name), ViaApplication(content));  // the desktop program's bytes

    result = Run({"decrypt", "--quiet", "--password-file", passwordFile, name});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(ReadFile(name), content);
}

TEST_F(Cli, PasswordFromStandardInput) {
    const std::string name = File("b.bin", "content");
    // The CR LF must not become part of the key: the result has to equal what ViaApplication
    // gives, the same reference that the runs with passwordFile are held to.
    const auto result = Run({"encrypt", "--password-file", "-", name}, "secret\r\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(name), ViaApplication("content"));
}

TEST_F(Cli, NoPasswordWithoutATerminal) {
    const std::string name = File("c.bin", "content");
    const auto result = Run({"encrypt", name});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("--password-file"), std::string::npos);
    EXPECT_EQ(ReadFile(name), "content");
}

TEST_F(Cli, FailingFilesAreReportedAndTheOthersDone) {
    const std::string good1 = File("good1", "one"), good2 = File("good2", "two");
    const std::string readOnly = File("read-only", "keep");
    ::chmod(readOnly.c_str(), 0444);
    const std::string missing = dir.Path("missing");
    // good2 stands last to show that the run goes on past the failures. The directory comes after
    // readOnly here but before it in the messages, since a denied open shows up only when that
    // file's turn comes. One failure is enough for status 1.
    const auto result =
        Run({"encrypt", "--password-file", passwordFile, good1, missing, readOnly, dir.Root().string(), good2});
    EXPECT_EQ(result.status, 1);
    // What cannot be a file is reported before the password is read; the rest in turn.
    EXPECT_EQ(result.err, "norvane-cli: Cannot open file " + missing +
                              ": No such file or directory\nnorvane-cli: Cannot open file " + dir.Root().string() +
                              ": Is a directory\nEncrypted - " + good1 + "\nnorvane-cli: Cannot open file " + readOnly +
                              ": Permission denied\nEncrypted - " + good2 + "\n");
    EXPECT_EQ(ReadFile(good1), ViaApplication("one"));
    EXPECT_EQ(ReadFile(good2), ViaApplication("two"));
    EXPECT_EQ(ReadFile(readOnly), "keep");
}

// Operands that cannot be transformed are reported before the password is
// asked for; when none is left, it is not asked for at all.
TEST_F(Cli, BadOperandsAreReportedBeforeThePassword) {
    const std::string missing = dir.Path("missing"), good = File("good", "good");
    struct Case {
        std::vector<std::string> operands;
        std::string says;
    };
    const Case cases[] = {
        {{missing}, "Cannot open file " + missing + ": No such file or directory\n"},
        {{"/dev/null"}, "Cannot open file /dev/null: not a regular file\n"},
        {{dir.Root().string()}, "Cannot open file " + dir.Root().string() + ": Is a directory\n"},
        {{missing, good}, "Cannot open file " + missing + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        // No terminal to ask on: the password is the second thing said, if at all.
        std::vector<std::string> arguments = {"encrypt"};
        arguments.insert(arguments.end(), c.operands.begin(), c.operands.end());
        const auto result = Run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.find("norvane-cli: " + c.says), 0u) << result.err;
        const bool asked = result.err.find("no terminal to ask for the password on") != std::string::npos;
        // A single operand in these cases is a bad one, which leaves nothing to encrypt and no
        // reason to ask. The case with two, missing and good, still has good to do, so there the
        // tool must ask; it fails for want of a terminal and good keeps its bytes.
        EXPECT_EQ(asked, c.operands.size() > 1) << result.err;
    }
    EXPECT_EQ(ReadFile(good), "good");
}

TEST_F(Cli, TheSameFileNamedTwiceIsRefusedBeforeAnythingIsTouched) {
    const std::string name = File("twice", "content");
    ASSERT_EQ(::link(name.c_str(), dir.Path("hard").c_str()), 0);
    const std::string other = File("other", "other");
    // Comparing strings cannot catch the hard link, so the tool has to compare the files
    // themselves. other stands first in the arguments and must still be unchanged afterwards,
    // which shows that the check covers the full list before the first write.
    for (const std::string& second : {name, dir.Path("hard"), dir.Path("./twice")}) {
        const auto result = Run({"encrypt", "--password-file", passwordFile, other, name, second});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("named twice"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(name), "content");
    EXPECT_EQ(ReadFile(other), "other");
}

TEST_F(Cli, OutputToAnotherFile) {
    const std::string content = test::PatternBytes(5000);
    const std::string source = File("source", content);
    const std::string output = dir.Path("output");
    auto result = Run({"encrypt", "--password-file", passwordFile, "--output", output, source});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(source), content);
    EXPECT_EQ(ReadFile(output), ViaApplication(content));

    // Never over its own source, under any name.
    ASSERT_EQ(::symlink(source.c_str(), dir.Path("link").c_str()), 0);
    // Both names lead back to source, one through a symbolic link and one through "./". Creating
    // the output first would empty the source before it was read, so the refusal has to come
    // earlier; hence the look at the content after each try.
    for (const std::string& self : {dir.Path("link"), dir.Path("./source")}) {
        result = Run({"encrypt", "--password-file", passwordFile, "--output", self, source});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "norvane-cli: Cannot create file " + self + ": input and output are the same file\n");
        EXPECT_EQ(ReadFile(source), content);
    }
    EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
}

TEST_F(Cli, AtomicReplacementKeepsPermissionsAndLeavesNoTemporary) {
    const std::string content = test::PatternBytes(300000);
    const std::string name = File("atomic", content);
    ::chmod(name.c_str(), 0640);
    const auto result = Run({"encrypt", "--atomic", "--password-file", passwordFile, name});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(name), ViaApplication(content));
    struct stat info {};
    ::stat(name.c_str(), &info);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
    // file newly created with mode 0666 under the common umask 022 would have 0644, so a
    // replacement that did not take over the old 0640 would show.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
}

TEST_F(Cli, FilesOfTheDesktopProgramAndOfTheToolRestoreEachOther) {
    const std::string content = test::PatternBytes(7000, 9);
    // The desktop program encrypts, the tool decrypts.
    const std::string name = File("shared", ViaApplication(content));
    EXPECT_EQ(Run({"decrypt", "--password-file", passwordFile, name}).status, 0);
    EXPECT_EQ(ReadFile(name), content);
    // The tool encrypts, the desktop program decrypts.
    EXPECT_EQ(Run({"encrypt", "--password-file", passwordFile, name}).status, 0);
    EXPECT_EQ(ViaApplication(ReadFile(name)), content);
}

TEST_F(Cli, DigestAgreesWithTheVectors) {
    struct Source {
        const char* file;
        const char* hash;
    };
    for (const Source& source :
         {Source{"vectors/THash_RipeMD256.json", "Ripe Message Digest 256"}, Source{"vectors/THash_MD5.json", "MD5"},
          Source{"vectors/THash_Snefru.json", "THash_Snefru"},
          Source{"vectors/THash_Sapphire320.json", "THash_Sapphire320"},
          Source{"vectors/THash_Sapphire128.json", "THash_Sapphire128"}}) {
        // The hashes are proved on every vector by their own tests; here the
        // lookup by name, the format and the line, on the longest short vector.
        const auto vectors = test::LoadMessageVectors(source.file);
        const auto longest = std::max_element(vectors.begin(), vectors.end(), [](const auto& a, const auto& b) {
            return (a.message.size() > 100000 ? 0 : a.message.size()) <
                   (b.message.size() > 100000 ? 0 : b.message.size());
        });
        const auto result = Run({"digest", "--hash", source.hash}, longest->message);
        EXPECT_EQ(result.out, longest->digestHex + "  -\n") << source.hash << " " << longest->message;
    }
    const std::string million = File("million", std::string(1000000, 'a'));
    EXPECT_EQ(Run({"digest", "--hash", "THash_RipeMD256", million}).out,
              "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978  " + million + "\n");
    // Names that find a class, formats by code and by name, a missing file among good ones.
    const std::string abc = File("abc", "abc");
    EXPECT_EQ(Run({"digest", "--hash", "snefru", "--format", "hex", abc}).out,
              "FF2A50147DD8748DF3D1D3272AE2348FE6C99EFEDA7F89AE8C84ADD392911AB2  " + abc + "\n");
    EXPECT_EQ(Run({"digest", "--hash", "Sapphire II-128", "--format", "16", abc}).out,
              "95F1EFE49F223B5BC9DB58DBB3FBC0CE  " + abc + "\n");
    const auto result = Run({"digest", "--hash", "Snefru-256", dir.Path("missing"), abc});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "norvane-cli: Cannot open file " + dir.Path("missing") + ": No such file or directory\n");
    EXPECT_NE(result.out.find("  " + abc), std::string::npos);
}

TEST_F(Cli, EncipherAndDecipherTexts) {
    const std::string key = File("key", "key text\n");
    for (const char* mode : {"cmOFB", "cmCBC", "cmCTS"}) {
        const auto enciphered = Run({"encipher", "--cipher", "IDEA", "--mode", mode, "--key-file", key}, "hello");
        EXPECT_EQ(enciphered.status, 0);
        // The same as a cipher manager keyed with the same text gives.
        TCipherManager manager;
        manager.SetAlgorithm("IDEA");
        manager.SetMode(CipherModeFromName(mode));
        manager.SetKeyText("key text");
        EXPECT_EQ(enciphered.out, std::string(manager.EncipherText("hello").view()) + "\n");
        // The enciphered text is passed on with the line end that the tool added, so decipher has
        // to accept it. Its own output gets no line end, since the result must be the exact bytes
        // that went in.
        const auto deciphered =
            Run({"decipher", "--cipher", "IDEA", "--mode", mode, "--key-file", key}, enciphered.out);
        EXPECT_EQ(deciphered.out, "hello");
    }
    const auto hex = Run({"encipher", "--cipher", "Blowfish", "--key-file", key, "--format", "hex"}, "abc");
    EXPECT_EQ(Run({"decipher", "--cipher", "Blowfish", "--key-file", key, "--format", "16"}, hex.out).out, "abc");
    // Without --format the text is read as MIME Base 64. YWJj alone would be the encoding of
    // "abc"; the "!" is outside that alphabet and must stop the run instead of being skipped.
    const auto bad = Run({"decipher", "--cipher", "Blowfish", "--key-file", key}, "YWJj!");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "norvane-cli: Input is not an valid MIME Base 64 Format.\n");
}

// Input that the tool never reads (more than a pipe holds) fails the test's
// writes once the tool has ended, and ends neither the test nor its run.
TEST_F(Cli, InputThatIsNeverReadLeavesTheTestRunning) {
    const auto result = Run({"--version"}, std::string(8 << 20, 'x'));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("norvane-cli ", 0), 0u) << result.out;
}

TEST_F(Cli, ListSelftestHelpAndVersion) {
    const auto list = Run({"list"});
    EXPECT_EQ(list.status, 0);
    for (const char* line : {"Snefru-256", "Hash, 320bit Digestsize", "IDEA                       128bit Key\n",
                             "448bit Key", "IDEA's patents have expired", "under the MIT licence", "MIME Base 64",
                             "22616"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line;
    // The package's copyright file puts all of NORVANE under the MIT licence.
    EXPECT_EQ(list.out.find("non-commercial"), std::string::npos) << list.out;
    const auto selftest = Run({"selftest"});
    EXPECT_EQ(selftest.status, 0);
    EXPECT_NE(selftest.out.find("\n13 passed, 0 failed\n"), std::string::npos) << selftest.out;
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_EQ(Run({"--version"}).out.rfind("norvane-cli ", 0), 0u);
}

}  // namespace
}  // namespace norvane

namespace norvane {
namespace {

class CliSpecial : public Cli {};

TEST_F(CliSpecial, TwoRunsOnOneFileTransformItExactlyOnce) {
    const std::string content = test::PatternBytes(16 << 20, 31);
    const std::string name = File("shared-by-two", content);
    const std::string out1 = dir.Path("out1"), out2 = dir.Path("out2");
    const std::string command =
        std::string("'") + test::kCliPath + "' encrypt --quiet --password-file '" + passwordFile + "' '" + name + "'";
    // Both started together from one shell; each reports its status on a line.
    const auto result = test::RunProcess(
        {"/bin/sh", "-c", "(" + command + "; echo \"status $?\") & (" + command + "; echo \"status $?\"); wait"});
    const bool oneFailed = result.out.find("status 1") != std::string::npos;
    const bool oneSucceeded = result.out.find("status 0") != std::string::npos;
    EXPECT_TRUE(oneFailed && oneSucceeded) << result.out << result.err;
    EXPECT_NE(result.err.find("Cannot open file " + name), std::string::npos) << result.err;
    const std::string once = File("reference", content);
    EXPECT_EQ(Run({"encrypt", "--quiet", "--password-file", passwordFile, once}).status, 0);
    EXPECT_TRUE(ReadFile(name) == ReadFile(once));
}

// Another process that holds a file with a lock it takes through a
// description of its own, until the holder goes.
class TLockHolder {
public:
    TLockHolder(const std::string& name, int (*take)(int handle)) {
        int ready[2], hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {  // only calls that are safe after a fork
            ::close(ready[0]);
            ::close(hold[1]);
            const int handle = ::open(name.c_str(), O_RDWR);
            const char taken = handle >= 0 && take(handle) == 0 ? 'y' : 'n';
            if (::write(ready[1], &taken, 1) != 1) ::_exit(1);
            char byte;
            while (::read(hold[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        FRelease = hold[1];
        char taken = 'n';
        FHeld = FPid > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 'y';
        ::close(ready[0]);
    }
    ~TLockHolder() {
        if (FRelease >= 0) ::close(FRelease);
        if (FPid > 0) ::waitpid(FPid, nullptr, 0);
    }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;
    bool Held() const { return FHeld; }

private:
    pid_t FPid = -1;
    int FRelease = -1;
    bool FHeld = false;
};

int RecordLock(int handle, int command, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(handle, command, &lock);
}

// A file that another program holds, with flock or with a record lock
// anywhere in it, is refused in place, by --atomic and as the output, and
// left as it was: the locks of fcntl and lockf(3), an open file description
// lock, and the shared lock of an SQLite database that another program reads
// (a read lock of the 510 bytes from 2^30 + 2, in the lock-byte page that
// SQLite's file format sets aside from 2^30 to 2^30 + 511).
TEST_F(CliSpecial, AFileAnotherProgramHoldsIsRefusedEveryWayAndLeftUnchanged) {
    struct Lock {
        const char* label;
        int (*take)(int handle);
    };
    const Lock locks[] = {
        {"flock", [](int handle) { return ::flock(handle, LOCK_EX); }},
        {"fcntl write lock", [](int handle) { return RecordLock(handle, F_SETLK, F_WRLCK, 0, 0); }},
        {"lockf", [](int handle) { return ::lockf(handle, F_LOCK, 0); }},
        {"SQLite's shared lock", [](int handle) { return RecordLock(handle, F_SETLK, F_RDLCK, (1 << 30) + 2, 510); }},
        {"open file description lock", [](int handle) { return RecordLock(handle, F_OFD_SETLK, F_WRLCK, 0, 0); }},
    };
    const std::string in = File("in", "plain"), held = File("held", "keep");
    const std::pair<std::vector<std::string>, std::string> ways[] = {
        {{held}, "Cannot open file " + held},
        {{"--atomic", held}, "Cannot open file " + held},
        {{"-f", "-o", held, in}, "Cannot create file " + held},
    };
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.label);
        const TLockHolder holder(held, lock.take);
        ASSERT_TRUE(holder.Held());
        for (const auto& [operands, says] : ways) {
            std::vector<std::string> arguments = {"encrypt", "-p", passwordFile};
            arguments.insert(arguments.end(), operands.begin(), operands.end());
            const auto result = Run(arguments);
            EXPECT_EQ(result.status, 1) << operands.front();
            EXPECT_EQ(result.err, "norvane-cli: " + says + ": The file is in use by another program\n");
            EXPECT_EQ(ReadFile(held), "keep");
        }
    }
    // Once the other program lets go, it is the file's turn.
    EXPECT_EQ(Run({"encrypt", "-q", "-p", passwordFile, held}).status, 0);
    EXPECT_EQ(ReadFile(held), ViaApplication("keep"));
}

// A database that the sqlite3 shell reads in a transaction, which holds its
// shared lock until the transaction ends, is refused and left as it was.
TEST_F(CliSpecial, ADatabaseAnotherProgramReadsIsRefused) {
    if (::access("/usr/bin/sqlite3", X_OK) != 0) GTEST_SKIP() << "needs the sqlite3 shell (Debian's sqlite3)";
    const std::string database = dir.Path("notes.db");
    ASSERT_EQ(test::RunProcess({"sqlite3", database, "CREATE TABLE notes(text); INSERT INTO notes VALUES('x');"}).status,
              0);
    const std::string before = ReadFile(database);
    test::RunningProcess reader({"sqlite3", database}, "", true);
    reader.WriteInput("BEGIN; SELECT count(*) FROM notes;\n");
    // Until the shell has read the table, which it does when it gets to it.
    const auto lockedByReader = [&] {
        const int handle = ::open(database.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = handle >= 0 && ::fcntl(handle, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        if (handle >= 0) ::close(handle);
        return locked;
    };
    const auto giveUp = std::chrono::steady_clock::now() + test::kHangGuard;
    while (!lockedByReader() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(lockedByReader());

    const auto result = Run({"encrypt", "-p", passwordFile, database});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "norvane-cli: Cannot open file " + database + ": The file is in use by another program\n");
    EXPECT_TRUE(ReadFile(database) == before);
    reader.WriteInput("COMMIT;\n");
    reader.CloseInput();
    EXPECT_EQ(reader.Wait(), 0);
}

// While the tool rewrites a file, a program that asks for record locks finds
// it locked over its whole length, as the tool finds another's.
TEST_F(CliSpecial, AFileBeingRewrittenHoldsARecordLockOthersSee) {
    const std::string name = File("in-work", test::PatternBytes(4 * kFileCommandChunk, 44));
    test::HeldRun run({"encrypt", "-q", "-p", passwordFile, name}, {test::StopAt({kFileCommandChunk})}, "/dev/null");
    ASSERT_TRUE(run.WaitUntilStopped());
    const int handle = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(handle, F_GETLK, &lock), 0);
    EXPECT_EQ(lock.l_type, F_WRLCK);  // a reader is kept out too
    EXPECT_EQ(lock.l_start, 0);
    EXPECT_EQ(lock.l_len, 0);  // to the end, however far
    EXPECT_EQ(::lockf(handle, F_TEST, 0), -1);
    ::close(handle);
    run.Continue();
    EXPECT_EQ(run.Wait(), 0);
}

TEST_F(CliSpecial, SpecialFilesGiveTheMessageOrWork) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
    // the tool must turn it down without waiting. /dev/zero is the opposite case: reading it never
    // comes to an end.
    const std::string fifo = dir.Path("fifo");
    ::mkfifo(fifo.c_str(), 0666);
    const std::string target = File("target", "through a link");
    ASSERT_EQ(::symlink(target.c_str(), dir.Path("link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path("nowhere").c_str(), dir.Path("dangling").c_str()), 0);
    const std::string locked = File("no-permissions", "locked");
    ::chmod(locked.c_str(), 0000);
    struct Case {
        std::string name;
        std::string reason;  // empty: the file is transformed
        std::string shown;   // the name as the messages show it, when it differs
    };
    // A name with a character that does not print is quoted as coreutils quotes it.
    auto quoted = [&](const std::string& printable, const std::string& rest) {
        // Gives the opening quote and the path up to the odd character; rest has to close the
        // quote and bring its own escapes. For the newline name the result is 'DIR/with spaces
        // and'$'\n''newline', with DIR for the test directory.
        std::string text = "'";
        text += dir.Path(printable);
        text += rest;
        return text;
    };
    const Case cases[] = {
        {dir.Root().string(), "Is a directory", ""},
        {fifo, "not a regular file", ""},
        {"/dev/zero", "not a regular file", ""},
        {dir.Path("link"), "", ""},
        {dir.Path("dangling"), "No such file or directory", ""},
        {locked, "Permission denied", ""},
        {File("with spaces and\nnewline", "odd name"), "", quoted("with spaces and", "'$'\\n''newline'")},
        {File(std::string("bytes-\xff\xfe-not-utf8"), "odd bytes"), "", quoted("bytes-", "'$'\\377\\376''-not-utf8'")},
        {dir.Path("missing\x1b[2J"), "No such file or directory", quoted("missing", "'$'\\033''[2J'")},
    };
    for (const Case& c : cases) {
        const auto result = Run({"encrypt", "--password-file", passwordFile, c.name});
        const std::string shown = c.shown.empty() ? c.name : c.shown;
        if (c.reason.empty()) {
            EXPECT_EQ(result.status, 0) << c.name << result.err;
            EXPECT_EQ(result.err, "Encrypted - " + shown + "\n");
        } else {
            EXPECT_EQ(result.status, 1) << c.name;
            EXPECT_EQ(result.err, "norvane-cli: Cannot open file " + shown + ": " + c.reason + "\n");
        }
    }
    EXPECT_EQ(ReadFile(target), ViaApplication("through a link"));  // the link was followed
    ::chmod(locked.c_str(), 0600);
    EXPECT_EQ(ReadFile(locked), "locked");
}

TEST_F(CliSpecial, ThePasswordNeverShowsAndCoreDumpsAreOff) {
    const std::string password = "Pa55-never-shown";
    WriteFile(passwordFile, password);
    const auto failing = Run({"encrypt", "--password-file", passwordFile, dir.Path("missing"), dir.Root().string()});
    EXPECT_EQ(failing.out.find(password), std::string::npos);
    EXPECT_EQ(failing.err.find(password), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root()))
        if (entry.path() != passwordFile) {
            EXPECT_EQ(ReadFile(entry.path().string()).find(password), std::string::npos);
        }

    // While the tool waits for its password it holds no core dump limit above zero.
    test::RunningProcess waiting({test::kCliPath, "encrypt", "--password-file", "-", File("x", "x")}, "", true);
    const std::string noCores = "Max core file size        0                    0";
    std::string limits;
    const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
    while (limits.find(noCores) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        limits = ReadFile("/proc/" + std::to_string(waiting.Id()) + "/limits");
    }
    EXPECT_NE(limits.find(noCores), std::string::npos) << limits;
}

// Each status line is out as its file completes: a batch killed outright
// still leaves the record of the files it did. The batch stands still after
// each chunk of its third file and is killed at the first stop after the
// second file's line (which comes once that file is on the disk).
TEST_F(Cli, StatusLinesSurviveAKill) {
    const std::string first = File("first", "one"), second = File("second", "two");
    constexpr std::uint64_t kChunks = 8;
    const std::string large = File("large", test::PatternBytes(kChunks * kFileCommandChunk, 15));
    const std::string log = dir.Path("log");
    std::vector<std::uint64_t> stops;
    for (std::uint64_t chunk = 1; chunk <= kChunks; ++chunk)
        stops.push_back(chunk * kFileCommandChunk);
    test::HeldRun batch({"encrypt", "-p", passwordFile, first, second, large}, {test::StopAt(stops)}, log);
    bool stopped = false;
    while ((stopped = batch.WaitUntilStopped()) && ReadFile(log).find("Encrypted - " + second) == std::string::npos)
        batch.Continue();
    ASSERT_TRUE(stopped) << ReadFile(log);
    batch.Signal(SIGKILL);
    EXPECT_EQ(batch.Wait(), 128 + SIGKILL);
    EXPECT_EQ(ReadFile(log).rfind("Encrypted - " + first + "\nEncrypted - " + second + "\n", 0), 0u) << ReadFile(log);
}

}  // namespace
}  // namespace norvane
