// encipher, decipher and list: the framework's ciphers and text formats
// found by name, over standard input.
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/secret_input.h"
#include "cli/system.h"
#include "norvane/core/string_format.h"
#include "norvane/managers/algorithm_registry.h"
#include "norvane/managers/cipher_manager.h"
#include "norvane/managers/hash_manager.h"

namespace norvane::cli {
namespace {

// The most that encipher and decipher read from standard input.
constexpr std::size_t kMaxTextInput = 64 << 20;

// The MAC of the input: the feedback register after enciphering it from the initial vector.
SecureString Mac(TCipher& cipher, const SecureString& input, std::int32_t format) {
    cipher.Rewind();
    SecureBytes scratch(input.size());
    cipher.EncipherData(input.data(), scratch.data(), static_cast<std::int64_t>(input.size()));
    const SecureString mac = BytesToText(cipher.FeedbackRegister(), cipher.BlockSize(), format);
    cipher.Rewind();
    return mac;
}

void Write(const SecureString& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

}  // namespace

int RunCipherText(const TInvocation<TCipherTextOptions>& invocation) {
    const bool encipher = invocation.Name() == "encipher";
    const TCipherTextOptions& options = invocation.Options();
    const TCipherMode mode = options.mode ? CipherModeFromName(*options.mode) : kDefaultCipherTextMode;
    if (!encipher && IsMacMode(mode))
        throw UsageError(
            std::string("a MAC cannot be deciphered; ") + CipherModeName(mode) + " works with encipher only",
            &invocation.Command());
    if (options.keyFile == "-")
        throw UsageError("--key-file - would leave no standard input for the data", &invocation.Command());
    const std::int32_t format = options.format.value_or(fcDefault);

    TCipherManager manager;
    manager.SetAlgorithmClass(CipherRegistry().FindAlgorithm(*options.cipher));
    manager.SetMode(mode);
    manager.SetKeyText(ReadSecretFile(*options.keyFile, "key text"));
    SecureString input = ReadSecret(kStandardInput, "standard input", "input", kMaxTextInput);
    TCipher& cipher = manager.CipherObject();
    if (encipher) {
        Write(IsMacMode(mode) ? Mac(cipher, input, format) : cipher.ProcessText(input, actEncipher, format));
        if (format != fcCopy) std::fputc('\n', stdout);
        return kSuccess;
    }
    // A text format's line end is not part of the text; the copy format's bytes are all data.
    if (format != fcCopy && !input.empty() && input.back() == '\n') {
        input.pop_back();
        if (!input.empty() && input.back() == '\r') input.pop_back();
    }
    Write(cipher.ProcessText(input, actDecipher, format));
    return kSuccess;
}

// One registry's classes under a title, each with its manager's name for it
// and what `describe` says of it.
template <class TManager, class TRegistry, class TDescribe>
void PrintClasses(const char* title, const TRegistry& registry, TDescribe describe) {
    std::printf("%s:\n", title);
    for (const auto& entry : registry.Entries()) {
        TManager manager;
        manager.SetAlgorithmClass(entry.algorithmClass);
        std::printf("  %-20s %-26s %s\n", entry.algorithmClass->Name, manager.Algorithm().c_str(),
                    describe(manager, *entry.algorithmClass).c_str());
    }
}

int RunList(const TInvocation<TNoOptions>&) {
    PrintClasses<THashManager>("Hash classes", HashRegistry(),
                               [](THashManager& manager, const THashClass&) { return manager.Description(); });
    // A cipher by its key size alone: the terms that the registry gives IDEA
    // ("free for non-commercial") date from its patents, which have expired.
    PrintClasses<TCipherManager>("Cipher classes", CipherRegistry(), [](TCipherManager&, const TCipherClass& cipher) {
        return std::to_string(cipher.MaxKeyLength() * 8) + "bit Key";
    });
    std::printf("  Both ciphers are free to use for any purpose: IDEA's patents have expired, and\n"
                "  NORVANE, its ciphers included, is under the MIT licence.\n");
    std::printf("Text formats:\n");
    for (const TStringFormat* format : StringFormatRegistry())
        std::printf("  %-6d %-7s %s\n", format->FormatCode(), FormatShortName(format->FormatCode()),
                    format->FormatName().c_str());
    return kSuccess;
}

}  // namespace norvane::cli
