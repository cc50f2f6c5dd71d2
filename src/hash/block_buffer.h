// Feeding a hash that compresses fixed-size blocks: whole blocks straight from
// the caller's memory, only an incomplete block through the buffer.
#pragma once

#include <cstdint>
#include <cstring>

namespace norvane {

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

}  // namespace norvane
