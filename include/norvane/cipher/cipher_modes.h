// A cipher of 64-bit blocks, and its eight modes as one template per
// algorithm, so that the block function is inlined into the loops: the mode is
// dispatched once per call, never per byte. The byte-wise modes keep the
// register in a machine word.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "norvane/cipher/cipher.h"
#include "norvane/core/byte_helpers.h"
#include "norvane/platform/interfaced_object.h"

namespace norvane {

// Algorithm is the concrete class, derived from
// TBlockCipher64<Algorithm, TSchedule>, where TSchedule is its key schedule (a
// plain struct, kept in the cipher's protected schedule area). It befriends
// TBlockCipher64 and supplies, as private static members:
// - Descriptor: its class reference (name, geometry, known answer, &Create),
//   whose schedule size is sizeof(TSchedule);
// - ExpandKey(TSchedule&, key, length): the key schedule from 0 to KeySize key
//   bytes;
// - EncryptValue(const TSchedule&, block), DecryptValue likewise: the block
//   read big-endian as a 64-bit value;
// - FirstByte(const TSchedule&, block): the top byte of EncryptValue, which
//   may skip work that only the other bytes need.
template <class Algorithm, class TSchedule>
class TBlockCipher64 : public TCipher {
    static_assert(std::is_trivially_copyable_v<TSchedule> && alignof(TSchedule) <= alignof(std::max_align_t));

public:
    // Keyed from the text when it is not empty.
    explicit TBlockCipher64(std::string_view keyText = {}, TProtection* chained = nullptr)
        : TCipher(Algorithm::Descriptor, chained) {
        KeyFromText(keyText);
    }
    static const TCipherClass& ClassDescriptor() { return Algorithm::Descriptor; }
    const TCipherClass& Class() const override { return Algorithm::Descriptor; }

    void Init(const void* key, std::int64_t length, const void* vector) override {
        BeginSetup(length);
        Algorithm::ExpandKey(*reinterpret_cast<TSchedule*>(KeySchedule()), static_cast<const unsigned char*>(key),
                             length);
        FinishSetup(vector);
    }

    void EncryptBlock(void* block) override {
        auto* bytes = static_cast<unsigned char*>(block);
        StoreBigEndian64(bytes, Algorithm::EncryptValue(Keys(), LoadBigEndian64(bytes)));
    }
    void DecryptBlock(void* block) override {
        auto* bytes = static_cast<unsigned char*>(block);
        StoreBigEndian64(bytes, Algorithm::DecryptValue(Keys(), LoadBigEndian64(bytes)));
    }

    void OutputFeedbackStream(std::uint64_t& reg, unsigned char* out, std::int64_t count) const override {
        const TSchedule& schedule = Keys();
        std::uint64_t r = reg;
        for (std::int64_t i = 0; i < count; ++i) {
            const unsigned char key = Algorithm::FirstByte(schedule, r);
            out[i] = key;
            r = (r << 8) | key;
        }
        reg = r;
    }

protected:
    static TRef<TCipher> Create(std::string_view keyText, TProtection* chained) {
        return MakeRef<Algorithm>(keyText, chained);
    }

    void RunEncipher(const unsigned char* source, unsigned char* destination, std::int64_t length) override;
    void RunDecipher(const unsigned char* source, unsigned char* destination, std::int64_t length) override;

private:
    const TSchedule& Keys() const { return *static_cast<const TSchedule*>(TCipher::Schedule()); }
    std::uint64_t E(std::uint64_t block) const { return Algorithm::EncryptValue(Keys(), block); }
    std::uint64_t D(std::uint64_t block) const { return Algorithm::DecryptValue(Keys(), block); }

    // The byte-wise modes: one encryption of the register per byte.
    enum class ByteMode { OutputFeedback, CipherFeedback, CipherFeedbackDecipher, CipherFeedbackMac };
    template <ByteMode M>
    void RunByteWise(const unsigned char* source, unsigned char* destination, std::int64_t length);
    // The final part-block of the chaining modes: XOR with E(R); R := E(R) XOR R.
    void PartBlock(const unsigned char* source, unsigned char* destination, std::int64_t t, bool writes);
    // cmECB; a final part-block is XORed with E(R), the register unchanged,
    // so that deciphering restores every length.
    template <bool Encrypt>
    void Ecb(const unsigned char* source, unsigned char* destination, std::int64_t length);
};

template <class Algorithm, class TSchedule>
template <typename TBlockCipher64<Algorithm, TSchedule>::ByteMode M>
void TBlockCipher64<Algorithm, TSchedule>::RunByteWise(const unsigned char* source, unsigned char* destination,
                                            std::int64_t length) {
    std::uint64_t r = LoadBigEndian64(MutableRegister());
    std::uint64_t w = 0;
    if constexpr (M == ByteMode::OutputFeedback) {
        // All but the last byte need only the first byte of each block.
        const TSchedule& schedule = Keys();
        for (; length > 1; --length, ++source, ++destination) {
            const unsigned char key = Algorithm::FirstByte(schedule, r);
            *destination = *source ^ key;
            r = (r << 8) | key;
        }
    }
    for (std::int64_t i = 0; i < length; ++i) {
        w = E(r);
        const unsigned char key = static_cast<unsigned char>(w >> 56);
        const unsigned char in = source[i];
        const unsigned char out = in ^ key;
        if constexpr (M == ByteMode::OutputFeedback) {
            destination[i] = out;
            r = (r << 8) | key;
        } else if constexpr (M == ByteMode::CipherFeedback) {
            destination[i] = out;
            r = (r << 8) | out;
        } else if constexpr (M == ByteMode::CipherFeedbackDecipher) {
            r = (r << 8) | in;
            destination[i] = out;
        } else {
            r = (r << 8) | out;
        }
    }
    StoreBigEndian64(MutableRegister(), r);
    StoreBigEndian64(MutableWorkBlock(), w);
}

template <class Algorithm, class TSchedule>
void TBlockCipher64<Algorithm, TSchedule>::PartBlock(const unsigned char* source, unsigned char* destination, std::int64_t t,
                                          bool writes) {
    const std::uint64_t r = LoadBigEndian64(MutableRegister());
    const std::uint64_t w = E(r);
    StoreBigEndian64(MutableWorkBlock(), w);
    StoreBigEndian64(MutableRegister(), w ^ r);
    if (writes) XorBuffers(source, MutableWorkBlock(), t, destination);
}

template <class Algorithm, class TSchedule>
template <bool Encrypt>
void TBlockCipher64<Algorithm, TSchedule>::Ecb(const unsigned char* source, unsigned char* destination, std::int64_t length) {
    if (source != destination) std::memmove(destination, source, static_cast<std::size_t>(length));
    const std::int64_t whole = length / 8 * 8;
    for (std::int64_t i = 0; i < whole; i += 8) {
        const std::uint64_t block = LoadBigEndian64(destination + i);
        StoreBigEndian64(destination + i, Encrypt ? E(block) : D(block));
    }
    if (whole == length) return;
    // The part-block: XOR with E(R), the register unchanged, both ways alike.
    StoreBigEndian64(MutableWorkBlock(), E(LoadBigEndian64(MutableRegister())));
    XorBuffers(destination + whole, MutableWorkBlock(), length - whole, destination + whole);
}

template <class Algorithm, class TSchedule>
void TBlockCipher64<Algorithm, TSchedule>::RunEncipher(const unsigned char* source, unsigned char* destination,
                                            std::int64_t length) {
    const std::int64_t whole = length / 8 * 8;
    const std::int64_t t = length - whole;
    std::uint64_t r = LoadBigEndian64(MutableRegister());
    switch (Mode()) {
        case cmOFB:
            return RunByteWise<ByteMode::OutputFeedback>(source, destination, length);
        case cmCFB:
            return RunByteWise<ByteMode::CipherFeedback>(source, destination, length);
        case cmCFBMAC:
            return RunByteWise<ByteMode::CipherFeedbackMac>(source, destination, length);
        case cmCTS:
        case cmCBC:
            for (std::int64_t i = 0; i < whole; i += 8) {
                const std::uint64_t c = E(LoadBigEndian64(source + i) ^ r);
                StoreBigEndian64(destination + i, c);
                r = Mode() == cmCTS ? c ^ r : c;
            }
            StoreBigEndian64(MutableRegister(), r);
            if (t > 0) PartBlock(source + whole, destination + whole, t, true);
            return;
        case cmCTSMAC:
        case cmCBCMAC:
            for (std::int64_t i = 0; i < whole; i += 8) {
                const std::uint64_t w = E(LoadBigEndian64(source + i) ^ r);
                StoreBigEndian64(MutableWorkBlock(), w);
                r = Mode() == cmCTSMAC ? w ^ r : w;
            }
            StoreBigEndian64(MutableRegister(), r);
            if (t > 0) PartBlock(source + whole, destination + whole, t, false);
            return;
        case cmECB:
            return Ecb<true>(source, destination, length);
    }
    throw Exception("Invalid cipher mode " + std::to_string(Mode()));
}

template <class Algorithm, class TSchedule>
void TBlockCipher64<Algorithm, TSchedule>::RunDecipher(const unsigned char* source, unsigned char* destination,
                                            std::int64_t length) {
    const std::int64_t whole = length / 8 * 8;
    const std::int64_t t = length - whole;
    std::uint64_t r = LoadBigEndian64(MutableRegister());
    switch (Mode()) {
        case cmOFB:
            return RunByteWise<ByteMode::OutputFeedback>(source, destination, length);
        case cmCFB:
            return RunByteWise<ByteMode::CipherFeedbackDecipher>(source, destination, length);
        case cmCTSMAC:
        case cmCBCMAC:
        case cmCFBMAC:
            return RunEncipher(source, destination, length);
        case cmCTS:
        case cmCBC:
            if (source != destination) std::memmove(destination, source, static_cast<std::size_t>(length));
            for (std::int64_t i = 0; i < whole; i += 8) {
                const std::uint64_t c = LoadBigEndian64(destination + i);
                StoreBigEndian64(destination + i, D(c) ^ r);
                r = Mode() == cmCTS ? c ^ r : c;
            }
            StoreBigEndian64(MutableRegister(), r);
            if (t > 0) PartBlock(destination + whole, destination + whole, t, true);
            return;
        case cmECB:
            return Ecb<false>(source, destination, length);
    }
    throw Exception("Invalid cipher mode " + std::to_string(Mode()));
}

}  // namespace norvane
