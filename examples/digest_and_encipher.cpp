// Digests a file with MD5 and enciphers a text with IDEA through the NORVANE
// library's public headers:  digest_and_encipher FILE KEYFILE TEXT
#include <norvane/core/string_format.h>
#include <norvane/hash/hash.h>
#include <norvane/managers/algorithm_registry.h>
#include <norvane/managers/cipher_manager.h>
#include <norvane/platform/file_stream.h>
#include <norvane/platform/secure_memory.h>
#include <norvane/version.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// The digest of a file in lowercase hexadecimal (text format fcHexLower).
static std::string DigestFile(const char* hashName, const std::string& fileName) {
    const norvane::THashClass* hashClass = norvane::HashRegistry().FindAlgorithm(hashName);
    norvane::TRef<norvane::THash> hash(hashClass->Create(nullptr));
    norvane::TFileStream file(fileName, norvane::TFileOpenMode::ReadShared);
    std::vector<char> piece(64 * 1024);
    hash->Start();
    while (const std::int64_t n = file.Read(piece.data(), static_cast<std::int64_t>(piece.size())))
        hash->Update(piece.data(), n);
    hash->Finish();
    return std::string(norvane::BytesToText(hash->DigestBytes(), hash->DigestSize(), norvane::fcHexLower).view());
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE KEYFILE TEXT\n", argv[0]);
        return 2;
    }
    // What the programs do at start-up: the text formats, then the algorithms.
    norvane::RegisterStandardStringFormats();
    norvane::RegisterStandardAlgorithms();
    try {
        std::printf("%s  %s\n", DigestFile("MD5", argv[1]).c_str(), argv[1]);

        // The key text is the key file's bytes, held in a text that is wiped when
        // freed; the manager digests it into the key.
        std::ifstream keyFile(argv[2], std::ios::binary);
        norvane::SecureString key;
        for (char c; keyFile.get(c);)
            key.push_back(c);
        norvane::TCipherManager manager;
        manager.SetAlgorithm("IDEA");
        manager.SetMode(norvane::cmOFB);
        manager.SetKeyText(key);
        const norvane::SecureString enciphered = manager.EncipherText(argv[3]);  // Base64
        const norvane::SecureString deciphered =
            manager.CipherObject().ProcessText(enciphered, norvane::actDecipher, -1);
        std::printf("%.*s\n%.*s\n", static_cast<int>(enciphered.size()), enciphered.data(),
                    static_cast<int>(deciphered.size()), deciphered.data());
        std::printf("NORVANE %s\n", NORVANE_VERSION);
    } catch (const norvane::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
