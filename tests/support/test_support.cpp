// Shared test fixtures.
#include "support/test_support.h"

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/json.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/system.h"
#endif

namespace norvane::test {

// Supplies what the tests share: temporary folders, file helpers, a protection and streams that
// record or fail on demand, and loaders for test data. File names travel as UTF-8 strings and
// become paths through PathOf. The loaders throw when a file is missing or has no cases, so that a
// test cannot pass on no data. TRecordingProtection and RecordingTransform share one key sequence,
// which lets a test compute the expected bytes separately.
TempDir::TempDir() {
    // A name no other run has taken: create_directory is false for one that exists.
    std::random_device entropy;
    do {
        FRoot = std::filesystem::temp_directory_path() / ("norvane-test-" + std::to_string(entropy()));
    } while (!std::filesystem::create_directory(FRoot));
    // Replaces whatever mode the umask left, so that only the owner can enter the folder.
    std::filesystem::permissions(FRoot, std::filesystem::perms::owner_all);
}

TempDir::~TempDir() {
    // Errors are collected here instead of thrown, since a destructor must not throw. Each entry
    // gets its permissions in the loop body, before the iterator steps on and may descend into it.
    std::error_code ignored;
    // Restore write permission so that everything can be removed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(FRoot, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FRoot, ignored);
}

#ifdef _WIN32
std::string MissingFileReason() {
    return windows::Reason(ERROR_FILE_NOT_FOUND);
}
std::string ReadOnlyFileReason() {
    return windows::Reason(ERROR_ACCESS_DENIED);
}
#else
// The wording the C library has for ENOENT; the next function has the one for EACCES.
std::string MissingFileReason() {
    return "No such file or directory";
}
std::string ReadOnlyFileReason() {
    return "Permission denied";
}
#endif

// Looks only at the folder itself, not below it. Searching backwards from position 0 makes rfind a
// test for the prefix.
std::vector<std::string> NewFilesLeftIn(const std::filesystem::path& folder) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".norvane-", 0) == 0) left.push_back(entry.path().string());
    return left;
}

std::vector<std::string> JournalsIn(const std::filesystem::path& folder) {
    std::vector<std::string> journals;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".norvane-journal-", 0) == 0) journals.push_back(entry.path().string());
    return journals;
}

std::string TempDir::Path(const std::string& name) const {
    // u8string yields char8_t characters, which are copied one by one into an ordinary string with
    // the same UTF-8 bytes.
    const std::u8string text = (FRoot / PathOf(name)).u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path PathOf(const std::string& name) {
    // Going through u8string makes the name UTF-8 on every platform; Windows would read a plain
    // string in its own code page.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// A file that cannot be opened gives an empty string, where ReadDataFile throws. Reading to the
// end without asking for the size also suits /proc files, which report a size of 0.
std::string ReadFile(const std::string& name) {
    std::ifstream in(PathOf(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the file can be read as soon
    // as the function returns.
    std::ofstream(PathOf(name), std::ios::binary | std::ios::trunc) << bytes;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform. One
// number is drawn per byte, so a shorter result is the beginning of a longer one with the same
// seed.
std::string PatternBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

namespace {
// Offsets 0, 1 and 9 give 7, 38 and 30, the last being 286 cut to eight bits. The sequence repeats
// after 256 bytes.
unsigned char KeyByteAt(std::int64_t offset) {
    return static_cast<unsigned char>(offset * 31 + 7);
}
}  // namespace

void TRecordingProtection::BeginProcess(TProcessAction action) {
    // Logged before the refusal, so a begin that throws still leaves its "B" entry.
    if (FLog) FLog->push_back(FName + "B" + std::to_string(action));
    if (failOnBegin) throw EProtection("begin refused");
    // Each pass starts again at the first key byte and at chunk 0.
    offset = 0;
    FChunks = 0;
    TProtection::BeginProcess(action);
}

void TRecordingProtection::EndProcess(TProcessAction action) {
    TProtection::EndProcess(action);
    if (FLog) FLog->push_back(FName + "E" + std::to_string(action));
}

void TRecordingProtection::ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) {
    // The base class sees the bytes before they are transformed, or after they are restored when
    // deciphering, so both directions show it the same plain data.
    if (action != actDecipher) TProtection::ProcessChunk(buffer, size, action);
    if (FLog) FLog->push_back(FName + "C" + std::to_string(size));
    // Counted from 0: a failOnChunk of 0 refuses the first chunk and 2 the third. The refused
    // chunk is already in the log but its bytes are not transformed.
    if (FChunks++ == failOnChunk) throw EProtection("chunk refused");
    if (action != actCalculate) Transform(buffer, size);
    // Carries the key position into the next chunk, so the result does not depend on how the data
    // is split.
    offset += size;
    if (action == actDecipher) TProtection::ProcessChunk(buffer, size, action);
}

// XOR with the same key bytes undoes itself, so this serves both directions.
void TRecordingProtection::Transform(void* buffer, std::int64_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (std::int64_t i = 0; i < size; ++i)
        bytes[i] ^= KeyByteAt(offset + i);
}

// Gives what a whole pass over the bytes makes of them, from key offset 0. Applying it twice
// returns the input.
std::string RecordingTransform(std::string bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ KeyByteAt(i));
    return bytes;
}

std::int64_t TFailingStream::Read(void* buffer, std::int64_t count) {
    // With failReadAt at 100, a read of 50 at position 50 succeeds and one of 51 throws without
    // delivering anything. The requested count decides, even if the stream is shorter. A negative
    // value turns this off.
    if (failReadAt >= 0 && Position() + count > failReadAt)
        throw EReadError("Cannot read file test: Input/output error");
    return TMemoryStream::Read(buffer, count);
}

std::int64_t TFailingStream::Write(const void* buffer, std::int64_t count) {
    // A value of 2 lets two writes through and fails the third and those after it, because the
    // counter stays at 0. A negative value sets no limit.
    if (writesBeforeFailure == 0) throw EWriteError("Cannot write file test: Input/output error");
    if (writesBeforeFailure > 0) --writesBeforeFailure;
    if (failWriteAt >= 0 && Position() + count > failWriteAt) {
        // With failWriteAt at 100, a write of 20 at position 90 stores 10 and returns 10, as on a
        // disk that fills up. The next write, at 100, stores nothing.
        if (shortWrite) return TMemoryStream::Write(buffer, failWriteAt - Position());
        throw EWriteError("Cannot write file test: No space left on device");
    }
    return TMemoryStream::Write(buffer, count);
}

std::int64_t TFakeLargeStream::Read(void* buffer, std::int64_t count) {
    // At or past the end this is 0, never negative.
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, FSize - FPosition));
    // Fills the whole read with the number of the 4096-byte block it starts in, modulo 256: a read
    // at 8192 gives bytes of 2. The content therefore depends on where each read begins.
    std::memset(buffer, static_cast<int>((FPosition >> 12) & 0xFF), static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

// Keeps no data, only the counts, so huge sizes need no memory. A write that does not start where
// the previous one ended counts as misplaced. The size does not grow.
std::int64_t TFakeLargeStream::Write(const void*, std::int64_t count) {
    if (FPosition != nextWrite) ++misplacedWrites;
    FPosition += count;
    nextWrite = FPosition;
    bytesWritten += count;
    return count;
}

std::int64_t TFakeLargeStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = origin == TSeekOrigin::Current ? FPosition : origin == TSeekOrigin::End ? FSize : 0;
    // A target before the start becomes 0, but one past the end is kept, and reads there return 0.
    FPosition = std::max<std::int64_t>(0, base + offset);
    return FPosition;
}

ProgressRecorder::ProgressRecorder() {
    // The callback captures this object, so it must not outlive it; the destructor empties it for
    // that reason. A callback set earlier is not put back.
    ProgressCallback = TProgressEvent(
        this, [this](TObject*, std::int64_t current, std::int64_t maximal) { reports.emplace_back(current, maximal); });
}

ProgressRecorder::~ProgressRecorder() {
    ProgressCallback = TProgressEvent();
}

}  // namespace norvane::test

namespace norvane::test {

std::string DataPath(const std::string& fileName) {
    return std::string(NORVANE_TEST_DATA_DIR) + "/" + fileName;
}

// "0AFF" gives the bytes 10 and 255. An odd last digit is dropped, and a pair that does not begin
// with a number throws.
std::string HexToBytes(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string ReadDataFile(const std::string& fileName) {
    std::ifstream in(PathOf(DataPath(fileName)), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read tests/data/" + fileName);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<MessageVector> LoadMessageVectors(const std::string& fileName) {
    std::vector<MessageVector> vectors;
    for (const JsonValue& c : LoadCases(fileName)) {
        const JsonValue* repeat = c.Find("repeat");
        const std::size_t count = repeat ? std::stoul(repeat->text) : 1;
        MessageVector vector;
        vector.digestHex = c.at("digest").String();
        for (std::size_t i = 0; i < count; ++i)
            vector.message += c.at("message").String();
        vectors.push_back(vector);
    }
    return vectors;
}

}  // namespace norvane::test

namespace norvane::test {

std::vector<BlockVector> LoadBlockVectors(const std::string& fileName) {
    std::vector<BlockVector> vectors;
    for (const JsonValue& c : LoadCases(fileName))
        vectors.push_back({HexToBytes(c.at("key").String()), HexToBytes(c.at("plain").String()),
                           HexToBytes(c.at("cipher").String())});
    return vectors;
}

}  // namespace norvane::test

namespace norvane::test {
std::string BytesToHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // The unsigned type matters: a negative char would give an index outside digits. The byte 0xA5
    // becomes "A5".
    for (unsigned char b : bytes)
        hex += {digits[b >> 4], digits[b & 15]};
    return hex;
}
}  // namespace norvane::test

namespace norvane::test {

std::vector<std::vector<std::pair<std::string, std::string>>> LoadStringObjects(const std::string& fileName) {
    std::vector<std::vector<std::pair<std::string, std::string>>> objects;
    for (const JsonValue& object : LoadCases(fileName)) {
        objects.emplace_back();
        for (const auto& [name, value] : object.members)
            objects.back().emplace_back(name, value.String());
    }
    return objects;
}

}  // namespace norvane::test
