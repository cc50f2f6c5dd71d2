// SecureFill through a volatile pointer and a compiler barrier; joining secret texts.
#include "platform/secure_memory.h"

#include <cstring>

namespace norvane {

void SecureFill(void* data, std::size_t count, unsigned char value) {
    if (data == nullptr || count == 0) return;
    std::memset(data, value, count);
    // The barrier tells the compiler the memory is read afterwards.
    __asm__ __volatile__("" : : "r"(data) : "memory");
}

SecureString JoinSecrets(std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (std::string_view part : parts)
        length += part.size();
    SecureString joined;
    joined.reserve(length);
    for (std::string_view part : parts)
        joined += part;
    return joined;
}

}  // namespace norvane
