// Recovery: the journal read and checked against the file and the password,
// turned round when asked the other way, the regions in flight put right
// sector by sector, then the rest of the way as the command itself would go.
#include "app/journal_recovery.h"

#include <cstring>
#include <optional>

#include "app/journal_place.h"
#include "app/journal_writer.h"
#include "app/journaled_rewrite.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

// None for a journal torn while it was made.
std::optional<TJournalContents> ReadChecked(TStream& file, const TFileIdentity& identity, const std::string& name,
                                            TJournalStore& store, bool anyIdentity) {
    using TStatus = TJournalContents::TStatus;
    TStream* journal = store.Open();
    if (!journal) throw EJournalError("No journal of " + QuotedName(name) + " is there");
    TJournalContents contents = ReadJournal(*journal);
    const std::string of = "The journal " + QuotedName(store.Name()) + " ";
    switch (contents.status) {
        case TStatus::Valid:
            break;
        case TStatus::Unwritten:
            return std::nullopt;
        case TStatus::NoState:
            // Torn while it was made: no byte of the file was touched yet.
            contents.state = TJournalState{};
            contents.state.direction = TJournalDirection::TowardsResult;
            contents.state.reach = contents.header.fileSize;
            contents.inFlight.clear();
            break;
        case TStatus::NotAJournal:
            throw EJournalError(of + "is not a journal of NORVANE");
        case TStatus::NewerVersion:
            throw EJournalError(of + "was made by a later version of NORVANE");
        case TStatus::Damaged:
            throw EJournalError(of + "is damaged; the file cannot be recovered from it");
    }
    if (!anyIdentity && contents.header.identity != identity)
        throw EJournalError(of + "belongs to another file than " + QuotedName(name));
    const std::int64_t size = file.Size();
    if (size != contents.header.fileSize)
        throw EJournalError(of + "was made when " + QuotedName(name) + " was " +
                            std::to_string(contents.header.fileSize) + " bytes long; it is " + std::to_string(size) +
                            " bytes now, so it was changed since");
    return contents;
}

// What a sector of a region in flight holds, by its hash.
enum class TSide { Cipher, Plain, Neither };

void ReadAt(TStream& file, std::int64_t offset, unsigned char* data, std::int64_t count) {
    file.SetPosition(offset);
    for (std::int64_t got = 0; got < count;) {
        const std::int64_t n = file.Read(data + got, count - got);
        if (n <= 0) throw EReadError("Cannot read file: it is shorter than its journal says");
        got += n;
    }
}

// A region in flight as the file holds it (`bytes`) and transformed (`other`).
struct TRegionSides {
    SecureBytes bytes, other;

    TRegionSides(TStream& file, const TJournalArea& area, TKeyStreamReader& keys)
        : bytes(static_cast<std::size_t>(area.length)), other(static_cast<std::size_t>(area.length)) {
        ReadAt(file, area.offset, bytes.data(), area.length);
        std::memcpy(other.data(), bytes.data(), bytes.size());
        keys.XorAt(area.offset, other.data(), area.length);
    }
    // The sector's place in the region, and its length (the last may be short).
    static std::int64_t At(std::size_t i) { return static_cast<std::int64_t>(i) * kJournalSector; }
    static std::size_t Length(const TJournalArea& area, std::size_t i) {
        return static_cast<std::size_t>(std::min<std::int64_t>(kJournalSector, area.length - At(i)));
    }
    TSide SideOf(const TJournalArea& area, std::size_t i, const TJournalKey& key) const {
        const std::int64_t at = At(i);
        const std::size_t length = Length(area, i);
        if (key.SectorHash(area.offset + at, {bytes.data() + at, length}) == area.hashes[i]) return TSide::Cipher;
        if (key.SectorHash(area.offset + at, {other.data() + at, length}) == area.hashes[i]) return TSide::Plain;
        return TSide::Neither;
    }
};

// A journal that came with a file of its name and length from elsewhere may
// be another file's: a file of that name put there since. Its sector hashes
// tell: when no sector of its regions in flight holds either side, its bytes
// are not this file's, and nothing is touched.
void CheckMovedJournalFits(TStream& file, const TJournalContents& contents, TKeyStreamReader& keys,
                           const TJournalKey& key, const std::string& name, const std::string& journal) {
    if (contents.inFlight.empty()) return;
    for (const TJournalArea& area : contents.inFlight) {
        const TRegionSides sides(file, area, keys);
        for (std::size_t i = 0; i < area.hashes.size(); ++i)
            if (sides.SideOf(area, i, key) != TSide::Neither) return;
    }
    throw EJournalError("The journal " + QuotedName(journal) + " names a file of the name and length of " +
                        QuotedName(name) +
                        ", but the bytes it says were being rewritten are neither as they were nor as they were to "
                        "become: it is another file's, and nothing was changed. If " + QuotedName(name) +
                        " is whole as it is, remove the journal to use the file again");
}

class TRecovery {
public:
    TRecovery(TStream& file, TJournalStore& store, const TJournalContents& contents, TKeyStreamReader& keys,
              const TJournalKey& key, int threads)
        : FFile(file), FContents(contents), FKeys(keys), FKey(key), FWriter(file, store, contents, key, threads) {}

    // Puts each sector of each region in flight on the side the journal now heads for.
    void ResolveInFlight() {
        const bool targetIsCipher = !SourceIsCipherText(FContents.header.action, FWriter.State().direction);
        for (const TJournalArea& area : FContents.inFlight) {
            const TRegionSides sides(FFile, area, FKeys);
            bool regionWhole = true;
            for (std::size_t i = 0; i < area.hashes.size(); ++i) {
                const std::int64_t at = TRegionSides::At(i);
                const std::size_t length = TRegionSides::Length(area, i);
                const TSide side = sides.SideOf(area, i, FKey);
                if (side == TSide::Neither) {
                    FResult.tornSectors.push_back(area.offset + at);
                    regionWhole = false;
                    continue;
                }
                if ((side == TSide::Cipher) == targetIsCipher) continue;
                WriteAt(area.offset + at, sides.other.data() + at, static_cast<std::int64_t>(length));
                FResult.bytesRewritten += static_cast<std::int64_t>(length);
            }
            if (regionWhole) FWriter.RegionWritten(area.offset);
            else FFile.Flush();  // what was put right lasts; the journal keeps the region
        }
        FWriter.Settle();
    }

    // Goes the journal's way to its end: every byte on its target side.
    void RunToEnd() { FResult.bytesRewritten += RewriteRegions(FFile, FKeys, FWriter, FWriter.State().reach); FWriter.Settle(); }

    // Turns the journal to `direction`, when the bytes on the source side
    // afterwards form one range; false otherwise.
    bool TurnTo(TJournalDirection direction) {
        const TJournalState& state = FWriter.State();
        if (state.direction == direction) return true;
        const std::int64_t size = FContents.header.fileSize;
        // What was on the target side is the source side now: [0, done) and [reach, size).
        if (state.done == state.reach) {
            FWriter.Redirect(direction, 0, size);
        } else if (state.reach == size) {
            FWriter.Redirect(direction, 0, state.done);
        } else if (state.done == 0) {
            FWriter.Redirect(direction, state.reach, size);
        } else {
            return false;
        }
        return true;
    }

    TJournalWriter& Writer() { return FWriter; }
    TRecoveryResult& Result() { return FResult; }

private:
    void WriteAt(std::int64_t offset, const unsigned char* data, std::int64_t count) {
        FFile.SetPosition(offset);
        if (FFile.Write(data, count) != count) throw EWriteError("Cannot write file: not every byte was written");
    }

    TStream& FFile;
    const TJournalContents& FContents;
    TKeyStreamReader& FKeys;
    const TJournalKey& FKey;
    TJournalWriter FWriter;
    TRecoveryResult FResult;
};

}  // namespace

TRecoveryResult RecoverFromJournal(TStream& file, const TFileIdentity& identity, const std::string& name,
                                   TJournalStore& store, TFileKeyStream& keyStream, TRecoveryGoal goal,
                                   int hashThreads, bool movedBetweenSystems) {
    const std::optional<TJournalContents> read = ReadChecked(file, identity, name, store, movedBetweenSystems);
    if (!read) {
        store.Remove();
        RemoveJournalPointer(identity);
        TRecoveryResult result;
        result.untouched = true;
        result.complete = goal == TRecoveryGoal::Undo;
        return result;
    }
    const TJournalContents& contents = *read;
    TKeyStreamReader keys(keyStream, contents.header.fileSize);
    const TJournalKey key = JournalKeyOf(contents.header.salt, keys);
    if (key.Check() != contents.header.check)
        throw EJournalError("This is not the password that " + QuotedName(name) +
                            " was being rewritten under; nothing was changed");
    if (movedBetweenSystems) CheckMovedJournalFits(file, contents, keys, key, name, store.Name());

    const TJournalDirection wanted =
        goal == TRecoveryGoal::Finish ? TJournalDirection::TowardsResult : TJournalDirection::TowardsOriginal;
    TRecovery recovery(file, store, contents, keys, key, hashThreads);
    if (!recovery.TurnTo(wanted)) {
        // Both ends are on the other side (a recovery turned round and stopped
        // part-way): the journal's own way to its end first, then all the way back.
        recovery.ResolveInFlight();
        if (!recovery.Result().tornSectors.empty()) return recovery.Result();
        recovery.RunToEnd();
        recovery.TurnTo(wanted);
    } else {
        recovery.ResolveInFlight();
        if (!recovery.Result().tornSectors.empty()) return recovery.Result();
    }
    recovery.RunToEnd();
    recovery.Writer().Finish();
    RemoveJournalPointer(identity);
    recovery.Result().complete = true;
    return recovery.Result();
}

}  // namespace norvane
