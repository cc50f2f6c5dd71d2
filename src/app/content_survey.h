// A file judged beyond its first bytes. A file command rewrites a file from
// its start on; stopped by force (SIGKILL, a crash, a power cut) it leaves the
// file transformed up to some byte and untouched after it. The guard's reading
// of the first bytes then says "encrypted under this password" of a file whose
// rest is plain (or "not encrypted" of one whose rest is encrypted). The
// survey reads a few samples spread through the file and its last bytes, and
// says where they disagree with the start.
//
// A sample is judged first as it is: plain when it is recognised, or when its
// commonest byte value occurs more often than random bytes would make it occur
// (see kSkewedCount); encrypted bytes are random whatever they hide. Only
// where the key stream at the sample is cheap to have (kept by the session, or
// near the start) is it decrypted too, and encrypted there when its decryption
// looks plain. A sample that looks random both ways (or that is not decrypted)
// tells nothing: compressed and random data look like encrypted data, so a
// part of such a file left half-done cannot be seen, and the survey says so.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/content_guard.h"
#include "norvane/app/session.h"
#include "norvane/platform/stream.h"

namespace norvane {

// The length of each sample, as long as the first bytes judged.
inline constexpr std::int64_t kSampleBytes = static_cast<std::int64_t>(kExaminedBytes);
// Samples spread evenly between the first bytes and the last ones.
inline constexpr int kSpreadSamples = 7;
// The most key stream a survey generates to decrypt samples: 1 MiB, a few
// tens of milliseconds at the stream's slowest (a fresh session).
inline constexpr std::int64_t kSurveyKeyStream = std::int64_t{1} << 20;
// The most norvane-cli's guard generates before encrypting a file plain at
// its start whose later bytes look random, to tell whether they are
// encrypted: 16 MiB, about a second at the stream's slowest, kept for the
// command where the budget allows. The desktop program's guard, which the
// window waits for, generates no more than a survey does.
inline constexpr std::int64_t kResolveKeyStream = std::int64_t{16} << 20;

// Random bytes: each of the 256 values occurs in n bytes as a binomial count
// of mean n/256. Bytes count as skewed (not random) when one value occurs at
// least SkewedCount(n) times: the least t with 256 * exp(-n D(t/n || 1/256))
// <= 2^-24, D the relative entropy (Chernoff's bound on the binomial tail,
// times the 256 values), so that random bytes are taken for plain at most
// once in 2^24 samples, the recogniser's own bound. For 4096 bytes it is
// about three times the mean; text, and most data that is not compressed,
// has a value far more common (a space, a zero).
std::int64_t SkewedCount(std::int64_t n);
inline constexpr std::int64_t kSkewedCountOfASample = 50;  // SkewedCount(kSampleBytes), checked by a test
bool Skewed(std::span<const unsigned char> bytes);

// Whether bytes look plain: recognised, or skewed.
bool LooksPlain(std::span<const unsigned char> bytes, TContentRecogniser& recogniser);

// The offsets of the samples of a file of `size` bytes, ascending: none for a
// file shorter than two samples; else kSpreadSamples evenly spread (on
// multiples of kSampleBytes) past the first bytes, and the last kSampleBytes.
std::vector<std::int64_t> SampleOffsets(std::int64_t size);

enum class TSampleLook {
    Plain,      // recognised or skewed as it is
    Encrypted,  // random as it is, and its decryption looks plain
    Random,     // random as it is, and decrypted (where it was) too: tells nothing
};

struct TSample {
    std::int64_t offset;
    TSampleLook look;
};

enum class TFileParts {
    AsTheStart,           // no sample disagrees with the start
    EncryptedThenPlain,   // encrypted under this password from the start up to about a byte, plain after
    PlainThenEncrypted,   // plain from the start up to about a byte, encrypted under this password after
    PlainThenRandom,      // text at the start, random from about a byte on: encrypted there, or other data
    PlainThenRandomData,  // the same of a type, whose data may well turn random (compressed parts)
};

struct TFileSurvey {
    TContentReading start;  // the first bytes' reading
    std::int64_t size = 0;
    std::vector<TSample> samples;
    TFileParts parts = TFileParts::AsTheStart;
    // Where the start's kind ends, when the parts differ: after byte `low`
    // and before byte `high`; `about` is where the last block like the start
    // ends. Between the samples that disagree the span is halved by blocks
    // read there, as they are, down to one block.
    std::int64_t low = 0, high = 0, about = 0;
    // Some sample past the first bytes was judged (plain or encrypted): a
    // file whose later samples all look random tells nothing of its rest.
    bool restJudged = false;
    // Whether the parts differ in a way that undoes a command half done.
    bool Partly() const { return parts == TFileParts::EncryptedThenPlain || parts == TFileParts::PlainThenEncrypted; }
};

// Surveys the file from its first bytes' reading; reads the samples through
// `file` (leaving its position at 0) and raises as reading does. Decrypts a
// sample only through the session's key stream, and only where it is kept
// or where reaching it generates no more than kSurveyKeyStream in all.
TFileSurvey SurveyFile(TSession& session, TStream& file, const TContentReading& start, TContentRecogniser& recogniser);

// A file plain at its start with a sample that looks random (text turned
// random, or any other data): the first such sample is decrypted where the
// stream up to it is within `limit` bytes, and the survey then says
// PlainThenEncrypted when the decryption looks plain. Encrypting such a file
// generates and keeps that much of the stream anyway.
void ResolveRandomPart(TSession& session, TStream& file, TFileSurvey& survey, TContentRecogniser& recogniser,
                       std::int64_t limit);

// Reads `count` bytes at `offset` (fewer at the end); raises as reading does.
SecureBytes BytesAt(TStream& file, std::int64_t offset, std::int64_t count);

// What a file that the survey found partly encrypted is: "FILE looks partly
// encrypted under this password, up to about byte N (a command on it was
// stopped part-way)", or "from about byte N".
std::string PartlyEncryptedText(const std::string& name, const TFileSurvey& survey);

// Why the guard stops `action` on a file that the survey found partly
// encrypted: "FILE looks partly encrypted under this password, up to about
// byte N (a command on it was stopped part-way); encrypting it would decrypt
// the encrypted part", the name quoted as GuardReason quotes it.
std::string PartlyEncryptedReason(const std::string& name, const TFileSurvey& survey, TProcessAction action);

}  // namespace norvane
