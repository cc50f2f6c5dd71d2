// Reads into memory that is wiped as it grows; the trailing line end dropped.
#include "cli/secret_input.h"

#include "cli/system.h"
#include "platform/exceptions.h"

namespace norvane::cli {
namespace {

std::string SizeText(std::size_t bytes) {
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

void DropLineEnd(SecureString& bytes) {
    if (!bytes.empty() && bytes.back() == '\n') {
        bytes.pop_back();
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    }
}

}  // namespace

SecureString ReadSecret(int descriptor, const std::string& source, const std::string& what, std::size_t limit,
                        bool dropLineEnd) {
    // Room for the line end and one byte more, which shows that there is more.
    const std::size_t most = limit + (dropLineEnd ? 2 : 0) + 1;
    SecureBytes chunk(std::min<std::size_t>(64 * 1024, most));
    SecureString bytes;
    while (bytes.size() < most) {
        const std::size_t want = std::min(chunk.size(), most - bytes.size());
        const std::size_t n = ReadSome(descriptor, chunk.data(), want, source);
        if (n == 0) break;
        // Grown by doubling up to the bound, never beyond it; the old block is wiped as it goes.
        const std::size_t size = bytes.size() + n;
        if (size > bytes.capacity()) bytes.reserve(std::min(std::max(size, 2 * bytes.capacity()), most));
        bytes.append(reinterpret_cast<const char*>(chunk.data()), n);
    }
    if (dropLineEnd) DropLineEnd(bytes);
    if (bytes.size() > limit) throw EReadError("Cannot read " + source, what + " longer than " + SizeText(limit));
    return bytes;
}

SecureString ReadSecretFile(const std::string& name, const std::string& what, std::size_t limit) {
    if (name == "-") return ReadSecretDescriptor(kStandardInput, what, limit);
    const TInputFile file(name);
    return ReadSecret(file.Descriptor(), "file " + name, what, limit, true);
}

SecureString ReadSecretDescriptor(int descriptor, const std::string& what, std::size_t limit) {
    const std::string source =
        descriptor == kStandardInput ? "standard input" : "descriptor " + std::to_string(descriptor);
    return ReadSecret(descriptor, source, what, limit, true);
}

}  // namespace norvane::cli
