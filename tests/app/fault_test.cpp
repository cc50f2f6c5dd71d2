// Files that change under a file command: shrinking or growing streams, a
// real file cut by another process, and a file size limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "norvane/app/session.h"
#include "support/failure.h"
#include "support/held_process.h"
#include "support/process.h"
#include "support/test_support.h"
#include "support/programs.h"

namespace norvane {
namespace {

// A memory stream that, after a number of writes, is cut or grows as if
// another process did it.
class TChangingStream : public TMemoryStream {
public:
    int writesBeforeChange = 2;
    std::int64_t newSize = 0;
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        const std::int64_t done = TMemoryStream::Write(buffer, count);
        if (--writesBeforeChange == 0) {
            const std::int64_t position = Position();
            if (newSize > Size()) {
                SetPosition(Size());
                const std::string extra(static_cast<std::size_t>(newSize - Size()), 'G');
                TMemoryStream::Write(extra.data(), static_cast<std::int64_t>(extra.size()));
            } else {
                SetSize(newSize);
            }
            SetPosition(position);
        }
        return done;
    }
    std::string Bytes() {
        return std::string(reinterpret_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
    }
};

class Faults : public ::testing::Test {
protected:
    TSession session{"faults"};
    test::TempDir dir;
    std::array<TCipherManager*, 4> Order() { return session.CommandOrder(); }
    const std::string content = test::PatternBytes(4 * kFileCommandChunk, 21);
};

TEST_F(Faults, AStreamThatShrinksOrGrowsIsAFailureAndRestored) {
    struct Case {
        const char* label;
        std::int64_t newSize;
    };
    for (const Case& c :
         {Case{"cut behind the writer", kFileCommandChunk + 100},
          Case{"cut ahead of the writer", 3 * kFileCommandChunk}, Case{"grows", 5 * kFileCommandChunk}}) {
        TChangingStream stream;
        stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
        stream.newSize = c.newSize;
        SCOPED_TRACE(c.label);
        const std::string message = test::MessageOfFailure<EFileCommandError>(
            [&] { TransformStreamInPlace(stream, "changing", Order(), actEncipher); });
        EXPECT_NE(message.find("size changed"), std::string::npos) << message;
        // The file is not as it was: its length is another program's doing.
        EXPECT_NE(message.find("Another program changed its length from " + std::to_string(content.size()) + " to " +
                               std::to_string(c.newSize) + " bytes meanwhile"),
                  std::string::npos)
            << message;
        // Never extended or cut by the command; what remains of the old bytes is as it was.
        EXPECT_EQ(stream.Size(), c.newSize) << c.label;
        const std::string bytes = stream.Bytes();
        const std::size_t common = std::min(bytes.size(), content.size());
        EXPECT_TRUE(bytes.compare(0, common, content, 0, common) == 0) << c.label;
    }
}

// Where another program acts on a stream during a command, at its `at`-th
// write or chunk: right before the write lands (after the command's last look
// at the size), right after it, or once the chunk is done, when the user
// then cancels.
enum class TWhen { BeforeWrite, AfterWrite, ThenCancel };

// A memory stream on which another program acts at a known point of the
// command. What the other program left is kept.
class TSteppedStream : public TMemoryStream, public TFileCommandObserver {
public:
    int at = 0;
    TWhen when = TWhen::AfterWrite;
    std::function<void(TSteppedStream&)> change;
    std::string changed;  // the bytes right after the change
    int writes = 0, chunks = 0;

    std::int64_t Write(const void* buffer, std::int64_t count) override {
        const bool now = ++writes == at;
        if (now && when == TWhen::BeforeWrite) Change();
        const std::int64_t done = TMemoryStream::Write(buffer, count);
        if (now && when == TWhen::AfterWrite) Change();
        return done;
    }
    bool Progress(std::int64_t, std::int64_t) override {
        if (++chunks != at || when != TWhen::ThenCancel) return true;
        Change();
        return false;
    }
    // As another program writes: at `offset`, whatever the command's position.
    void Put(std::int64_t offset, const std::string& bytes) {
        SetPosition(offset);
        TMemoryStream::Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    std::string Bytes() {
        return std::string(reinterpret_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
    }
    // Holds `bytes`, the command's writes counted from here.
    void Hold(const std::string& bytes) {
        Put(0, bytes);
        writes = 0;
    }

private:
    void Change() {
        const std::int64_t position = Position();
        change(*this);
        changed = Bytes();
        SetPosition(position);
    }
};

// A restore puts back only the chunks that still hold what the command
// wrote there: bytes another program wrote meanwhile are never transformed,
// nor the gap that a cut leaves when the command's next write lands past the
// end (which would write raw key stream there). A shrink stops the pass at
// once. The message says what was left and how the length changed.
// Encrypting and decrypting alike: the command compares the encrypted side of
// each chunk.
TEST_F(Faults, ARestorePutsBackOnlyWhatIsStillAsTheCommandWroteIt) {
    constexpr std::int64_t C = kFileCommandChunk;
    const auto text = [](std::int64_t n) { return std::to_string(n); };
    const std::string saved = "saved by an editor\n";
    const auto editorSaves = [&](TSteppedStream& s) {
        s.SetSize(0);
        s.Put(0, saved);
    };
    const auto asChanged = [](const std::string&, const std::string& changed) { return changed; };
    const std::string editorSaved =
        "Another program changed its length from " + text(4 * C) + " to " + text(saved.size()) +
        " bytes meanwhile, and bytes 0 to " + text(saved.size()) +
        ", or some of them; these were left as they are, still transformed where it did not "
        "change them, and every other byte that was rewritten and is still there is "
        "restored.";
    const std::string sizeChanged = "Cannot read file changing: its size changed while it was rewritten. ";
    struct Case {
        const char* label;
        int at;
        TWhen when;
        std::function<void(TSteppedStream&)> change;
        // The file afterwards, from the original and what the other program left.
        std::function<std::string(const std::string& original, const std::string& changed)> expected;
        std::string message;
    };
    const Case cases[] = {
        {"emptied and written anew, then cancelled", 2, TWhen::ThenCancel, editorSaves, asChanged,
         "Cancelled. " + editorSaved},
        {"emptied and written anew as a chunk is written", 2, TWhen::AfterWrite, editorSaves, asChanged,
         sizeChanged + editorSaved},
        // The write extends the file again, but not to its length before.
        {"cut right before a write, which lands past the end", 3, TWhen::BeforeWrite,
         [&](TSteppedStream& s) { s.SetSize(C / 2); },
         [&](const std::string& original, const std::string& changed) {
             // What the cut left, the gap as the write left it (zeros), the chunk written after it restored.
             return changed + std::string(static_cast<std::size_t>(2 * C - C / 2), '\0') + original.substr(2 * C, C);
         },
         sizeChanged + "Another program changed its length from " + text(4 * C) + " to " + text(3 * C) +
             " bytes meanwhile, and bytes 0 to " + text(2 * C) +
             ", or some of them; these were left as they are, still transformed where it did not change them, "
             "and every other byte that was rewritten and is still there is restored."},
        {"one chunk changed among unchanged ones, then cancelled", 3, TWhen::ThenCancel,
         [&](TSteppedStream& s) { s.Put(C + 1000, "edited"); },
         [&](const std::string& original, const std::string& changed) {
             return original.substr(0, C) + changed.substr(C, C) + original.substr(2 * C);
         },
         "Cancelled. Another program changed bytes " + text(C) + " to " + text(2 * C) +
             ", or some of them, meanwhile; these were left as they are, still transformed where it did not "
             "change them, and every other byte is restored."},
    };
    // With the command's own key stream, and with one kept across files whose
    // kept part ends inside the second chunk, so that the restore reads both.
    const std::int64_t keptParts[] = {-1, C + C / 2};
    for (const std::int64_t kept : keptParts) {
        for (const TProcessAction action : {actEncipher, actDecipher}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.label) + (action == actEncipher ? ", encrypting" : ", decrypting") +
                             (kept < 0 ? "" : ", from a kept key stream"));
                const std::unique_ptr<TFileKeyStream> keyStream =
                    kept < 0 ? nullptr : TFileKeyStream::ForManagers(Order(), kept);
                TSteppedStream stream;
                stream.Hold(content);
                stream.at = c.at;
                stream.when = c.when;
                stream.change = c.change;
                const std::string message = test::MessageOfFailure<EFileCommandError>(
                    [&] { TransformStreamInPlace(stream, "changing", Order(), action, &stream, keyStream.get()); });
                EXPECT_EQ(message, c.message);
                EXPECT_TRUE(stream.Bytes() == c.expected(content, stream.changed));
            }
        }
    }
}

// Ciphers that chain each byte to the bytes before it cannot undo the bytes
// after a chunk another program changed: the restore stops there, puts back
// what comes before, and says which bytes it did not restore.
TEST_F(Faults, ChainedCiphersRestoreUpToWhatAnotherProgramChanged) {
    constexpr std::int64_t C = kFileCommandChunk;
    for (TCipherManager* manager : Order())
        manager->SetMode(cmCFB);
    TSteppedStream stream;
    stream.Hold(content);
    stream.at = 3;
    stream.when = TWhen::ThenCancel;
    stream.change = [](TSteppedStream& s) { s.Put(C + 1000, "edited"); };
    const std::string message = test::MessageOfFailure<EFileCommandError>(
        [&] { TransformStreamInPlace(stream, "chained", Order(), actEncipher, &stream); });
    EXPECT_EQ(message,
              "Cancelled. Another program changed bytes " + std::to_string(C) + " to " + std::to_string(2 * C) +
                  ", or some of them, meanwhile; these were left as they are, still transformed where it did not "
                  "change them; the ciphers chain every byte to the bytes "
                  "before it, so bytes " +
                  std::to_string(2 * C) + " to " + std::to_string(3 * C) +
                  " were not restored either, and every other byte before them is restored.");
    // The first chunk is back; the changed one and the one after it are as the other program left them.
    EXPECT_TRUE(stream.Bytes() == content.substr(0, C) + stream.changed.substr(C));
}

// A stream whose flushes are counted and may fail, as a disk that reports a
// write error only when the data is written back.
class TFlushedStream : public TMemoryStream {
public:
    int flushes = 0;
    int failingFlush = 0;      // the flush that fails, counted from 1; 0: none
    bool keepFailing = false;  // and every flush after it
    void Flush() override {
        ++flushes;
        if (flushes == failingFlush || (keepFailing && failingFlush > 0 && flushes > failingFlush))
            throw EWriteError("Cannot write file flushed: Input/output error");
    }
    std::string Bytes() {
        return std::string(reinterpret_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
    }
};

TEST_F(Faults, SuccessOnlyOnceTheBytesAreFlushedAndAFailingFlushRestores) {
    TFlushedStream done;
    done.Write(content.data(), static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(TransformStreamInPlace(done, "flushed", Order(), actEncipher), TFileCommandResult::Completed);
    EXPECT_EQ(done.flushes, 1);

    TFlushedStream failing;
    failing.Write(content.data(), static_cast<std::int64_t>(content.size()));
    failing.failingFlush = 1;
    const std::string message = test::MessageOfFailure<EFileCommandError>(
        [&] { TransformStreamInPlace(failing, "flushed", Order(), actEncipher); });
    EXPECT_EQ(message, "Cannot write file flushed: Input/output error. The file was left unchanged.");
    EXPECT_TRUE(failing.Bytes() == content);
    EXPECT_EQ(failing.flushes, 2);  // the restore is flushed too
}

// The restore's own flush fails: every byte is back, which is what the
// message says (not that the file was cut).
TEST_F(Faults, ARestoreWhoseFlushFailsSaysEveryByteIsBack) {
    TFlushedStream stream;
    stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
    stream.failingFlush = 1;
    stream.keepFailing = true;  // the restore's flush too
    const std::string message = test::MessageOfFailure<EFileCommandError>(
        [&] { TransformStreamInPlace(stream, "flushed", Order(), actEncipher); });
    EXPECT_EQ(message,
              "Cannot write file flushed: Input/output error. The file could not be restored: Cannot "
              "write file flushed: Input/output error. Every byte is restored, but maybe not on the "
              "disk yet.");
    EXPECT_TRUE(stream.Bytes() == content);
}

// A file cut during the restore: the chunk that the cut went through can no
// longer be told from bytes another program wrote, so it is left as the cut
// left it, and the message says which bytes those are and the new length.
TEST_F(Faults, ARestoreCutShortSaysWhatTheFileHolds) {
    class TCutDuringRestore : public TMemoryStream {
    public:
        int writes = 0;
        std::string cutLeft;  // the bytes of the second chunk that the cut left
        std::int64_t Write(const void* buffer, std::int64_t count) override {
            ++writes;
            if (writes == 3) throw EWriteError("Cannot write file cut: No space left on device");
            const std::int64_t done = TMemoryStream::Write(buffer, count);
            if (writes == 4) {  // after the restore's first chunk
                SetSize(kFileCommandChunk + 100);
                cutLeft.assign(reinterpret_cast<const char*>(Memory()) + kFileCommandChunk, 100);
            }
            return done;
        }
    } stream;
    stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
    stream.writes = 0;
    const std::string message =
        test::MessageOfFailure<EFileCommandError>([&] { TransformStreamInPlace(stream, "cut", Order(), actEncipher); });
    EXPECT_NE(message.find("Another program changed its length from " + std::to_string(content.size()) + " to " +
                           std::to_string(kFileCommandChunk + 100) + " bytes meanwhile, and bytes " +
                           std::to_string(kFileCommandChunk) + " to " + std::to_string(kFileCommandChunk + 100) +
                           ", or some of them; these were left as they are"),
              std::string::npos)
        << message;
    EXPECT_EQ(message.find("could not be restored"), std::string::npos) << message;
    ASSERT_EQ(stream.Size(), kFileCommandChunk + 100);
    const std::string bytes(reinterpret_cast<const char*>(stream.Memory()), kFileCommandChunk + 100);
    EXPECT_TRUE(bytes.substr(0, kFileCommandChunk) == content.substr(0, kFileCommandChunk));
    EXPECT_TRUE(bytes.substr(kFileCommandChunk) == stream.cutLeft);
}

// The file's size cannot be had once a write failed: the restore cannot
// begin, and the message claims nothing of the bytes rewritten.
TEST_F(Faults, ARestoreThatCannotTellTheSizeClaimsNothing) {
    struct TSizeLost : public TMemoryStream {
        int writes = 0;
        std::int64_t Write(const void* buffer, std::int64_t count) override {
            if (++writes == 3) throw EWriteError("Cannot write file lost: Input/output error");
            return TMemoryStream::Write(buffer, count);
        }
        std::int64_t Size() override {
            if (writes >= 3) throw EReadError("Cannot read file lost: Input/output error");
            return TMemoryStream::Size();
        }
    } stream;
    stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
    stream.writes = 0;
    const std::string message = test::MessageOfFailure<EFileCommandError>(
        [&] { TransformStreamInPlace(stream, "lost", Order(), actEncipher); });
    EXPECT_EQ(message,
              "Cannot write file lost: Input/output error. The file could not be restored: Cannot read file "
              "lost: Input/output error. Bytes 0 to " +
                  std::to_string(2 * kFileCommandChunk) + " may still be transformed.");
}

// Memory that runs out part-way is said as such, and the file restored.
TEST_F(Faults, AMemoryShortageSaysOutOfMemory) {
    struct TShortOfMemory : public TMemoryStream {
        int reads = 0;
        std::int64_t Read(void* buffer, std::int64_t count) override {
            if (++reads == 2) throw std::bad_alloc();
            return TMemoryStream::Read(buffer, count);
        }
    } stream;
    stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
    const std::string message = test::MessageOfFailure<EFileCommandError>(
        [&] { TransformStreamInPlace(stream, "short", Order(), actEncipher); });
    EXPECT_EQ(message.rfind("out of memory.", 0), 0u) << message;
    EXPECT_EQ(message.find("bad_alloc"), std::string::npos) << message;
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(stream.Memory()), content.size()) == content);
}

TEST_F(Faults, AFileCutByAnotherProcessIsReportedAndNeverExtended) {
    const std::string name = dir.Path("cut");
    const std::string large = test::PatternBytes(8 * kFileCommandChunk, 22);
    test::WriteFile(name, large);
    test::WriteFile(dir.Path("pw"), "faults");
    // The run stops itself after two chunks; the file is cut to four meanwhile.
    test::HeldRun run({"encrypt", "--password-file", dir.Path("pw"), name}, {test::StopAt({2 * kFileCommandChunk})},
                      dir.Path("log"));
    ASSERT_TRUE(run.WaitUntilStopped()) << test::ReadFile(dir.Path("log"));
    ASSERT_EQ(::truncate(name.c_str(), 4 * kFileCommandChunk), 0);
    run.Continue();
    EXPECT_EQ(run.Wait(), 1);
    const std::string after = test::ReadFile(name);
    EXPECT_EQ(after.size(), std::size_t{4 * kFileCommandChunk});
    EXPECT_TRUE(after == large.substr(0, 4 * kFileCommandChunk));
}

TEST_F(Faults, AFileSizeLimitFailsAReplacementAndKeepsTheOriginal) {
    const std::string name = dir.Path("limited");
    test::WriteFile(name, content);
    test::WriteFile(dir.Path("pw"), "faults");
    // The new file may not grow past 64 KiB (ulimit counts 1024-byte blocks).
    const auto result =
        test::RunProcess({"/bin/sh", "-c",
                          std::string("ulimit -f 64 && exec '") + test::kCliPath +
                              "' encrypt --atomic --password-file '" + dir.Path("pw") + "' '" + name + "'"});
    EXPECT_EQ(result.status, 1) << result.err;
    // The file is named, not the new file's, and what became of it is said.
    EXPECT_EQ(result.err,
              "norvane-cli: Cannot write file " + name + ": File too large. " + name + " was left unchanged.\n");
    EXPECT_TRUE(test::ReadFile(name) == content);
    EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
}

// The system refuses the key stream's second thread: the stream is generated
// on the reader's thread instead, the same bytes, and the run succeeds. Each
// thread asks for a stack as large as the stack limit: with 1 GiB of stack
// and 1.5 GiB of address space, the first fits and the second does not.
// Address-space limits and the sanitizers' shadow memory do not mix.
TEST_F(Faults, AKeyStreamWhoseSecondThreadIsRefusedIsGeneratedInline) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    const std::string plain = test::PatternBytes(1 << 20, 23);
    const std::string limited = dir.Path("limited"), free = dir.Path("free");
    test::WriteFile(limited, plain);
    test::WriteFile(free, plain);
    test::WriteFile(dir.Path("pw"), "faults");
    const std::string encrypt =
        std::string("'") + test::kCliPath + "' encrypt --quiet --password-file '" + dir.Path("pw") + "' ";
    const auto result = test::RunProcess(
        {"/bin/sh", "-c", "ulimit -s 1048576 && ulimit -v 1572864 && exec " + encrypt + "'" + limited + "'"});
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(test::RunProcess({"/bin/sh", "-c", encrypt + "'" + free + "'"}).status, 0);
    EXPECT_TRUE(test::ReadFile(limited) == test::ReadFile(free));
    EXPECT_FALSE(test::ReadFile(limited) == plain);
#endif
}

}  // namespace
}  // namespace norvane
