// The password from a file, a descriptor or the prompt, converted to the
// code page in which the key chain always digested it.
#include "cli/password.h"

#include <unistd.h>

#include <cstdint>

#include "cli/cli.h"
#include "cli/secret_input.h"
#include "cli/terminal.h"
#include "core/windows1252.h"
#include "platform/exceptions.h"

namespace norvane::cli {
namespace {

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates).
bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t low = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, low = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, low = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, low = 0x10000;
        } else {
            return false;
        }
        if (i + length > bytes.size()) return false;
        std::uint32_t code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

SecureString ReadPasswordSource(const TInvocation& invocation, std::string& source) {
    if (invocation.Has("password-fd")) {
        const int descriptor = std::stoi(invocation.Value("password-fd"));
        source = "descriptor " + std::to_string(descriptor);
        return ReadSecretDescriptor(descriptor, "password");
    }
    const std::string name = invocation.Value("password-file");
    source = name == "-" ? "standard input" : name;
    return ReadSecretFile(name, "password");
}

}  // namespace

bool PasswordFromStandardInput(const TInvocation& invocation) {
    return invocation.Value("password-file") == "-" ||
           (invocation.Has("password-fd") && std::stoi(invocation.Value("password-fd")) == STDIN_FILENO);
}

SecureString ObtainPassword(const TInvocation& invocation, bool confirm) {
    const bool fromSource = invocation.Has("password-file") || invocation.Has("password-fd");
    std::string source;
    SecureString text = fromSource ? ReadPasswordSource(invocation, source) : PromptPassword(confirm);
    std::optional<SecureString> bytes;
    if (invocation.Has("raw-password")) {
        bytes = std::move(text);
    } else if (!(bytes = Utf8ToWindows1252(text))) {
        const std::string remedy = "; --raw-password takes its bytes as they stand";
        if (!fromSource) throw Exception("the password holds a character outside Windows-1252; it cannot be used");
        if (!IsUtf8(text)) throw Exception("the password in " + source + " is not UTF-8 text" + remedy);
        throw Exception("the password in " + source + " holds a character outside Windows-1252" + remedy);
    }
    if (bytes->empty()) Warn("the password is empty");
    return std::move(*bytes);
}

}  // namespace norvane::cli
