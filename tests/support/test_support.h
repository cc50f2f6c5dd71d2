// Shared test fixtures: a temporary folder, a protection that records its run
// steps, streams that fail or fake their size, and a progress recorder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "norvane/core/progress.h"
#include "norvane/core/protection.h"
#include "norvane/platform/stream.h"

namespace norvane::test {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    // The UTF-8 name of `name` (UTF-8) in the folder.
    std::string Path(const std::string& name) const;
    const std::filesystem::path& Root() const { return FRoot; }

private:
    std::filesystem::path FRoot;
};

// The system's reasons for a file that does not exist and one that may not be
// written.
std::string MissingFileReason();
std::string ReadOnlyFileReason();

// The names of the unfinished new files (".norvane-...") left in a folder.
std::vector<std::string> NewFilesLeftIn(const std::filesystem::path& folder);
// The journals of rewrites in place (".norvane-journal-...") in a folder.
std::vector<std::string> JournalsIn(const std::filesystem::path& folder);

// Names are UTF-8 text, as inside the program, on every system.
std::filesystem::path PathOf(const std::string& name);
std::string ReadFile(const std::string& name);
void WriteFile(const std::string& name, const std::string& bytes);
// Deterministic pseudo-random bytes.
std::string PatternBytes(std::size_t count, std::uint32_t seed = 1);

// A protection that XORs each byte with a function of its offset in the run
// (so a chunk written to the wrong place shows) and logs its steps as text:
// "B0" BeginProcess(actEncipher), "C4096" a chunk of 4096 bytes, "E0" EndProcess.
class TRecordingProtection : public TProtection {
public:
    explicit TRecordingProtection(std::vector<std::string>* log, std::string name = "", TProtection* chained = nullptr)
        : TProtection(chained), FLog(log), FName(std::move(name)) {}

    void BeginProcess(TProcessAction action) override;
    void EndProcess(TProcessAction action) override;
    void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) override;

    int failOnBegin = 0;      // raise in BeginProcess when set
    int failOnChunk = -1;     // raise in the chunk with this index
    std::int64_t offset = 0;  // bytes transformed in this run

private:
    void Transform(void* buffer, std::int64_t size);
    std::vector<std::string>* FLog;
    std::string FName;
    int FChunks = 0;
};

// What TRecordingProtection does to `bytes` as one run from offset 0.
std::string RecordingTransform(std::string bytes);

// A memory stream that raises a read or write error, or writes short, once
// its position reaches a given offset.
class TFailingStream : public TMemoryStream {
public:
    std::int64_t failReadAt = -1;
    std::int64_t failWriteAt = -1;
    bool shortWrite = false;
    int writesBeforeFailure = -1;  // every write after this many fails
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
};

// A stream of any size whose bytes are a function of their position; writes
// are checked against the position they should land at.
class TFakeLargeStream : public TStream {
public:
    explicit TFakeLargeStream(std::int64_t size) : FSize(size) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override { FSize = size; }
    std::int64_t Size() override { return FSize; }

    std::int64_t bytesWritten = 0;
    std::int64_t misplacedWrites = 0;
    std::int64_t nextWrite = 0;

private:
    std::int64_t FSize;
    std::int64_t FPosition = 0;
};

// Records the reports of ProgressCallback while it lives.
class ProgressRecorder : public TObject {
public:
    ProgressRecorder();
    ~ProgressRecorder() override;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
};

// The data files are under tests/data/. Every vector file is JSON, its cases
// in "cases" (support/json.h reads them); the loaders below give the cases of
// one kind typed and raise, as LoadCases does, for a file that cannot be read
// or holds no cases.
std::string DataPath(const std::string& fileName);
std::string ReadDataFile(const std::string& fileName);

// A case of a hash's vector file: "message" (repeated "repeat" times when
// given) and "digest" in hexadecimal.
struct MessageVector {
    std::string message;
    std::string digestHex;
};
std::vector<MessageVector> LoadMessageVectors(const std::string& fileName);
std::string HexToBytes(const std::string& hex);

// A case of a block cipher's vector file: "key", "plain" and "cipher" in
// hexadecimal, here as bytes.
struct BlockVector {
    std::string key, plain, cipher;
};
std::vector<BlockVector> LoadBlockVectors(const std::string& fileName);

// The bytes as upper-case hex digits, two per byte.
std::string BytesToHex(const std::string& bytes);

// The cases of a file of objects whose fields are all strings, as the
// key-chain vectors are: one map of field name to value per object in "cases".
std::vector<std::vector<std::pair<std::string, std::string>>> LoadStringObjects(const std::string& fileName);

}  // namespace norvane::test
