// selftest: every registered class against its known answer, and the key
// chain against its end-to-end vector for the empty password.
#include <cstdio>
#include <cstring>
#include <functional>

#include "norvane/app/session.h"
#include "cli/cli.h"
#include "cli/commands.h"
#include "norvane/managers/algorithm_registry.h"

namespace norvane::cli {
namespace {

// The end-to-end vector of the empty password: the key text and the first 16
// bytes of the XOR of the two key streams, computed outside this code base.
constexpr const char* kEmptyPasswordK3 = "9C16FDBC7BA542167241263E015E5CF5";
constexpr unsigned char kEmptyPasswordStreams[16] = {0xc7, 0x8e, 0x2c, 0x97, 0x2b, 0xd7, 0x89, 0x0f,
                                                     0x4b, 0x4a, 0xca, 0x5a, 0x83, 0xe5, 0x3a, 0x60};

bool HashKnownAnswer(const THashClass& hashClass) {
    TRef<THash> hash(hashClass.Create(nullptr));
    hash->Start();
    hash->Update(KnownAnswerInput, 32);
    hash->Finish();
    return std::memcmp(hash->DigestBytes(), hashClass.KnownAnswer(), static_cast<std::size_t>(hash->DigestSize())) == 0;
}

bool CipherKnownAnswer(const TCipherClass& cipherClass) {
    TRef<TCipher> cipher(cipherClass.Create("", nullptr));
    cipher->Init(cipherClass.Name, static_cast<std::int64_t>(std::strlen(cipherClass.Name)), nullptr);
    cipher->SetMode(cmCTS);
    unsigned char block[32];
    cipher->EncipherData(KnownAnswerInput, block, 32);
    const bool enciphered = std::memcmp(block, cipherClass.KnownAnswer(), 32) == 0;
    cipher->Rewind();
    cipher->DecipherData(block, block, 32);
    return enciphered && std::memcmp(block, KnownAnswerInput, 32) == 0;
}

// The key text and the file command's first bytes, through a session as both programs run it.
bool EmptyPasswordKeyChain() {
    TSession session;
    const TKeyChainTexts texts = session.ConfirmPassword("");
    unsigned char streams[16] = {};
    TMemoryStream source, destination;
    source.Write(streams, 16);
    source.SetPosition(0);
    session.TransformStreams(source, destination, "selftest", actEncipher);
    return texts.K3 == kEmptyPasswordK3 && destination.Size() == 16 &&
           std::memcmp(destination.Memory(), kEmptyPasswordStreams, 16) == 0;
}

}  // namespace

int RunSelftest(const TInvocation<TNoOptions>&) {
    int passed = 0, failed = 0;
    auto check = [&](const std::string& name, const std::function<bool()>& test) {
        bool ok = false;
        try {
            ok = test();
        } catch (const std::exception&) {
        }
        std::printf("%s %s\n", ok ? "PASS" : "FAIL", name.c_str());
        ++(ok ? passed : failed);
    };
    for (const auto& entry : HashRegistry().Entries())
        check(std::string(entry.algorithmClass->Name) + " known answer",
              [&] { return HashKnownAnswer(*entry.algorithmClass); });
    for (const auto& entry : CipherRegistry().Entries())
        check(std::string(entry.algorithmClass->Name) + " known answer",
              [&] { return CipherKnownAnswer(*entry.algorithmClass); });
    check("key chain, empty password", EmptyPasswordKeyChain);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? kSuccess : kFailure;
}

}  // namespace norvane::cli
