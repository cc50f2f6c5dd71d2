// Buffer, stream and text runs: progress sequences, clean-up on failure,
// the text formats around a run, and sizes beyond 32 bits.
#include <gtest/gtest.h>

#include "norvane/core/string_format.h"
#include "support/test_support.h"

namespace norvane {
namespace {

using test::ProgressRecorder;
using test::TRecordingProtection;
using Reports = std::vector<std::pair<std::int64_t, std::int64_t>>;

// One run length with the exact (current, maximal) pairs it must report, in order. 4097 bytes
// split into chunks of 4096 and 1, so current goes 0, 4096, 4097 before the closing {0, 0}.
struct ProgressCase {
    std::int64_t size;
    Reports reports;
};

class StreamProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(StreamProgress, ReportsZeroThenEachChunkThenZeroZero) {
    const ProgressCase& c = GetParam();
    std::vector<std::string> log;
    TRecordingProtection protection(&log);
    TMemoryStream stream;
    const std::string data = test::PatternBytes(static_cast<std::size_t>(c.size));
    stream.Write(data.data(), c.size);

    ProgressRecorder progress;
    // Nothing rewinds the stream after the Write, so -1 must cover the whole content by itself;
    // with no destination the result goes back into the same stream.
    protection.ProcessStream(&stream, nullptr, -1, actEncipher);

    EXPECT_EQ(progress.reports, c.reports);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), data.size()), test::RecordingTransform(data));
    // The log entries are B or E plus the action's number, 0 for actEncipher. They are expected
    // for size 0 too: an empty stream still begins and ends a run.
    EXPECT_EQ(log.front(), "B0");
    EXPECT_EQ(log.back(), "E0");
}

// The sizes sit at the chunk edges: nothing, one full chunk, one byte over, and two full chunks
// with a tail of 10000 - 8192 = 1808 bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StreamProgress,
    ::testing::Values(ProgressCase{0, {{0, 0}, {0, 0}}}, ProgressCase{4096, {{0, 4096}, {4096, 4096}, {0, 0}}},
                      ProgressCase{4097, {{0, 4097}, {4096, 4097}, {4097, 4097}, {0, 0}}},
                      ProgressCase{10000, {{0, 10000}, {4096, 10000}, {8192, 10000}, {10000, 10000}, {0, 0}}}),
    [](const auto& testCase) { return "bytes" + std::to_string(testCase.param.size); });

TEST(StreamRun, SeparateDestinationAndCalculate) {
    const std::string data = test::PatternBytes(5000);
    TMemoryStream source, destination;
    source.Write(data.data(), 5000);
    source.SetPosition(100);  // a given size runs from the current position
    TRecordingProtection protection(nullptr);
    protection.ProcessStream(&source, &destination, 4900, actEncipher);
    EXPECT_EQ(destination.Size(), 4900);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(destination.Memory()), 4900),
              test::RecordingTransform(data.substr(100)));

    // actCalculate only reads: nothing is written anywhere.
    std::vector<std::string> log;
    TRecordingProtection calculator(&log);
    TMemoryStream untouched;
    // The run before started at position 100, yet -1 takes the source from its start: the log
    // below adds up to 4096 + 904 = 5000 bytes.
    calculator.ProcessStream(&source, &untouched, -1, actCalculate);
    EXPECT_EQ(untouched.Size(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(source.Memory()), 5000), data);
    EXPECT_EQ(log, (std::vector<std::string>{"B3", "C4096", "C904", "E3"}));
}

TEST(StreamRun, NullSourceDoesNothing) {
    std::vector<std::string> log;
    TRecordingProtection protection(&log);
    ProgressRecorder progress;
    protection.ProcessStream(nullptr, nullptr, 10, actEncipher);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(progress.reports.empty());
}

TEST(StreamRun, RefusedBeginRunsNothingElse) {
    std::vector<std::string> log;
    TRecordingProtection protection(&log);
    protection.failOnBegin = 1;
    TMemoryStream stream;
    stream.Write("abc", 3);
    ProgressRecorder progress;
    EXPECT_THROW(protection.ProcessStream(&stream, nullptr, -1, actEncipher), EProtection);
    // The begin step logs itself before it raises. No E0 follows, because a run whose begin was
    // refused is not ended.
    EXPECT_EQ(log, std::vector<std::string>{"B0"});
    EXPECT_TRUE(progress.reports.empty());
}

// A failure part-way raises, ends the run once, and never looks like success.
TEST(StreamRun, FailurePartWayRaisesAndEndsTheRunOnce) {
    struct Case {
        const char* label;
        // Offsets at which the stream fails; -1 leaves that fault off. 8192 is a chunk boundary,
        // while 8000 lies inside the second chunk, where a write can be cut short.
        std::int64_t failReadAt, failWriteAt;
        bool shortWrite;
        int failChunk;
    };
    const Case cases[] = {
        {"read error", 8192, -1, false, -1},
        {"write error", -1, 8192, false, -1},
        {"short write", -1, 8000, true, -1},
        {"chunk raises", -1, -1, false, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        TRecordingProtection protection(&log);
        protection.failOnChunk = c.failChunk;
        test::TFailingStream stream;
        stream.Write(test::PatternBytes(20000).data(), 20000);
        // The faults are set after the stream is filled, since filling it writes past the offsets
        // at which writes are to fail.
        stream.failReadAt = c.failReadAt;
        stream.failWriteAt = c.failWriteAt;
        stream.shortWrite = c.shortWrite;
        ProgressRecorder progress;
        EXPECT_ANY_THROW(protection.ProcessStream(&stream, nullptr, -1, actEncipher)) << c.label;
        EXPECT_EQ(log.back(), "E0") << c.label;
        EXPECT_EQ(std::count(log.begin(), log.end(), "E0"), 1) << c.label;
        EXPECT_EQ(progress.reports.back(), (std::pair<std::int64_t, std::int64_t>{0, 0})) << c.label;
        // The report before the closing {0, 0} is the last true figure. At 20000 the receiver
        // would have been told of a complete run.
        EXPECT_NE(progress.reports[progress.reports.size() - 2].first, 20000) << c.label;
    }
}

TEST(StreamRun, StaleProgressReceiverIsSkippedAndTheRunGoesOn) {
    int calls = 0;
    {
        TObject receiver;
        // The receiver dies at the end of this block while ProgressCallback still refers to it.
        ProgressCallback = TProgressEvent(&receiver, [&](TObject*, std::int64_t, std::int64_t) { ++calls; });
    }
    TRecordingProtection protection(nullptr);
    TMemoryStream stream;
    stream.Write("abc", 3);
    protection.ProcessStream(&stream, nullptr, -1, actEncipher);
    // The callback outlasts this test, so it is cleared before `calls`, which it captures by
    // reference, goes out of scope.
    ProgressCallback = TProgressEvent();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(stream.Size(), 3);
}

TEST(StreamRun, MoreThanTwoGigabytesWithTrueFigures) {
    // 2147488648, just above the signed 32-bit maximum of 2147483647. The shift starts from a
    // 64-bit 1 because a 32-bit int cannot hold the result.
    const std::int64_t size = (std::int64_t{1} << 31) + 5000;
    test::TFakeLargeStream stream(size);
    TProtection passThrough;
    std::int64_t reports = 0, last = -1, lastMaximal = -1;
    bool monotonic = true;
    ProgressCallback = TProgressEvent(nullptr, [&](TObject*, std::int64_t current, std::int64_t maximal) {
        ++reports;
        if (maximal == size && current != 0 && current <= last) monotonic = false;
        // The closing {0, 0} has maximal 0 and is passed over here, so `last` keeps the final true
        // figure.
        if (maximal == size) last = current, lastMaximal = maximal;
    });
    passThrough.ProcessStream(&stream, nullptr, -1, actEncipher);
    ProgressCallback = TProgressEvent();

    EXPECT_EQ(stream.bytesWritten, size);
    EXPECT_EQ(stream.misplacedWrites, 0);
    EXPECT_EQ(last, size);
    EXPECT_EQ(lastMaximal, size);
    EXPECT_TRUE(monotonic);
    // Rounding up gives 524290 chunks (524288 for 2^31 bytes, 2 for the other 5000); the opening
    // and closing reports add 2.
    EXPECT_EQ(reports, (size + 4095) / 4096 + 2);
}

TEST(BufferRun, GivesTheLengthAndReportsNothing) {
    std::vector<std::string> log;
    TRecordingProtection protection(&log);
    ProgressRecorder progress;
    std::string data = "hello";
    EXPECT_EQ(protection.ProcessBuffer(data.data(), 5, actEncipher), 5);
    EXPECT_EQ(data, test::RecordingTransform("hello"));
    EXPECT_TRUE(progress.reports.empty());

    // 0 hits the first chunk, the one chunk a 5-byte buffer has. The log still holds the first
    // run, but a missed end step would leave a begin or chunk entry last.
    protection.failOnChunk = 0;
    EXPECT_THROW(protection.ProcessBuffer(data.data(), 5, actEncipher), EProtection);
    EXPECT_EQ(log.back(), "E0");  // ended also when the chunk raised
}

TEST(TextRun, FormatsAroundTheRun) {
    std::vector<std::string> log;
    TRecordingProtection protection(&log);

    EXPECT_EQ(protection.ProcessText("", actEncipher, fcDefault), "");
    EXPECT_TRUE(log.empty());  // no run for an empty text

    const std::string enciphered((protection.ProcessText("abc", actEncipher, fcDefault)).view());
    EXPECT_EQ(enciphered, BytesToText(test::RecordingTransform("abc"), fcDefault));
    EXPECT_EQ(protection.ProcessText(enciphered, actDecipher, fcDefault), "abc");

    log.clear();
    EXPECT_EQ(protection.ProcessText("abc", actEncipher, fcNone), "");  // no text: the run still happens
    EXPECT_EQ(log.size(), 3u);
    // actCalculate leaves the input as it is, so the text is the hex of a, b and c: 61, 62, 63.
    EXPECT_EQ(protection.ProcessText("abc", actCalculate, fcHex), "616263");

    log.clear();
    EXPECT_THROW(protection.ProcessText("YWJj!", actDecipher, fcDefault), EStringFormat);
    EXPECT_TRUE(log.empty());  // the text failed before any run step
}

}  // namespace
}  // namespace norvane
