// The generic size query and the memory stream.
#include "norvane/platform/stream.h"

#include <algorithm>
#include <cstring>

namespace norvane {

// Measured by seeking to the end and back, so the position moves for a moment and is restored
// before returning.
std::int64_t TStream::Size() {
    const std::int64_t position = Seek(0, TSeekOrigin::Current);
    const std::int64_t size = Seek(0, TSeekOrigin::End);
    Seek(position, TSeekOrigin::Beginning);
    return size;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    // Negative when Seek left the position past the end: with 10 bytes and position 15 it is -5,
    // which the clamp below turns into a read of 0 bytes.
    const std::int64_t available = Size() - FPosition;
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, available));
    if (n > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const std::int64_t end = FPosition + count;
    if (end > Size()) {
        // Grow by doubling so that a run of small writes stays linear.
        if (static_cast<std::size_t>(end) > FData.capacity())
            FData.reserve(std::max<std::size_t>(static_cast<std::size_t>(end), FData.capacity() * 2));
        // A gap between the old end and the position is filled with zeros: 4 bytes, position 6 and
        // count 2 give a size of 8, with bytes 4 and 5 zero.
        FData.resize(static_cast<std::size_t>(end));
    }
    std::memcpy(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = FPosition;
    if (origin == TSeekOrigin::End) base = Size();
    // Clamped only at zero; a position past the end is kept and the data does not grow until a
    // Write.
    FPosition = std::max<std::int64_t>(0, base + offset);
    return FPosition;
}

void TMemoryStream::SetSize(std::int64_t size) {
    FData.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
    FPosition = std::min(FPosition, Size());
}

}  // namespace norvane
