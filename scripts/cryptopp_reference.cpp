// Crypto++ as an outside answer for scripts/reference_vectors.py: prints the
// RIPEMD-256 digest of a hex message, or the Blowfish / IDEA encryption of
// hex blocks under a hex key, as hex on one line.
//   cryptopp_reference ripemd256 MESSAGE_HEX
//   cryptopp_reference blowfish|idea KEY_HEX BLOCK_HEX
#include <crypto++/blowfish.h>
#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/idea.h>
#include <crypto++/ripemd.h>

#include <iostream>
#include <string>

namespace {

// The flag true makes the source push its whole input through during construction, so the result
// is complete when the statement ends. Each filter owns the one attached to it and frees it, so
// the new objects need no delete.
std::string Decode(const std::string& hex) {
    std::string bytes;
    CryptoPP::StringSource(hex, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

// The last argument, false, selects lowercase hex digits, so a caller that compares texts must
// expect that case.
std::string Encode(const std::string& bytes) {
    std::string hex;
    CryptoPP::StringSource(bytes, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false));
    return hex;
}

// The data comes by value and is encrypted in place, each block on its own with no chaining, so
// equal blocks give equal output.
template <class Cipher>
std::string EncryptBlocks(const std::string& key, std::string data) {
    typename Cipher::Encryption cipher(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
    // Runs only while a full block remains. With blocks of 8 bytes, 20 bytes of data have the
    // first 16 encrypted and the last 4 returned as they came.
    for (std::size_t i = 0; i + Cipher::BLOCKSIZE <= data.size(); i += Cipher::BLOCKSIZE)
        cipher.ProcessBlock(reinterpret_cast<CryptoPP::byte*>(&data[i]));
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments the command is empty, matches no branch and ends at the usage text with
    // exit code 2.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "ripemd256" && argc == 3) {
        const std::string message = Decode(argv[2]);
        // The text gets its full length first, because CalculateDigest writes straight into its
        // buffer.
        std::string digest(CryptoPP::RIPEMD256::DIGESTSIZE, '\0');
        CryptoPP::RIPEMD256().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                                              reinterpret_cast<const CryptoPP::byte*>(message.data()),
                                              message.size());
        std::cout << Encode(digest) << "\n";
    } else if (command == "blowfish" && argc == 4) {
        std::cout << Encode(EncryptBlocks<CryptoPP::Blowfish>(Decode(argv[2]), Decode(argv[3]))) << "\n";
    } else if (command == "idea" && argc == 4) {
        std::cout << Encode(EncryptBlocks<CryptoPP::IDEA>(Decode(argv[2]), Decode(argv[3]))) << "\n";
    } else {
        std::cerr << "usage: cryptopp_reference ripemd256 HEX | blowfish KEY BLOCKS | idea KEY BLOCKS\n";
        return 2;
    }
    return 0;
}
