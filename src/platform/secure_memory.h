// Overwriting memory that held secrets, in a way the optimiser cannot drop.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace norvane {

// Fills `count` bytes at `data` with `value`; never removed as a dead store.
void SecureFill(void* data, std::size_t count, unsigned char value);
inline void SecureZero(void* data, std::size_t count) {
    SecureFill(data, count, 0);
}

// An allocator that zeroes every block before it returns it to the heap.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}  // NOLINT

    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) {
        SecureZero(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const {
        return true;
    }
};

// Byte buffers and texts that are wiped when freed.
using SecureBytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;
using SecureString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

}  // namespace norvane
