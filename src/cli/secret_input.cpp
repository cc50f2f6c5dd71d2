// Reads into memory that is wiped as it grows; the trailing line end dropped,
// or kept for a text that is decoded first.
#include "cli/secret_input.h"

#include "cli/system.h"
#include "norvane/core/quoted_name.h"

namespace norvane::cli {
namespace {

// Room for a text of `limit` bytes in UTF-16: twice the bytes, the byte-order mark and "\r\n".
constexpr std::size_t kUtf16Overhead = 2 + 4;

std::string SizeText(std::size_t bytes) {
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

// One line end, as editors of every system end a line: "\r\n", "\n" or "\r".
void DropLineEnd(SecureString& bytes) {
    if (!bytes.empty() && bytes.back() == '\n') {
        bytes.pop_back();
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    } else if (!bytes.empty() && bytes.back() == '\r') {
        bytes.pop_back();
    }
}

// Reads at most `room` bytes (after the line end was dropped, with `dropLineEnd`);
// more fails as a secret longer than `limit`.
SecureString ReadUpTo(int descriptor, const std::string& source, const std::string& what, std::size_t limit,
                      std::size_t room, bool dropLineEnd) {
    // Room for the line end and one byte more, which shows that there is more.
    const std::size_t most = room + (dropLineEnd ? 2 : 0) + 1;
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
    if (bytes.size() > room) throw SecretTooLong(source, what, limit);
    return bytes;
}

SecureString ReadBounded(int descriptor, const std::string& source, const std::string& what, std::size_t limit,
                         TLineEnd lineEnd) {
    if (lineEnd == TLineEnd::Dropped) return ReadUpTo(descriptor, source, what, limit, limit, true);
    return ReadUpTo(descriptor, source, what, limit, 2 * limit + kUtf16Overhead, false);
}

}  // namespace

SecureString ReadSecret(int descriptor, const std::string& source, const std::string& what, std::size_t limit,
                        bool dropLineEnd) {
    return ReadUpTo(descriptor, source, what, limit, limit, dropLineEnd);
}

SecureString ReadSecretFile(const std::string& name, const std::string& what, std::size_t limit, TLineEnd lineEnd) {
    if (name == "-") return ReadSecretDescriptor(kStandardInput, what, limit, lineEnd);
    const TInputFile file(name);
    return ReadBounded(file.Descriptor(), SecretSourceName(name), what, limit, lineEnd);
}

SecureString ReadSecretDescriptor(int descriptor, const std::string& what, std::size_t limit, TLineEnd lineEnd) {
    // Refused at once rather than waited on forever.
    if (const std::string reason = NeverReadable(descriptor); !reason.empty())
        throw EReadError("Cannot read " + SecretSourceName(descriptor), reason);
    return ReadBounded(descriptor, SecretSourceName(descriptor), what, limit, lineEnd);
}

SecureString ReadSecretSource(int descriptor, const std::string& source, const std::string& what, TLineEnd lineEnd) {
    return ReadBounded(descriptor, source, what, kMaxSecretBytes, lineEnd);
}

std::string SecretSourceName(const std::string& name) {
    return name == "-" ? SecretSourceName(kStandardInput) : "file " + QuotedName(name);
}

std::string SecretSourceName(int descriptor) {
    return descriptor == kStandardInput ? "standard input" : "descriptor " + std::to_string(descriptor);
}

EReadError SecretTooLong(const std::string& source, const std::string& what, std::size_t limit) {
    return EReadError("Cannot read " + source, what + " longer than " + SizeText(limit));
}

}  // namespace norvane::cli
