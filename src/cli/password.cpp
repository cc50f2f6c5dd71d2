// The password from a file, a descriptor or the prompt, converted to the
// code page in which the key chain always digested it.
#include "cli/password.h"

#include "cli/cli.h"
#include "cli/secret_input.h"
#include "cli/system.h"
#include "cli/terminal.h"
#include "core/windows1252.h"
#include "platform/exceptions.h"

namespace norvane::cli {
namespace {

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
           (invocation.Has("password-fd") && std::stoi(invocation.Value("password-fd")) == kStandardInput);
}

SecureString ObtainPassword(const TInvocation& invocation, bool confirm) {
    if (!invocation.Has("password-file") && !invocation.Has("password-fd")) {
        SecureString typed = PromptPassword(confirm);  // converted as it was typed
        if (typed.empty()) Warn("the password is empty");
        return typed;
    }
    std::string source;
    SecureString text = ReadPasswordSource(invocation, source);
    std::optional<SecureString> bytes;
    if (invocation.Has("raw-password")) {
        bytes = std::move(text);
    } else if (!(bytes = Utf8ToWindows1252(text))) {
        const std::string remedy = "; --raw-password takes its bytes as they stand";
        if (!IsUtf8(text)) throw Exception("the password in " + source + " is not UTF-8 text" + remedy);
        throw Exception("the password in " + source + " holds a character outside Windows-1252" + remedy);
    }
    if (bytes->empty()) Warn("the password is empty");
    return std::move(*bytes);
}

}  // namespace norvane::cli
