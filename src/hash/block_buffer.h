// Feeding and finishing a hash that compresses fixed-size blocks: whole blocks
// straight from the caller's memory, only an incomplete block through the buffer.
#pragma once

#include <cstdint>
#include <cstring>

namespace norvane {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit count is stored in memory order");

// `count` is the number of bytes fed since Start; it grows by `size`.
template <std::size_t Block, class Compress>
void FeedBlocks(unsigned char (&buffer)[Block], std::uint64_t& count, const void* data, std::int64_t size,
                Compress compress) {
    if (size <= 0) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::size_t used = count % Block;
    count += static_cast<std::uint64_t>(size);
    if (used > 0) {
        const std::size_t room = Block - used;
        if (static_cast<std::uint64_t>(size) < room) {
            std::memcpy(buffer + used, bytes, static_cast<std::size_t>(size));
            return;
        }
        std::memcpy(buffer + used, bytes, room);
        compress(buffer);
        bytes += room;
        size -= static_cast<std::int64_t>(room);
    }
    for (; size >= static_cast<std::int64_t>(Block); bytes += Block, size -= static_cast<std::int64_t>(Block))
        compress(bytes);
    std::memcpy(buffer, bytes, static_cast<std::size_t>(size));
}

// The padding of Finish: after the buffered bytes a 0x80 marker (when asked
// for) and zeros; the bit count, count x 8, as a 64-bit little-endian number in
// the last 8 bytes of the block, or of a further block when 8 or fewer bytes
// of room are left. The count is left as it was and the buffer zeroed, so that
// an Update without Start goes on from there.
template <std::size_t Block, class Compress>
void FinishBlocks(unsigned char (&buffer)[Block], std::uint64_t count, bool marker, Compress compress) {
    static_assert(Block > 8);
    const std::size_t used = count % Block;
    std::memset(buffer + used, 0, Block - used);
    if (marker) buffer[used] = 0x80;
    if (used >= Block - 8) {
        compress(buffer);
        std::memset(buffer, 0, Block);
    }
    const std::uint64_t bits = count * 8;
    std::memcpy(buffer + Block - 8, &bits, 8);
    compress(buffer);
    std::memset(buffer, 0, Block);
}

}  // namespace norvane
