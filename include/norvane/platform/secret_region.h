// Memory for a large secret that grows: one range of address space reserved
// up front and made usable page by page as the secret grows, so that it never
// moves and no copy of it is left behind. It is kept out of core dumps and
// locked in memory as far as the system allows without privileges, and wiped
// before it is given back. The system's part: posix/, windows/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvane {

class TSecretRegion {
public:
    // Reserves room for up to `capacity` bytes; less when the system refuses
    // that much address space (halving down to nothing: Capacity() then says).
    explicit TSecretRegion(std::size_t capacity);
    // Wipes every usable byte, then gives the range back.
    ~TSecretRegion();
    TSecretRegion(const TSecretRegion&) = delete;
    TSecretRegion& operator=(const TSecretRegion&) = delete;

    unsigned char* Data() { return FData; }
    const unsigned char* Data() const { return FData; }
    std::size_t Capacity() const { return FCapacity; }
    // The bytes from Data() that may be read and written.
    std::size_t Usable() const { return FUsable; }
    // Makes at least the first `size` bytes usable (at most Capacity()); false
    // when the system has no memory for them, with Usable() unchanged.
    bool Grow(std::size_t size);
    // The usable bytes that are locked in memory, from the start.
    std::size_t Locked() const { return FLocked; }

    // For the tests: called with the usable bytes once they are wiped, just
    // before the range is given back, where a test can read what is left.
    using TReleaseHook = void (*)(const unsigned char* data, std::size_t size);
    static void SetReleaseHook(TReleaseHook hook);

private:
    // Wipes the usable bytes, tells the hook, unlocks and gives the range back.
    void Release();

    // The system's part, one implementation per system (posix/, windows/).
    static std::size_t PageSize();
    // A range of `size` bytes of address space, not yet usable; null when refused.
    static void* ReserveRange(std::size_t size);
    // Asks that the reserved range be kept out of what a crash writes.
    void KeepOutOfDumps();
    // Makes the bytes usable for reading and writing.
    static bool Commit(unsigned char* data, std::size_t size);
    // How far from the start the region may be locked once `usable` bytes are usable.
    static std::size_t LockableEnd(std::size_t usable);
    static bool Lock(unsigned char* data, std::size_t size);
    // Unlocks the locked bytes and gives the whole range back.
    void GiveBack();

    unsigned char* FData = nullptr;
    std::size_t FCapacity = 0;
    std::size_t FUsable = 0;
    std::size_t FLocked = 0;
    bool FLocking = true;    // false once the system refused to lock more
    bool FExcluded = false;  // registered as kept out of crash reports (Windows)
};

// The physical memory of the machine in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

}  // namespace norvane
