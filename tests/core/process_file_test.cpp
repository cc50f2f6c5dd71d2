// File runs: in place or separate, the sharing rules, the file exceptions,
// and a destination that is never created over its own source.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/failure.h"
#include "support/test_support.h"

namespace norvane {
namespace {

using test::ProgressRecorder;
using test::ReadFile;
using test::TRecordingProtection;
using test::WriteFile;

// Runs ProcessFile of a recording protection on real files in a temporary directory and judges it
// by the exception raised, the bytes on disk and the entries in log. RecordingTransform gives the
// expected output for the 10000 bytes that Source writes afresh at each call. protection reports
// into log through the pointer it gets, so an empty log after a refusal shows that the work had
// not begun. log is declared before protection and so outlives it.
class FileRun : public ::testing::Test {
protected:
    test::TempDir dir;
    std::vector<std::string> log;
    TRecordingProtection protection{&log};
    const std::string data = test::PatternBytes(10000);
    std::string Source() {
        const std::string name = dir.Path("plain.bin");
        WriteFile(name, data);
        return name;
    }
};

TEST_F(FileRun, InPlaceNamings) {
    struct Case {
        const char* label;
        std::string destination;
    };
    const std::string source = Source();
    ASSERT_EQ(::symlink("plain.bin", dir.Path("PLAIN.BIN").c_str()), 0);  // same file, name differing in case
    const Case cases[] = {
        {"same name", source},
        {"differs in case, same file", dir.Path("PLAIN.BIN")},
        {"blank destination", " \t "},
        {"empty destination", ""},
    };
    // source is not written anew between the cases, so each run works on the result of the one
    // before and expected takes one more transform each time, four by the end. A case that left
    // the file alone would therefore show.
    std::string expected = data;
    for (const Case& c : cases) {
        protection.ProcessFile(source, c.destination, actEncipher);
        expected = test::RecordingTransform(expected);
        EXPECT_EQ(ReadFile(source), expected) << c.label;
    }
}

TEST_F(FileRun, CaseOnlyDifferenceNamingAnotherFileIsASeparateDestination) {
    const std::string source = Source();
    protection.ProcessFile(source, dir.Path("PLAIN.bin"), actEncipher);
    EXPECT_EQ(ReadFile(source), data);
    EXPECT_EQ(ReadFile(dir.Path("PLAIN.bin")), test::RecordingTransform(data));
}

TEST_F(FileRun, SeparateDestinationIsCutToWhatWasWritten) {
    const std::string source = Source();
    const std::string destination = dir.Path("out.bin");
    // 50000 bytes against a source of 10000: without the cut, old x bytes would remain after the
    // new data.
    WriteFile(destination, std::string(50000, 'x'));
    protection.ProcessFile(source, destination, actEncipher);
    EXPECT_EQ(ReadFile(destination), test::RecordingTransform(data));
    EXPECT_EQ(ReadFile(source), data);
}

TEST_F(FileRun, CalculateNeverOpensADestination) {
    const std::string source = Source();
    protection.ProcessFile(source, dir.Path("never.bin"), actCalculate);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("never.bin")));
    EXPECT_EQ(ReadFile(source), data);
    // An encipher run logs B0, so B3 shows that the calculate action itself reached the
    // protection.
    EXPECT_EQ(log.front(), "B3");
}

TEST_F(FileRun, EmptyFileInPlace) {
    const std::string name = dir.Path("empty");
    WriteFile(name, "");
    ProgressRecorder progress;
    protection.ProcessFile(name, name, actEncipher);
    EXPECT_EQ(log, (std::vector<std::string>{"B0", "E0"}));
    EXPECT_EQ(progress.reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}, {0, 0}}));
    EXPECT_EQ(ReadFile(name), "");
}

TEST_F(FileRun, OpenFailuresRaiseWithTheNameAsItCame) {
    const std::string source = Source();
    const std::string readOnly = dir.Path("read-only");
    WriteFile(readOnly, "keep");
    ::chmod(readOnly.c_str(), 0444);
    const std::string formatLike = dir.Path("%s%d%n");
    struct Case {
        const char* label;
        std::string name;
    };
    const Case cases[] = {
        {"empty name", ""},
        {"missing", dir.Path("missing")},
        {"format characters", formatLike},
        {"read-only", readOnly},
        {"directory", dir.Root().string()},
        {"FIFO", dir.Path("fifo")},
        {"device", "/dev/zero"},
        {"zero byte in name", source + std::string(1, '\0') + "x"},
    };
    ::mkfifo(dir.Path("fifo").c_str(), 0666);
    // The name with the zero byte starts with the path of the existing source. A C call would stop
    // at the zero and open that file, so the name must be refused as a whole. The name with %
    // signs has to come back unchanged in the message, not be read as a format.
    for (const Case& c : cases) {
        log.clear();
        SCOPED_TRACE(c.label);
        const std::string message =
            test::MessageOfFailure<EFOpenError>([&] { protection.ProcessFile(c.name, c.name, actEncipher); });
        // A name with a zero byte is quoted as the shell would read it back.
        const std::string shown = c.name.find('\0') == std::string::npos ? c.name : "'" + source + "'$'\\000''x'";
        EXPECT_EQ(message, "Cannot open file " + shown) << c.label;
        EXPECT_TRUE(log.empty()) << c.label;
    }
    EXPECT_EQ(ReadFile(readOnly), "keep");
}

TEST_F(FileRun, AFileHeldByAnotherProgramIsRefusedAndUnchanged) {
    const std::string source = Source();
    // A hold taken through a description of its own, as another program takes it.
    const int holder = ::open(source.c_str(), O_RDWR);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_THROW(protection.ProcessFile(source, source, actEncipher), EFOpenError);
    EXPECT_THROW(protection.ProcessFile(source, dir.Path("copy"), actEncipher), EFOpenError);
    ::close(holder);
    EXPECT_EQ(ReadFile(source), data);
    EXPECT_TRUE(log.empty());
    protection.ProcessFile(source, source, actEncipher);  // free again
    EXPECT_EQ(ReadFile(source), test::RecordingTransform(data));
}

TEST_F(FileRun, DestinationThatIsTheSourceUnderAnotherNameIsRefused) {
    const std::string source = Source();
    ASSERT_EQ(::link(source.c_str(), dir.Path("hard").c_str()), 0);
    ASSERT_EQ(::symlink(source.c_str(), dir.Path("soft").c_str()), 0);
    const std::string relative = std::filesystem::relative(source).string();
    const std::string dotted = dir.Path("./plain.bin");
    // These names reach the source too, but unlike PLAIN.BIN in InPlaceNamings they differ from
    // its name in more than case, so they do not count as in place and must be refused. The data
    // is checked after each try, since creating the file would have emptied it.
    for (const std::string& other : {dir.Path("hard"), dir.Path("soft"), relative, dotted}) {
        SCOPED_TRACE(other);
        const std::string message =
            test::MessageOfFailure<EFCreateError>([&] { protection.ProcessFile(source, other, actEncipher); });
        EXPECT_EQ(message, "Cannot create file " + other);
        EXPECT_EQ(ReadFile(source), data) << other;
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(FileRun, DestinationThatCannotBeCreated) {
    const std::string source = Source();
    for (const std::string& destination : {dir.Root().string(), dir.Path("no/such/folder/file")}) {
        EXPECT_THROW(protection.ProcessFile(source, destination, actEncipher), EFCreateError) << destination;
    }
    EXPECT_EQ(ReadFile(source), data);
}

TEST_F(FileRun, AFailedRunStillClosesAndEndsOnce) {
    const std::string source = Source();
    protection.failOnChunk = 1;
    EXPECT_THROW(protection.ProcessFile(source, source, actEncipher), EProtection);
    // The end entry must be there although an exception left the run, and must not come a second
    // time from the cleanup.
    EXPECT_EQ(std::count(log.begin(), log.end(), "E0"), 1);
    // The file was closed: it can be opened exclusively again at once.
    protection.failOnChunk = -1;
    EXPECT_NO_THROW(protection.ProcessFile(source, source, actEncipher));
    // Only the length is compared, so what the failed run left in the file is not fixed here.
    EXPECT_EQ(ReadFile(source).size(), data.size());
}

}  // namespace
}  // namespace norvane
