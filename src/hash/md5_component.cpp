// The MD5 component's digest operations, each a fresh THash_MD5 computation.
#include "norvane/hash/md5_component.h"

#include <cstring>

#include "norvane/hash/md5_hash.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {

TMD5Component::~TMD5Component() {
    SecureZero(FDigest, sizeof FDigest);
    SecureZero(FReadBuffer, sizeof FReadBuffer);
}

namespace {

// One fresh MD5 computation; Finish copies the digest out before the hash
// object wipes it on destruction.
class TMD5Run {
public:
    TMD5Run() { FHash.Start(); }
    void Update(const void* data, std::int64_t size) { FHash.Update(data, size); }
    void Finish(unsigned char (&digest)[16]) {
        FHash.Finish();
        std::memcpy(digest, FHash.DigestBytes(), sizeof digest);
    }

private:
    THash_MD5 FHash;
};

}  // namespace

void TMD5Component::DigestOfBuffer(const void* buffer, std::int64_t size) {
    TMD5Run md5;
    md5.Update(buffer, size);
    md5.Finish(FDigest);
}

void TMD5Component::DigestOfFile(const std::string& name) {
    TFileStream file(name, TFileOpenMode::ReadShared);
    DigestOfStream(file);
}

void TMD5Component::DigestOfStream(TStream& stream) {
    TMD5Run md5;
    for (;;) {
        const std::int64_t n = stream.Read(FReadBuffer, kReadBufferSize);
        if (n <= 0) break;
        md5.Update(FReadBuffer, n);
    }
    md5.Finish(FDigest);
}

void TMD5Component::DigestOfText(std::string_view text) {
    DigestOfBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void TMD5Component::CopyDigest(unsigned char destination[16]) const {
    std::memcpy(destination, FDigest, 16);
}

}  // namespace norvane
