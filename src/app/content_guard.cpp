// The guard's reading of a file and its rule.
#include "app/content_guard.h"

#include <algorithm>
#include <memory>

#include "app/content_survey.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/file_stream.h"

namespace norvane {

// Judges from a file's leading bytes whether a command would turn it the wrong way. GuardObjection
// drives the path: FirstBytesOf reads, ReadContent recognises the bytes and their deciphered form,
// Verdict compares both readings, and GuardStops sets the verdict against the action. Only a
// difference between the readings decides; both or neither recognised gives CannotTell, which
// stops neither command.
TContentVerdict TContentReading::Verdict() const {
    if (!file.recognised && result.recognised) return TContentVerdict::EncryptedUnderThisPassword;
    if (file.recognised && !result.recognised) return TContentVerdict::NotEncrypted;
    return TContentVerdict::CannotTell;
}

SecureBytes FirstBytesOf(const std::string& name) {
    TFileStream file(name, TFileOpenMode::ReadShared);
    return FirstBytesOf(file);
}

SecureBytes FirstBytesOf(TStream& file) {
    file.SetPosition(0);
    SecureBytes bytes(kExaminedBytes);
    std::int64_t have = 0;
    while (have < static_cast<std::int64_t>(kExaminedBytes)) {
        const std::int64_t n = file.Read(bytes.data() + have, static_cast<std::int64_t>(kExaminedBytes) - have);
        if (n <= 0) break;
        have += n;
    }
    bytes.resize(static_cast<std::size_t>(have));
    file.SetPosition(0);
    return bytes;
}

TContentReading ReadContent(TSession& session, std::span<const unsigned char> firstBytes,
                            TContentRecogniser& recogniser) {
    TContentReading reading;
    reading.file = recogniser.Recognise(firstBytes);
    const SecureBytes result = session.TransformBytes(firstBytes, actDecipher);
    reading.result = recogniser.Recognise(result);
    return reading;
}

bool GuardStops(TContentVerdict verdict, TProcessAction action) {
    if (action == actEncipher) return verdict == TContentVerdict::EncryptedUnderThisPassword;
    return verdict == TContentVerdict::NotEncrypted;
}

std::string GuardReason(const std::string& name, TProcessAction action) {
    const std::string shown = QuotedName(name);
    if (action == actEncipher)
        return shown + " looks encrypted under this password already; encrypting it again would decrypt it";
    return shown + " does not look encrypted under this password; decrypting it would encrypt it";
}

namespace {

// The guard's rule on the first bytes, then on the samples beyond them: a
// file partly encrypted is refused either way.
std::optional<std::string> Objection(TSession& session, TStream& file, const std::string& name, TProcessAction action,
                                     TContentRecogniser& recogniser, std::int64_t lookAhead) {
    TContentReading reading;
    TFileSurvey survey;
    try {
        reading = ReadContent(session, FirstBytesOf(file), recogniser);
    } catch (const Exception&) {
        return std::nullopt;
    }
    try {
        survey = SurveyFile(session, file, reading, recogniser);
        // Decrypting such a file is refused by its start already.
        if (TFileKeyStream* stream = session.KeyStream(); stream && action == actEncipher)
            ResolveRandomPart(session, file, survey, recogniser,
                              std::max(kSurveyKeyStream, std::min(stream->KeepLimit(), lookAhead)));
    } catch (const Exception&) {
        // A sample that cannot be read: the start alone decides.
        try {
            file.SetPosition(0);
        } catch (const Exception&) {
        }
    }
    if (survey.Partly()) return PartlyEncryptedReason(name, survey, action);
    if (!GuardStops(reading.Verdict(), action)) return std::nullopt;
    return GuardReason(name, action);
}

}  // namespace

std::optional<std::string> GuardObjection(TSession& session, const std::string& name, TProcessAction action,
                                          TContentRecogniser& recogniser, std::int64_t lookAhead) {
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(name, TFileOpenMode::ReadShared);
    } catch (const Exception&) {
        return std::nullopt;
    }
    return Objection(session, *file, name, action, recogniser, lookAhead);
}

std::optional<std::string> GuardObjection(TSession& session, TStream& file, const std::string& name,
                                          TProcessAction action, TContentRecogniser& recogniser,
                                          std::int64_t lookAhead) {
    return Objection(session, file, name, action, recogniser, lookAhead);
}

}  // namespace norvane
