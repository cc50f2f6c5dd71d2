// read(2) into memory that is wiped as it grows; the trailing line end dropped.
#include "cli/secret_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/terminal.h"
#include "platform/exceptions.h"

namespace norvane::cli {

SecureString ReadSecret(int descriptor, const std::string& name, std::size_t limit) {
    SecureString bytes;
    bytes.reserve(256);
    for (;;) {
        if (bytes.size() == limit + 1) break;
        const std::size_t used = bytes.size();
        if (used == bytes.capacity()) bytes.reserve(std::min(2 * used, limit + 1));
        bytes.resize(std::min(bytes.capacity(), limit + 1));
        const ssize_t n = ::read(descriptor, bytes.data() + used, bytes.size() - used);
        const int error = errno;
        bytes.resize(used + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n == 0) break;
        if (n < 0) {
            if (error == EINTR && InterruptSignal() == 0) continue;
            throw EReadError("Cannot read file " + name + ": " +
                             (error == EINTR ? std::string("interrupted") : std::strerror(error)));
        }
    }
    if (bytes.size() > limit)
        throw EReadError("Cannot read file " + name + ": longer than " + std::to_string(limit / 1024) + " KiB");
    return bytes;
}

SecureString ReadSecretFile(const std::string& name) {
    SecureString bytes;
    if (name == "-") {
        bytes = ReadSecret(STDIN_FILENO, "-");
    } else {
        const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) throw EFOpenError(name, std::strerror(errno));
        try {
            bytes = ReadSecret(descriptor, name);
        } catch (...) {
            ::close(descriptor);
            throw;
        }
        ::close(descriptor);
    }
    if (!bytes.empty() && bytes.back() == '\n') {
        bytes.pop_back();
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    }
    return bytes;
}

}  // namespace norvane::cli
