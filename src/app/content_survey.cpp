// The survey of a file's samples and the rule that compares them with its start.
#include "app/content_survey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "norvane/core/quoted_name.h"

namespace norvane {

std::int64_t SkewedCount(std::int64_t n) {
    const double p = 1.0 / 256, n_ = static_cast<double>(n);
    const double bound = std::log(std::ldexp(1.0, -24) / 256);  // ln(2^-24 / 256)
    for (std::int64_t t = n / 256 + 1; t <= n; ++t) {
        const double a = static_cast<double>(t) / n_;
        const double divergence = a * std::log(a / p) + (a < 1 ? (1 - a) * std::log((1 - a) / (1 - p)) : 0.0);
        if (-n_ * divergence <= bound) return t;
    }
    return n + 1;  // too few bytes for any count to tell
}

bool Skewed(std::span<const unsigned char> bytes) {
    std::array<std::int64_t, 256> counts{};
    for (const unsigned char byte : bytes)
        ++counts[byte];
    const std::int64_t n = static_cast<std::int64_t>(bytes.size());
    const std::int64_t threshold = n == kSampleBytes ? kSkewedCountOfASample : SkewedCount(n);
    return *std::max_element(counts.begin(), counts.end()) >= threshold;
}

bool LooksPlain(std::span<const unsigned char> bytes, TContentRecogniser& recogniser) {
    return Skewed(bytes) || recogniser.Recognise(bytes).recognised;
}

std::vector<std::int64_t> SampleOffsets(std::int64_t size) {
    std::vector<std::int64_t> offsets;
    if (size < 2 * kSampleBytes) return offsets;
    for (int i = 1; i <= kSpreadSamples; ++i) {
        const std::int64_t at = size / (kSpreadSamples + 1) * i / kSampleBytes * kSampleBytes;
        offsets.push_back(std::clamp(at, kSampleBytes, size - kSampleBytes));
    }
    offsets.push_back(size - kSampleBytes);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

SecureBytes BytesAt(TStream& file, std::int64_t offset, std::int64_t count) {
    file.SetPosition(offset);
    SecureBytes bytes(static_cast<std::size_t>(count));
    std::int64_t have = 0;
    while (have < count) {
        const std::int64_t n = file.Read(bytes.data() + have, count - have);
        if (n <= 0) break;
        have += n;
    }
    bytes.resize(static_cast<std::size_t>(have));
    file.SetPosition(0);
    return bytes;
}

namespace {

// Decrypts samples through the key stream where that is cheap: what is kept,
// and at most kSurveyKeyStream generated beyond it in all.
class TSampleDecrypter {
public:
    explicit TSampleDecrypter(TFileKeyStream* stream) : FStream(stream) {}
    bool Decrypt(std::int64_t offset, SecureBytes& bytes) {
        if (!FStream || !FStream->Current()) return false;
        const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
        // Reaching `end` generates the stream from where the kept part ends.
        const std::int64_t fresh = std::max<std::int64_t>(0, end - FStream->Kept());
        if (FGenerated + fresh > kSurveyKeyStream) return false;
        FStream->Restart(end);
        FStream->Skip(offset);
        FStream->XorInto(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        FGenerated += fresh;
        return true;
    }

private:
    TFileKeyStream* FStream;
    std::int64_t FGenerated = 0;
};

// The first sample (at or after `from`) whose look is `look`, or none.
std::optional<std::size_t> First(const std::vector<TSample>& samples, TSampleLook look, std::size_t from = 0) {
    for (std::size_t i = from; i < samples.size(); ++i)
        if (samples[i].look == look) return i;
    return std::nullopt;
}

// The boundary between the last sample before `index` that is not `other`
// (the start's first bytes when none) and the sample `index`.
void PlaceBoundary(TFileSurvey& survey, std::size_t index, TSampleLook other) {
    std::int64_t before = 0;
    for (std::size_t i = 0; i < index; ++i)
        if (survey.samples[i].look != other) before = survey.samples[i].offset;
    survey.low = before;
    survey.about = before + kSampleBytes;
    survey.high = std::min(survey.size, survey.samples[index].offset + kSampleBytes);
}

// Halves the span between the two blocks that disagree by the bytes as they
// are, down to one block: a part that is plain looks plain, an encrypted one
// random. Reads only, no key stream.
void NarrowBoundary(TStream& file, TFileSurvey& survey, TContentRecogniser& recogniser) {
    if (survey.parts == TFileParts::AsTheStart) return;
    const bool plainFirst = survey.parts != TFileParts::EncryptedThenPlain;
    std::int64_t low = survey.low, high = survey.high - kSampleBytes;  // a block like the start, one unlike it
    while (high - low > kSampleBytes) {
        const std::int64_t middle = std::max(low + kSampleBytes, (low + high) / 2 / kSampleBytes * kSampleBytes);
        if (middle >= high) break;
        const SecureBytes bytes = BytesAt(file, middle, kSampleBytes);
        if (static_cast<std::int64_t>(bytes.size()) < kSampleBytes) break;  // cut meanwhile
        (LooksPlain(bytes, recogniser) == plainFirst ? low : high) = middle;
    }
    survey.low = low;
    survey.about = low + kSampleBytes;
    survey.high = std::min(survey.size, high + kSampleBytes);
}

}  // namespace

TFileSurvey SurveyFile(TSession& session, TStream& file, const TContentReading& start, TContentRecogniser& recogniser) {
    TFileSurvey survey;
    survey.start = start;
    survey.size = file.Size();
    const TContentVerdict verdict = start.Verdict();
    if (verdict == TContentVerdict::CannotTell) return survey;
    TSampleDecrypter decrypter(session.KeyStream());
    for (const std::int64_t offset : SampleOffsets(survey.size)) {
        SecureBytes bytes = BytesAt(file, offset, kSampleBytes);
        if (static_cast<std::int64_t>(bytes.size()) < kSampleBytes) break;  // cut meanwhile
        TSampleLook look = TSampleLook::Random;
        if (LooksPlain(bytes, recogniser))
            look = TSampleLook::Plain;
        else if (decrypter.Decrypt(offset, bytes) && LooksPlain(bytes, recogniser))
            look = TSampleLook::Encrypted;
        survey.samples.push_back({offset, look});
        survey.restJudged = survey.restJudged || look != TSampleLook::Random;
    }
    if (verdict == TContentVerdict::EncryptedUnderThisPassword) {
        // Encrypted bytes are never plain but by chance: a plain sample is a part left as it was.
        if (const auto plain = First(survey.samples, TSampleLook::Plain)) {
            survey.parts = TFileParts::EncryptedThenPlain;
            PlaceBoundary(survey, *plain, TSampleLook::Plain);
        }
    } else if (const auto encrypted = First(survey.samples, TSampleLook::Encrypted)) {
        survey.parts = TFileParts::PlainThenEncrypted;
        PlaceBoundary(survey, *encrypted, TSampleLook::Encrypted);
    } else if (const auto plain = First(survey.samples, TSampleLook::Plain); start.file.text || plain) {
        // Text does not turn random: encrypted from there, or other data
        // after the text. A type's data that looks plain and then random may
        // hold a compressed part as well.
        if (const auto random = First(survey.samples, TSampleLook::Random, start.file.text ? 0 : *plain)) {
            survey.parts = start.file.text ? TFileParts::PlainThenRandom : TFileParts::PlainThenRandomData;
            PlaceBoundary(survey, *random, TSampleLook::Random);
        }
    }
    NarrowBoundary(file, survey, recogniser);
    file.SetPosition(0);
    return survey;
}

void ResolveRandomPart(TSession& session, TStream& file, TFileSurvey& survey, TContentRecogniser& recogniser,
                       std::int64_t limit) {
    if (survey.start.Verdict() != TContentVerdict::NotEncrypted || survey.Partly()) return;
    TFileKeyStream* stream = session.KeyStream();
    const auto random = First(survey.samples, TSampleLook::Random);
    if (!stream || !random) return;
    TSample& sample = survey.samples[*random];
    if (sample.offset + kSampleBytes > limit) return;
    SecureBytes bytes = BytesAt(file, sample.offset, kSampleBytes);
    if (static_cast<std::int64_t>(bytes.size()) < kSampleBytes) return;
    stream->Restart(sample.offset + kSampleBytes);
    stream->Skip(sample.offset);
    stream->XorInto(bytes.data(), kSampleBytes);
    if (!LooksPlain(bytes, recogniser)) return;
    sample.look = TSampleLook::Encrypted;
    survey.restJudged = true;
    survey.parts = TFileParts::PlainThenEncrypted;
    PlaceBoundary(survey, *random, TSampleLook::Encrypted);
    NarrowBoundary(file, survey, recogniser);
}

std::string PartlyEncryptedText(const std::string& name, const TFileSurvey& survey) {
    const bool encryptedFirst = survey.parts == TFileParts::EncryptedThenPlain;
    return QuotedName(name) + " looks partly encrypted under this password, " +
           (encryptedFirst ? "up to about byte " : "from about byte ") + std::to_string(survey.about) +
           " (a command on it was stopped part-way)";
}

std::string PartlyEncryptedReason(const std::string& name, const TFileSurvey& survey, TProcessAction action) {
    const std::string reason = PartlyEncryptedText(name, survey) + "; ";
    if (action == actEncipher) return reason + "encrypting it would decrypt the encrypted part";
    return reason + "decrypting it would encrypt the part that is not";
}

}  // namespace norvane
