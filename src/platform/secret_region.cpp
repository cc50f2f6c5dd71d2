// What both implementations of the secret region share: its sizes and the
// tests' hook.
#include "norvane/platform/secret_region.h"

#include <algorithm>
#include <atomic>

namespace norvane {
namespace {

std::atomic<TSecretRegion::TReleaseHook> releaseHook{nullptr};

constexpr std::size_t kGrowStep = 1 << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) {
    return (n + unit - 1) / unit * unit;
}

}  // namespace

void TSecretRegion::Reserve(std::size_t capacity, std::size_t pageSize, void* (*reserve)(std::size_t size)) {
    for (std::size_t size = RoundUp(capacity, pageSize); size >= pageSize; size = RoundUp(size / 2, pageSize)) {
        if (void* data = reserve(size)) {
            FData = static_cast<unsigned char*>(data);
            FCapacity = size;
            return;
        }
        if (size == pageSize) return;
    }
}

std::size_t TSecretRegion::GrowTarget(std::size_t size, std::size_t pageSize) const {
    return std::min(FCapacity, RoundUp(std::max(size, FUsable + kGrowStep), pageSize));
}

void TSecretRegion::SetReleaseHook(TReleaseHook hook) {
    releaseHook = hook;
}

void TSecretRegion::ReportRelease(const unsigned char* data, std::size_t size) {
    if (const TReleaseHook hook = releaseHook.load()) hook(data, size);
}

}  // namespace norvane
