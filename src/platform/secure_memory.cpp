// SecureFill: the system's own wiping on Windows, elsewhere a fill and a
// compiler barrier; joining secret texts.
#include "norvane/platform/secure_memory.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace norvane {

void SecureFill(void* data, std::size_t count, unsigned char value) {
    if (data == nullptr || count == 0) return;
#ifdef _WIN32
    if (value == 0) {
        ::SecureZeroMemory(data, count);
        return;
    }
#endif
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
