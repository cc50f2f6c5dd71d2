// SecureFill through a volatile pointer and a compiler barrier.
#include "platform/secure_memory.h"

#include <cstring>

namespace norvane {

void SecureFill(void* data, std::size_t count, unsigned char value) {
    if (data == nullptr || count == 0) return;
    std::memset(data, value, count);
    // The barrier tells the compiler the memory is read afterwards.
    __asm__ __volatile__("" : : "r"(data) : "memory");
}

}  // namespace norvane
