// The secret region over the system's part: how far it is reserved, made
// usable and locked as it grows, and the wiping before it is given back.
#include "norvane/platform/secret_region.h"

#include <algorithm>
#include <atomic>

#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

std::atomic<TSecretRegion::TReleaseHook> releaseHook{nullptr};

constexpr std::size_t kGrowStep = 1 << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) {
    return (n + unit - 1) / unit * unit;
}

}  // namespace

// The largest whole number of pages up to `capacity` that the system gives,
// halving down to one page.
TSecretRegion::TSecretRegion(std::size_t capacity) {
    const std::size_t page = PageSize();
    for (std::size_t size = RoundUp(capacity, page); size >= page; size = RoundUp(size / 2, page)) {
        if (void* data = ReserveRange(size)) {
            FData = static_cast<unsigned char*>(data);
            FCapacity = size;
            KeepOutOfDumps();
            return;
        }
        if (size == page) return;
    }
}

TSecretRegion::~TSecretRegion() {
    Release();
}

// Whole pages, at least a grow step more (so that a secret growing by small
// steps costs few system calls), within the capacity.
bool TSecretRegion::Grow(std::size_t size) {
    if (size <= FUsable) return true;
    if (size > FCapacity) return false;
    const std::size_t usable = std::min(FCapacity, RoundUp(std::max(size, FUsable + kGrowStep), PageSize()));
    if (!Commit(FData + FUsable, usable - FUsable)) return false;
    FUsable = usable;
    // Locked from the start as far as the system allows; past that the rest
    // stays unlocked (a lock refused once is not asked for again).
    if (FLocking && FLocked < FUsable) {
        const std::size_t lockTo = std::min(FUsable, LockableEnd(FUsable) / PageSize() * PageSize());
        if (lockTo > FLocked && Lock(FData + FLocked, lockTo - FLocked))
            FLocked = lockTo;
        else
            FLocking = false;
        if (lockTo < FUsable) FLocking = false;
    }
    return true;
}

void TSecretRegion::Release() {
    if (!FData) return;
    SecureZero(FData, FUsable);
    if (const TReleaseHook hook = releaseHook.load()) hook(FData, FUsable);
    GiveBack();
    FData = nullptr;
    FCapacity = FUsable = FLocked = 0;
}

void TSecretRegion::SetReleaseHook(TReleaseHook hook) {
    releaseHook = hook;
}

}  // namespace norvane
