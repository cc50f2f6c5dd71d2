// digest, encipher, decipher and list: the framework's algorithms and text
// formats found by name.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "cli/cli.h"
#include "cli/secret_input.h"
#include "cli/terminal.h"
#include "core/string_format.h"
#include "managers/algorithm_registry.h"
#include "managers/cipher_manager.h"
#include "managers/hash_manager.h"
#include "platform/file_stream.h"
#include "platform/secure_memory.h"

namespace norvane::cli {
namespace {

// Carries out the commands that work on registered algorithms: digest hashes files or standard
// input, encipher and decipher pass one text through a cipher manager, and list prints what the
// registries hold. Names and formats are resolved before any input is read, so a wrong one raises
// UsageError, while an Exception raised during reading or ciphering is passed to Complain and
// turns the result into kFailure. The format table serves both the parsing of --format and the
// listing.
struct FormatName {
    const char* name;
    std::int32_t code;
};
constexpr FormatName kFormatNames[] = {{"copy", 1},      {"hex", 16},   {"hexl", 1016},
                                       {"base64", 4196}, {"uu", 21845}, {"xx", 22616}};

// A format given as a code or a name; raises UsageError for neither.
std::int32_t FormatCode(const std::string& text) {
    // Names match exactly, case included, and come first, so "hex" gives 16 without reaching the
    // number parser.
    for (const FormatName& format : kFormatNames)
        if (text == format.name) return format.code;
    // std::stoi throws on text that is no number or does not fit an int; swallowing that lets such
    // text end in the same UsageError as an unregistered code.
    try {
        std::size_t used = 0;
        const int code = std::stoi(text, &used);
        // The whole text must be a number: "16x" stops with used at 2 of 3 characters and is
        // refused. A leading sign is accepted, which the cipher commands' default "-1" relies on.
        if (used == text.size() && FindStringFormat(code) != nullptr) return code;
    } catch (const std::exception&) {
    }
    throw UsageError("unknown format '" + text + "'");
}

// Feeds a stream to a hash in pieces.
void HashStream(THash& hash, TStream& stream) {
    // The fixed buffer of 65536 bytes keeps memory use independent of the stream's length.
    SecureBytes buffer(64 * 1024);
    for (;;) {
        const std::int64_t n = stream.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
        // A short read does not end the loop; only a count of zero or less does.
        if (n <= 0) break;
        hash.Update(buffer.data(), n);
    }
}

// Standard input as a stream.
class TStandardInput : public TStream {
public:
    // A read that meets the end sets the stream's fail state but still reports the bytes it got
    // through gcount. The next call then extracts nothing and returns 0, which ends HashStream.
    std::int64_t Read(void* buffer, std::int64_t count) override {
        std::cin.read(static_cast<char*>(buffer), count);
        return std::cin.gcount();
    }
    // The rest only completes the TStream interface; HashStream calls nothing but Read.
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
    void SetSize(std::int64_t) override {}
};

}  // namespace

int RunDigest(const Arguments& arguments) {
    if (!arguments.Has("--hash")) throw UsageError("digest needs --hash NAME");
    const THashClass* hashClass = HashRegistry().FindAlgorithm(arguments.Get("--hash"));
    if (hashClass == nullptr) throw UsageError("unknown hash '" + arguments.Get("--hash") + "'");
    const std::int32_t format = FormatCode(arguments.Get("--format", "hexl"));
    std::vector<std::string> inputs = arguments.operands;
    if (inputs.empty()) inputs.push_back("-");

    int status = kSuccess;
    for (const std::string& input : inputs) {
        // Each input gets its own hash object, so nothing carries over from an earlier input, not
        // even from one whose reading failed halfway.
        TRef<THash> hash(hashClass->Create(nullptr));
        hash->Start();
        try {
            if (input == "-") {
                TStandardInput in;
                HashStream(*hash, in);
            } else {
                TFileStream file(input, TFileOpenMode::ReadShared);
                HashStream(*hash, file);
            }
        } catch (const Exception& e) {
            Complain(e.MessageWithReason());
            status = kFailure;
            // Skips Finish and the output, so no digest of partial data is printed; the remaining
            // inputs are still processed and the status stays kFailure.
            continue;
        }
        hash->Finish();
        const SecureString text = BytesToText(hash->DigestBytes(), hash->DigestSize(), format);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::printf("  %s\n", input.c_str());
    }
    return status;
}

int RunCipherText(const Arguments& arguments) {
    const bool encipher = arguments.command == "encipher";
    if (!arguments.Has("--cipher")) throw UsageError(arguments.command + " needs --cipher NAME");
    if (!arguments.Has("--key-file")) throw UsageError(arguments.command + " needs --key-file PATH");
    if (!arguments.operands.empty()) throw UsageError(arguments.command + " reads standard input and takes no FILE");
    const TCipherClass* cipherClass = CipherRegistry().FindAlgorithm(arguments.Get("--cipher"));
    if (cipherClass == nullptr) throw UsageError("unknown cipher '" + arguments.Get("--cipher") + "'");
    // Differs from the cmCTS that a cipher object starts with, so the mode has to be set on the
    // manager even when --mode is absent.
    TCipherMode mode = cmOFB;
    try {
        mode = CipherModeFromName(arguments.Get("--mode", "cmOFB"));
    } catch (const Exception&) {
        throw UsageError("unknown mode '" + arguments.Get("--mode") + "'");
    }
    const std::int32_t format = FormatCode(arguments.Get("--format", "-1"));

    TCipherManager manager;
    manager.SetAlgorithmClass(cipherClass);
    manager.SetMode(mode);
    try {
        manager.SetKeyText(ReadSecretFile(arguments.Get("--key-file")));
        SecureString input = ReadStandardInput();
        if (encipher) {
            const SecureString text = manager.CipherObject().ProcessText(input, actEncipher, format);
            std::fwrite(text.data(), 1, text.size(), stdout);
            // The newline ends the line for terminals and is not part of the text; decipher
            // removes it again.
            std::fputc('\n', stdout);
        } else {
            // Removes at most one line end, the "\n" before the "\r" because they stand in reverse
            // order at the end: "ABCD\r\n" becomes "ABCD".
            if (!input.empty() && input.back() == '\n') input.pop_back();
            if (!input.empty() && input.back() == '\r') input.pop_back();
            const SecureString bytes = manager.CipherObject().ProcessText(input, actDecipher, format);
            // No newline is added here, so the output is exactly the deciphered bytes.
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        }
    } catch (const Exception& e) {
        Complain(e.MessageWithReason());
        return kFailure;
    }
    return kSuccess;
}

int RunList() {
    std::printf("Hash classes:\n");
    for (const auto& entry : HashRegistry().Entries()) {
        // A manager is set up for each entry only to ask it for the algorithm's display name and
        // description; nothing is hashed.
        THashManager manager;
        manager.SetAlgorithmClass(entry.algorithmClass);
        std::printf("  %-20s %-26s %s\n", entry.algorithmClass->Name, manager.Algorithm().c_str(),
                    manager.Description().c_str());
    }
    std::printf("Cipher classes:\n");
    for (const auto& entry : CipherRegistry().Entries()) {
        TCipherManager manager;
        manager.SetAlgorithmClass(entry.algorithmClass);
        std::printf("  %-20s %-26s %s\n", entry.algorithmClass->Name, manager.Algorithm().c_str(),
                    manager.Description().c_str());
    }
    std::printf("Text formats:\n");
    for (const TStringFormat* format : StringFormatRegistry()) {
        // Stays empty for a registered format that has no name in kFormatNames; such a format can
        // be chosen by its code alone.
        const char* shortName = "";
        for (const FormatName& name : kFormatNames)
            if (name.code == format->FormatCode()) shortName = name.name;
        std::printf("  %-6d %-7s %s\n", format->FormatCode(), shortName, format->FormatName().c_str());
    }
    return kSuccess;
}

}  // namespace norvane::cli
