// The decipher path of the command line: any text in any format through a
// keyed cipher manager of either cipher in any mode; a text enciphered first
// deciphers back to itself.
#include "fuzz/fuzz_support.h"
#include "norvane/managers/algorithm_registry.h"
#include "norvane/managers/cipher_manager.h"

using namespace norvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::RegisterOnce();
    if (size < 2) return 0;
    const auto& entries = CipherRegistry().Entries();
    TCipherManager manager;
    manager.SetAlgorithmClass(entries[data[0] % entries.size()].algorithmClass);
    manager.SetMode(static_cast<TCipherMode>((data[0] >> 4) % 8));
    manager.SetKeyText("fuzz key");
    const std::int32_t format = fuzz::FormatCode(data[1]);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    TCipher& cipher = manager.CipherObject();
    try {
        cipher.ProcessText(text, actDecipher, format);
    } catch (const EStringFormat&) {
    }
    const bool mac = manager.Mode() == cmCTSMAC || manager.Mode() == cmCBCMAC || manager.Mode() == cmCFBMAC;
    if (format != 0 && format != 2 && !mac) {
        const SecureString enciphered = cipher.ProcessText(text, actEncipher, format);
        if (cipher.ProcessText(enciphered, actDecipher, format) != text) fuzz::Fail("decipher did not restore");
    }
    return 0;
}
