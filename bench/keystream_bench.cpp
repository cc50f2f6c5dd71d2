// Key-stream rate of 8-bit output feedback: our TCipher against the same
// serial loop built on the peers' single-block functions, same key, same length.
#include <benchmark/benchmark.h>
#include <botan/block_cipher.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/idea.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <vector>

#include "norvane/cipher/blowfish.h"
#include "norvane/cipher/idea.h"
#include "norvane/core/string_format.h"

namespace {

// Each timed iteration in this file works through this many bytes, 1,048,576 of them, so one byte
// count fits every cipher and library.
constexpr std::size_t kLength = 1 << 20;
const unsigned char kKey[16] = {0x2B, 0x7E, 0x15, 0x16, 0x28, 0xAE, 0xD2, 0xA6,
                                0xAB, 0xF7, 0x15, 0x88, 0x09, 0xCF, 0x4F, 0x3C};

// Called after the timed loop, when the iteration count is final. Ten iterations, for instance,
// count as 10,485,760 bytes, from which the benchmark library works out the rate.
void CountBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kLength));
}

// The serial loop on any block function taking and giving 8 bytes.
template <class EncryptBlock>
void OutputFeedback(EncryptBlock encrypt, unsigned char* data, std::size_t length) {
    // The register must outlive the encryption, because only one byte of it changes per step, so
    // the block function writes to a separate buffer.
    unsigned char reg[8], out[8];
    std::memset(reg, 0xFF, 8);
    // One whole block encryption yields one key byte, out[0]; the other seven are dropped. Each
    // step needs the key byte of the step before, so the calls cannot run side by side.
    for (std::size_t i = 0; i < length; ++i) {
        encrypt(reg, out);
        data[i] ^= out[0];
        // The two ranges overlap, hence memmove. With a first key byte of A5, the register goes
        // from eight FF bytes to seven FF bytes followed by A5.
        std::memmove(reg, reg + 1, 7);
        reg[7] = out[0];
    }
}

template <class Cipher>
void Ours(benchmark::State& state) {
    Cipher cipher;
    // Keying and the choice of mode stay outside the timed loop, so the rate covers the key stream
    // alone.
    cipher.Init(kKey, 16, nullptr);
    cipher.SetMode(norvane::cmOFB);
    std::vector<unsigned char> data(kLength);
    for (auto _ : state) {
        // Source and destination are the same buffer, as in the peers' loops, so each iteration
        // works on what the last one left.
        cipher.EncipherData(data.data(), data.data(), kLength);
        benchmark::DoNotOptimize(data.data());
    }
    CountBytes(state);
}
BENCHMARK_TEMPLATE(Ours, norvane::TCipher_Blowfish)->Name("keystream/blowfish/norvane");
BENCHMARK_TEMPLATE(Ours, norvane::TCipher_IDEA)->Name("keystream/idea/norvane");

void OpenSslBlowfish(benchmark::State& state) {
    BF_KEY key;
    BF_set_key(&key, 16, kKey);
    std::vector<unsigned char> data(kLength);
    for (auto _ : state) {
        // The fairest form for this interface: the register as two host-order words.
        std::uint64_t reg = ~std::uint64_t{0};
        for (std::size_t i = 0; i < kLength; ++i) {
            // BF_encrypt overwrites its argument, so it gets a copy and the register stays whole
            // for the shift. The high half goes first, which makes the top byte of block[0] the
            // first byte of the block.
            BF_LONG block[2] = {static_cast<BF_LONG>(reg >> 32), static_cast<BF_LONG>(reg)};
            BF_encrypt(block, &key);
            const unsigned char keyByte = static_cast<unsigned char>(block[0] >> 24);
            data[i] ^= keyByte;
            // The shift drops the oldest byte and the key byte enters at the low end, the same
            // step as the memmove in OutputFeedback.
            reg = (reg << 8) | keyByte;
        }
        benchmark::DoNotOptimize(data.data());
    }
    CountBytes(state);
}
BENCHMARK(OpenSslBlowfish)->Name("keystream/blowfish/openssl");

template <class Encryption>
void CryptoPP(benchmark::State& state) {
    Encryption cipher(kKey, 16);
    std::vector<unsigned char> data(kLength);
    for (auto _ : state) {
        OutputFeedback([&](const unsigned char* in, unsigned char* out) { cipher.ProcessBlock(in, out); }, data.data(),
                       kLength);
        benchmark::DoNotOptimize(data.data());
    }
    CountBytes(state);
}
BENCHMARK_TEMPLATE(CryptoPP, CryptoPP::BlowfishEncryption)->Name("keystream/blowfish/cryptopp");
BENCHMARK_TEMPLATE(CryptoPP, CryptoPP::IDEAEncryption)->Name("keystream/idea/cryptopp");

void Botan(benchmark::State& state, const char* name) {
    auto cipher = Botan::BlockCipher::create(name);
    cipher->set_key(kKey, 16);
    std::vector<unsigned char> data(kLength);
    for (auto _ : state) {
        // The last argument is the number of blocks. It has to be 1, since the next input depends
        // on this output.
        OutputFeedback([&](const unsigned char* in, unsigned char* out) { cipher->encrypt_n(in, out, 1); }, data.data(),
                       kLength);
        benchmark::DoNotOptimize(data.data());
    }
    CountBytes(state);
}
BENCHMARK_CAPTURE(Botan, blowfish, "Blowfish")->Name("keystream/blowfish/botan");
BENCHMARK_CAPTURE(Botan, idea, "IDEA")->Name("keystream/idea/botan");

}  // namespace
