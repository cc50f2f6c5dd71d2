// The journal of an in-place rewrite as bytes: a header written once, two
// state slots written in turn, and two areas that each hold the sector hashes
// of one region in flight, then the file's name. Every number is
// little-endian; every part carries a CRC-32 of its own, seeded with the
// journal's salt, so that a torn part, or one left from an earlier journal,
// is recognised. docs/journal.md describes every field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "norvane/platform/file_stream.h"
#include "norvane/platform/stream.h"

namespace norvane {

inline constexpr std::int64_t kJournalSector = 512;
inline constexpr std::uint16_t kJournalVersion = 1;
inline constexpr std::int64_t kJournalHeaderSize = 96;
inline constexpr std::int64_t kJournalSlotSize = 64;
inline constexpr std::int64_t kJournalAreaHeaderSize = 32;
inline constexpr std::int64_t kJournalHashSize = 4;
inline constexpr int kJournalAreas = 2;

// What the rewrite does: the transformation is one XOR either way, but the
// action says which side of each sector is the cipher text.
enum class TJournalAction : std::uint8_t { Encipher = 1, Decipher = 2 };
// Where the rewrite is heading: the command's complete result, or back to the
// original bytes (an undo).
enum class TJournalDirection : std::uint8_t { TowardsResult = 1, TowardsOriginal = 2 };

using TJournalSalt = std::array<unsigned char, 16>;
using TJournalCheck = std::array<unsigned char, 8>;

struct TJournalHeader {
    TJournalAction action = TJournalAction::Encipher;
    TFileIdentity identity;       // of the file rewritten
    std::int64_t fileSize = 0;    // its length, which the rewrite keeps
    std::int64_t regionSize = 0;  // a multiple of the sector; an area holds one region's hashes
    TJournalSalt salt{};
    TJournalCheck check{};        // tells whether a password is the one the journal was made under
    std::string fileName;         // as it was named when the rewrite began (bytes of the file system)
};

// Which bytes are on which side. Bytes in [done, reach) outside the regions in
// flight are still on the source side; the other bytes outside them are on
// the target side; each sector of a region in flight is told by its hash.
struct TJournalState {
    std::uint64_t sequence = 0;  // the slot with the higher one holds the state
    TJournalDirection direction = TJournalDirection::TowardsResult;
    std::int64_t done = 0;
    std::int64_t reach = 0;
    std::array<std::optional<std::int64_t>, kJournalAreas> inFlight;  // per area: the region's offset
    auto operator<=>(const TJournalState&) const = default;
};

// One region in flight: where it is and, for each of its sectors (the last
// one may be short), the first four bytes of its hash of the cipher-text side.
struct TJournalArea {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::uint64_t begunAt = 0;  // the state sequence that first lists it
    std::vector<std::uint32_t> hashes;
    auto operator<=>(const TJournalArea&) const = default;
};

// Where each part lies in the journal file.
std::int64_t JournalSlotOffset(int slot);
std::int64_t JournalAreaCapacity(std::int64_t regionSize);
std::int64_t JournalAreaOffset(const TJournalHeader& header, int area);
std::int64_t JournalNameOffset(const TJournalHeader& header);
// The whole file's length once written.
std::int64_t JournalFileSize(const TJournalHeader& header);

std::vector<unsigned char> EncodeJournalHeader(const TJournalHeader& header);
std::vector<unsigned char> EncodeJournalState(const TJournalState& state, const TJournalSalt& salt);
std::vector<unsigned char> EncodeJournalArea(const TJournalArea& area, const TJournalSalt& salt);
std::vector<unsigned char> EncodeJournalName(const std::string& name, const TJournalSalt& salt);

// What a journal file holds, as far as its parts are whole.
struct TJournalContents {
    enum class TStatus {
        Valid,
        Unwritten,     // empty or zeros: torn while it was made, before any byte of the file was touched
        NotAJournal,   // no journal's mark at its start
        NewerVersion,  // made by a later version of the program
        Damaged,       // a torn or damaged header, or a state naming an area that is not whole
        NoState,       // no whole state slot: torn while it was made, before any byte of the file was touched
    } status = TStatus::NotAJournal;
    TJournalHeader header;
    TJournalState state;
    std::vector<TJournalArea> inFlight;  // the areas the state names, by area
    std::array<int, kJournalAreas> areaOf{};  // in inFlight order: which area each came from
};

// Reads and checks every part; nothing raises for what a crash may leave.
TJournalContents ReadJournal(TStream& journal);
// The header alone (the slots need its salt); none unless whole and of this version.
std::optional<TJournalHeader> DecodeJournalHeader(std::span<const unsigned char> bytes,
                                                  TJournalContents::TStatus* status = nullptr);
std::optional<TJournalState> DecodeJournalState(std::span<const unsigned char> bytes, const TJournalSalt& salt);
std::optional<TJournalArea> DecodeJournalArea(std::span<const unsigned char> bytes, const TJournalSalt& salt,
                                              std::int64_t regionSize);

}  // namespace norvane
