// The journaled rewrite of a file in place: region by region through the
// combined key stream, each region's entry made durable by the journal writer
// before its bytes are written. The file command's pass as it runs with a
// journal, and what a recovery runs to go on with a command.
#pragma once

#include <cstdint>
#include <memory>

#include "app/journal_writer.h"
#include "norvane/app/key_stream.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {

// The key stream read at any offset: forwards from where the last read ended,
// from offset 0 again when asked for an earlier one.
class TKeyStreamReader {
public:
    // No read goes beyond `end`, so that no more of the stream is generated
    // (at least the bytes the journal's key is made from).
    TKeyStreamReader(TFileKeyStream& stream, std::int64_t end);
    // XORs the stream's bytes at [offset, offset + count) into `data`.
    void XorAt(std::int64_t offset, unsigned char* data, std::int64_t count);

private:
    TFileKeyStream& FStream;
    std::int64_t FEnd;
    std::int64_t FPosition = -1;  // -1: not started
};

// Which side of each sector is the cipher text, given the action and where the
// rewrite heads: true when the bytes it starts from are cipher text.
bool SourceIsCipherText(TJournalAction action, TJournalDirection direction);

// A region size for a file: the default, no larger than the file (rounded up to whole sectors).
inline constexpr std::int64_t kJournalRegionSize = 4 << 20;
std::int64_t JournalRegionSizeFor(std::int64_t fileSize, std::int64_t regionSize = kJournalRegionSize);
// The region size of the file command's journaled pass: kJournalRegionSize,
// unless the test build of the tool set a smaller one at its start (so that a
// table of kills in several regions needs few bytes). A journal says its own
// region size, so any build recovers it.
std::int64_t FileCommandRegionSize();
// `bytes`: a multiple of the sector size, from one chunk to kJournalRegionSize.
void SetFileCommandRegionSize(std::int64_t bytes);

// A header for a new journal of `file`: a fresh random salt, and the check
// that the key stream's first bytes give.
TJournalHeader NewJournalHeader(TJournalAction action, const TFileIdentity& identity, std::int64_t fileSize,
                                std::int64_t regionSize, TKeyStreamReader& keys, const std::string& fileName);
// The key the journal's hashes are made with, from the key stream.
TJournalKey JournalKeyOf(const TJournalSalt& salt, TKeyStreamReader& keys);

// The two region buffers of a journaled pass (a region being written, the
// next one being read), which a session may keep from one command to the
// next: making and wiping 16 MiB costs as much as a fifth of a 64 MiB
// command from the kept stream. Wiped when they go, as every buffer of a
// file's bytes is.
struct TRegionBuffers {
    SecureBytes bytes[2];
};

// Rewrites [writer.NextOffset(), end) of `file` region by region, each from
// the source side to the target side; returns the bytes written. Leaves the
// last flushes to the writer's Finish or Settle. `buffers`, when given, are
// used (and grown when they are too small) in place of buffers of its own.
std::int64_t RewriteRegions(TStream& file, TKeyStreamReader& keys, TJournalWriter& writer, std::int64_t end,
                            TRegionBuffers* buffers = nullptr);

// The whole command on a file in place, journaled in `store`: made, every
// region rewritten, then removed once everything is durable.
void JournaledTransform(TStream& file, TJournalStore& store, TFileKeyStream& keyStream, TJournalAction action,
                        const TFileIdentity& identity, const std::string& fileName,
                        std::int64_t regionSize = kJournalRegionSize, int hashThreads = JournalHashThreads(),
                        TRegionBuffers* buffers = nullptr);

}  // namespace norvane
