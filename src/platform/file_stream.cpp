// What every platform's file stream shares: its construction (each platform
// opens), reading and writing whole requests at a kept position, and seeking.
#include "norvane/platform/file_stream.h"

#include <utility>

namespace norvane {

TFileStream::TFileStream(const std::string& name, TFileOpenMode mode, std::optional<TFileIdentity> mustNotBe)
    : FName(name) {
    Open(nullptr, name, mode, mustNotBe, true);
}

TFileStream::TFileStream(const TFolder& folder, const std::string& leaf, TFileOpenMode mode, std::string shown,
                         bool followLink)
    : FName(std::move(shown)) {
    Open(&folder, leaf, mode, std::nullopt, followLink);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::int64_t done = 0;
    try {
        for (std::int64_t n = 1; done < count && n > 0; done += n)
            n = ReadAt(bytes + done, count - done, FPosition + done);
    } catch (...) {
        FPosition += done;
        throw;
    }
    FPosition += done;
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::int64_t done = 0;
    try {
        while (done < count)
            done += WriteAt(bytes + done, count - done, FPosition + done);
    } catch (...) {
        FPosition += done;  // what was written before the failure counts
        throw;
    }
    FPosition += done;
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = FPosition;
    if (origin == TSeekOrigin::End) base = Size();
    FPosition = base + offset < 0 ? 0 : base + offset;
    return FPosition;
}

}  // namespace norvane
