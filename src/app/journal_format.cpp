// The journal's parts to bytes and back, with their checks.
#include "app/journal_format.h"

#include <algorithm>
#include <cstring>

#include "norvane/core/crc32.h"

namespace norvane {
namespace {

constexpr unsigned char kMagic[8] = {'N', 'V', 'J', 'O', 'U', 'R', 'N', 'L'};

void Put16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void Put32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}
void Put64(unsigned char* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}
std::uint16_t Get16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
std::uint32_t Get32(const unsigned char* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}
std::uint64_t Get64(const unsigned char* at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// A part's check: the CRC of the salt, then of the part's bytes.
std::uint32_t SaltedCrc(const TJournalSalt& salt, std::span<const unsigned char> bytes) {
    return Crc32(bytes, Crc32(salt));
}

std::int64_t SectorsOf(std::int64_t length) {
    return (length + kJournalSector - 1) / kJournalSector;
}

constexpr std::int64_t kLargestRegion = std::int64_t{1} << 40;

}  // namespace

std::int64_t JournalSlotOffset(int slot) {
    return kJournalHeaderSize + slot * kJournalSlotSize;
}
std::int64_t JournalAreaCapacity(std::int64_t regionSize) {
    return kJournalAreaHeaderSize + SectorsOf(regionSize) * kJournalHashSize;
}
std::int64_t JournalAreaOffset(const TJournalHeader& header, int area) {
    return JournalSlotOffset(kJournalAreas) + area * JournalAreaCapacity(header.regionSize);
}
std::int64_t JournalNameOffset(const TJournalHeader& header) {
    return JournalAreaOffset(header, kJournalAreas);
}
std::int64_t JournalFileSize(const TJournalHeader& header) {
    return JournalNameOffset(header) + static_cast<std::int64_t>(header.fileName.size()) + 4;
}

std::vector<unsigned char> EncodeJournalHeader(const TJournalHeader& header) {
    std::vector<unsigned char> bytes(kJournalHeaderSize, 0);
    unsigned char* at = bytes.data();
    std::memcpy(at, kMagic, 8);
    Put16(at + 8, kJournalVersion);
    Put16(at + 10, static_cast<std::uint16_t>(kJournalSector));
    at[12] = static_cast<unsigned char>(kJournalHashSize);
    at[13] = static_cast<unsigned char>(header.action);
    Put64(at + 16, header.identity.device);
    Put64(at + 24, header.identity.inode);
    Put64(at + 32, static_cast<std::uint64_t>(header.fileSize));
    Put64(at + 40, static_cast<std::uint64_t>(header.regionSize));
    std::memcpy(at + 48, header.salt.data(), header.salt.size());
    std::memcpy(at + 64, header.check.data(), header.check.size());
    Put32(at + 72, static_cast<std::uint32_t>(header.fileName.size()));
    Put32(at + 92, Crc32(std::span(bytes).first(92)));
    return bytes;
}

std::optional<TJournalHeader> DecodeJournalHeader(std::span<const unsigned char> bytes,
                                                  TJournalContents::TStatus* status) {
    using TStatus = TJournalContents::TStatus;
    auto fail = [&](TStatus why) -> std::optional<TJournalHeader> {
        if (status) *status = why;
        return std::nullopt;
    };
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) return fail(TStatus::NotAJournal);
    if (bytes.size() < static_cast<std::size_t>(kJournalHeaderSize)) return fail(TStatus::Damaged);
    const unsigned char* at = bytes.data();
    if (Get32(at + 92) != Crc32(bytes.first(92))) return fail(TStatus::Damaged);
    if (Get16(at + 8) > kJournalVersion) return fail(TStatus::NewerVersion);
    TJournalHeader header;
    header.action = static_cast<TJournalAction>(at[13]);
    header.identity = {Get64(at + 16), Get64(at + 24)};
    header.fileSize = static_cast<std::int64_t>(Get64(at + 32));
    header.regionSize = static_cast<std::int64_t>(Get64(at + 40));
    std::memcpy(header.salt.data(), at + 48, header.salt.size());
    std::memcpy(header.check.data(), at + 64, header.check.size());
    const std::uint32_t nameLength = Get32(at + 72);
    const bool sane = Get16(at + 8) == kJournalVersion && Get16(at + 10) == kJournalSector &&
                      at[12] == kJournalHashSize &&
                      (header.action == TJournalAction::Encipher || header.action == TJournalAction::Decipher) &&
                      header.fileSize >= 0 && header.regionSize > 0 && header.regionSize % kJournalSector == 0 &&
                      header.regionSize <= kLargestRegion && nameLength <= 65536;
    if (!sane) return fail(TStatus::Damaged);
    header.fileName.assign(nameLength, '\0');
    if (status) *status = TStatus::Valid;
    return header;
}

std::vector<unsigned char> EncodeJournalState(const TJournalState& state, const TJournalSalt& salt) {
    std::vector<unsigned char> bytes(kJournalSlotSize, 0);
    unsigned char* at = bytes.data();
    Put64(at, state.sequence);
    at[8] = static_cast<unsigned char>(state.direction);
    for (int area = 0; area < kJournalAreas; ++area) {
        if (!state.inFlight[area]) continue;
        at[9] = static_cast<unsigned char>(at[9] | (1u << area));
        Put64(at + 32 + 8 * area, static_cast<std::uint64_t>(*state.inFlight[area]));
    }
    Put64(at + 16, static_cast<std::uint64_t>(state.done));
    Put64(at + 24, static_cast<std::uint64_t>(state.reach));
    Put32(at + 60, SaltedCrc(salt, std::span(bytes).first(60)));
    return bytes;
}

std::optional<TJournalState> DecodeJournalState(std::span<const unsigned char> bytes, const TJournalSalt& salt) {
    if (bytes.size() < static_cast<std::size_t>(kJournalSlotSize)) return std::nullopt;
    const unsigned char* at = bytes.data();
    if (Get32(at + 60) != SaltedCrc(salt, bytes.first(60))) return std::nullopt;
    TJournalState state;
    state.sequence = Get64(at);
    state.direction = static_cast<TJournalDirection>(at[8]);
    if (state.direction != TJournalDirection::TowardsResult && state.direction != TJournalDirection::TowardsOriginal)
        return std::nullopt;
    for (int area = 0; area < kJournalAreas; ++area)
        if (at[9] & (1u << area)) state.inFlight[area] = static_cast<std::int64_t>(Get64(at + 32 + 8 * area));
    state.done = static_cast<std::int64_t>(Get64(at + 16));
    state.reach = static_cast<std::int64_t>(Get64(at + 24));
    return state;
}

std::vector<unsigned char> EncodeJournalArea(const TJournalArea& area, const TJournalSalt& salt) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(kJournalAreaHeaderSize) +
                                         area.hashes.size() * kJournalHashSize,
                                     0);
    unsigned char* at = bytes.data();
    Put64(at, static_cast<std::uint64_t>(area.offset));
    Put64(at + 8, static_cast<std::uint64_t>(area.length));
    Put64(at + 16, area.begunAt);
    for (std::size_t i = 0; i < area.hashes.size(); ++i)
        Put32(at + kJournalAreaHeaderSize + kJournalHashSize * static_cast<std::int64_t>(i), area.hashes[i]);
    Put32(at + 24, SaltedCrc(salt, bytes));  // over every byte, the check's own as zeros
    return bytes;
}

std::optional<TJournalArea> DecodeJournalArea(std::span<const unsigned char> bytes, const TJournalSalt& salt,
                                              std::int64_t regionSize) {
    if (bytes.size() < static_cast<std::size_t>(kJournalAreaHeaderSize)) return std::nullopt;
    const unsigned char* at = bytes.data();
    TJournalArea area;
    area.offset = static_cast<std::int64_t>(Get64(at));
    area.length = static_cast<std::int64_t>(Get64(at + 8));
    area.begunAt = Get64(at + 16);
    if (area.offset < 0 || area.length <= 0 || area.length > regionSize) return std::nullopt;
    const std::int64_t sectors = SectorsOf(area.length);
    const std::size_t end = static_cast<std::size_t>(kJournalAreaHeaderSize + sectors * kJournalHashSize);
    if (bytes.size() < end) return std::nullopt;
    std::vector<unsigned char> checked(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    Put32(checked.data() + 24, 0);
    if (Get32(at + 24) != SaltedCrc(salt, checked)) return std::nullopt;
    for (std::int64_t i = 0; i < sectors; ++i)
        area.hashes.push_back(Get32(at + kJournalAreaHeaderSize + kJournalHashSize * i));
    return area;
}

std::vector<unsigned char> EncodeJournalName(const std::string& name, const TJournalSalt& salt) {
    std::vector<unsigned char> bytes(name.begin(), name.end());
    bytes.resize(name.size() + 4);
    Put32(bytes.data() + name.size(), SaltedCrc(salt, std::span(bytes).first(name.size())));
    return bytes;
}

TJournalContents ReadJournal(TStream& journal) {
    using TStatus = TJournalContents::TStatus;
    TJournalContents contents;
    std::vector<unsigned char> bytes;
    std::int64_t size = journal.Size();
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    journal.SetPosition(0);
    std::int64_t got = 0;
    while (got < size) {
        const std::int64_t n = journal.Read(bytes.data() + got, size - got);
        if (n <= 0) break;
        got += n;
    }
    bytes.resize(static_cast<std::size_t>(got));
    const std::span<const unsigned char> all(bytes);

    // The layout is sized, and so zeros, before the header is written.
    if (std::all_of(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(all.size(), 8)),
                    [](unsigned char byte) { return byte == 0; })) {
        contents.status = TStatus::Unwritten;
        return contents;
    }
    const std::optional<TJournalHeader> header = DecodeJournalHeader(all, &contents.status);
    if (!header) return contents;
    contents.header = *header;
    // The name, when whole: it serves messages only, so a torn one is left empty.
    const auto nameAt = static_cast<std::size_t>(JournalNameOffset(*header));
    const std::size_t nameLength = header->fileName.size();
    contents.header.fileName.clear();
    if (all.size() >= nameAt + nameLength + 4) {
        const auto name = all.subspan(nameAt, nameLength + 4);
        if (Get32(name.data() + nameLength) == SaltedCrc(header->salt, name.first(nameLength)))
            contents.header.fileName.assign(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(nameLength));
    }

    std::optional<TJournalState> best;
    for (int slot = 0; slot < 2; ++slot) {
        const auto at = static_cast<std::size_t>(JournalSlotOffset(slot));
        if (all.size() < at + kJournalSlotSize) continue;
        const std::optional<TJournalState> state = DecodeJournalState(all.subspan(at, kJournalSlotSize), header->salt);
        if (state && (!best || state->sequence > best->sequence)) best = state;
    }
    if (!best) {
        contents.status = TStatus::NoState;
        return contents;
    }
    contents.state = *best;
    const std::int64_t capacity = JournalAreaCapacity(header->regionSize);
    int found = 0;
    for (int area = 0; area < kJournalAreas; ++area) {
        if (!best->inFlight[area]) continue;
        const auto at = static_cast<std::size_t>(JournalAreaOffset(*header, area));
        std::optional<TJournalArea> region;
        if (all.size() > at)
            region = DecodeJournalArea(all.subspan(at, std::min<std::size_t>(all.size() - at, capacity)), header->salt,
                                       header->regionSize);
        // The state lists an area only once the area is durable: one that is
        // not whole, or holds another region, is damage, not a crash.
        if (!region || region->offset != *best->inFlight[area] || region->begunAt > best->sequence ||
            region->offset + region->length > header->fileSize) {
            contents.status = TStatus::Damaged;
            return contents;
        }
        contents.areaOf[found++] = area;
        contents.inFlight.push_back(std::move(*region));
    }
    const bool sane = best->done >= 0 && best->done <= best->reach && best->reach <= header->fileSize;
    contents.status = sane ? TStatus::Valid : TStatus::Damaged;
    return contents;
}

}  // namespace norvane
