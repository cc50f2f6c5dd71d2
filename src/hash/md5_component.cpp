// The MD5 component's digest operations.
#include "hash/md5_component.h"

#include <cstring>

#include "hash/md5.h"
#include "platform/file_stream.h"
#include "platform/secure_memory.h"

namespace norvane {

TMD5Component::~TMD5Component() {
    SecureZero(FDigest, sizeof FDigest);
    SecureZero(FReadBuffer, sizeof FReadBuffer);
}

void TMD5Component::DigestOfBuffer(const void* buffer, std::int64_t size) {
    MD5Context context;
    context.Update(buffer, size);
    context.Finish(FDigest);
}

void TMD5Component::DigestOfFile(const std::string& name) {
    TFileStream file(name, TFileOpenMode::ReadShared);
    DigestOfStream(file);
}

void TMD5Component::DigestOfStream(TStream& stream) {
    MD5Context context;
    for (;;) {
        const std::int64_t n = stream.Read(FReadBuffer, kReadBufferSize);
        if (n <= 0) break;
        context.Update(FReadBuffer, n);
    }
    context.Finish(FDigest);
}

void TMD5Component::DigestOfText(std::string_view text) {
    DigestOfBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void TMD5Component::CopyDigest(unsigned char destination[16]) const {
    std::memcpy(destination, FDigest, 16);
}

SecureString HexOfBytes(const void* bytes, std::int64_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (count <= 0) return {};
    const auto* data = static_cast<const unsigned char*>(bytes);
    SecureString text(static_cast<std::size_t>(count) * 2, '0');
    for (std::int64_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[data[i] >> 4];
        text[2 * i + 1] = kDigits[data[i] & 15];
    }
    return text;
}

}  // namespace norvane
