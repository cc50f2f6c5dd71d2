// MD5 as RFC 1321 defines it, as a plain incremental context.
#pragma once

#include <cstdint>

namespace norvane {

// The MD5 compression of one 64-byte block into the four state words.
void MD5Transform(std::uint32_t state[4], const unsigned char* block);

class MD5Context {
public:
    MD5Context() { Reset(); }
    ~MD5Context();
    void Reset();
    void Update(const void* data, std::int64_t size);
    // Writes the 16 digest bytes; the context must be Reset before reuse.
    void Finish(unsigned char digest[16]);

private:
    std::uint32_t FState[4];
    std::uint32_t FBitsLow = 0, FBitsHigh = 0;  // the bit count, carried from low into high
    unsigned char FBuffer[64];
};

}  // namespace norvane
