// The password from a file, a descriptor or the prompt, converted to the
// code page in which the key chain always digested it.
#include "cli/password.h"

#include "cli/cli.h"
#include "cli/secret_input.h"
#include "cli/system.h"
#include "cli/terminal.h"
#include "norvane/core/password_text.h"
#include "norvane/core/quoted_name.h"
#include "norvane/core/windows1252.h"
#include "norvane/platform/exceptions.h"

namespace norvane::cli {
namespace {

// The bytes of the password's source, line end included; `source` names it.
SecureString ReadPasswordSource(const TPasswordOptions& options, TLineEnd lineEnd, std::string& source) {
    if (options.passwordEnv) {
        source = "the environment variable " + QuotedName(*options.passwordEnv);
        std::optional<SecureString> value = TakeEnvironmentVariable(*options.passwordEnv);
        if (!value) throw Exception(source + " is not set; nothing was done");
        if (value->size() > kMaxSecretBytes) throw SecretTooLong(source, "password", kMaxSecretBytes);
        // One trailing line end is no part of it, as in a password file.
        if (lineEnd == TLineEnd::Dropped) {
            if (!value->empty() && value->back() == '\n') value->pop_back();
            if (!value->empty() && value->back() == '\r') value->pop_back();
        }
        return std::move(*value);
    }
    if (options.askpass) {
        source = "the password program " + QuotedName(*options.askpass);
        TSecretProgram program(*options.askpass, "Password for norvane-cli: ");
        SecureString written = ReadSecretSource(program.Output(), source, "password", TLineEnd::KeptForDecoding);
        if (const int status = program.Wait(); status != 0)
            throw Exception(source + " failed (exit status " + std::to_string(status) + "); nothing was done");
        // Its first line, with the line end that a password file's reading drops.
        if (const std::size_t end = std::string_view(written.data(), written.size()).find('\n');
            end != std::string_view::npos)
            written.resize(end + 1);
        if (lineEnd == TLineEnd::Dropped) {
            if (!written.empty() && written.back() == '\n') written.pop_back();
            if (!written.empty() && written.back() == '\r') written.pop_back();
        }
        return written;
    }
    if (options.passwordFd) {
        source = SecretSourceName(*options.passwordFd);
        return ReadSecretDescriptor(*options.passwordFd, "password", kMaxSecretBytes, lineEnd);
    }
    const std::string& name = *options.passwordFile;
    source = SecretSourceName(name);
    return ReadSecretFile(name, "password", kMaxSecretBytes, lineEnd);
}

}  // namespace

std::string PasswordTextRefusal(TPasswordTextFault fault, const std::string& text, const std::string& source) {
    // Named wherever the bytes may be no text at all, or a Windows-1252 text.
    const std::string raw = "; --raw-password takes its bytes as they stand";
    switch (fault) {
        case TPasswordTextFault::NotUtf8:
            return text + " is not UTF-8 text" + raw;
        case TPasswordTextFault::NotText:
            return text + " is not text: neither UTF-8 nor UTF-16 with a byte-order mark" + raw;
        case TPasswordTextFault::ZeroByte:
            return text +
                   " holds a zero byte: it looks like UTF-16 without a byte-order mark; save it as UTF-8, "
                   "or as UTF-16 with a byte-order mark" +
                   raw;
        case TPasswordTextFault::NotUtf16:
            return text + " begins with UTF-16's byte-order mark but is not UTF-16 text";
        case TPasswordTextFault::OutsideCodePage:
        case TPasswordTextFault::None:
            break;
    }
    return OutsideWindows1252Refusal(source);
}

bool PasswordFromStandardInput(const TPasswordOptions& options) {
    return options.passwordFile == "-" || options.passwordFd == kStandardInput;
}

SecureString ObtainPassword(const TPasswordOptions& options, bool confirm) {
    if (!options.passwordFile && !options.passwordFd && !options.passwordEnv && !options.askpass) {
        SecureString typed = PromptPassword(confirm);  // converted as it was typed
        if (typed.empty()) Warn("the password is empty");
        return typed;
    }
    std::string source;
    SecureString bytes;
    if (options.rawPassword) {
        bytes = ReadPasswordSource(options, TLineEnd::Dropped, source);
    } else {
        TPasswordText text = DecodePasswordText(ReadPasswordSource(options, TLineEnd::KeptForDecoding, source));
        if (text.fault != TPasswordTextFault::None)
            throw Exception(PasswordTextRefusal(text.fault, "the password in " + source, source));
        if (text.bytes.size() > kMaxSecretBytes) throw SecretTooLong(source, "password", kMaxSecretBytes);
        bytes = std::move(text.bytes);
    }
    // An empty source is far more often a pipe or a variable that failed than a chosen password.
    if (bytes.empty() && !options.emptyPassword)
        throw Exception("the password in " + source +
                        " is empty; nothing was done (--empty-password takes an empty password)");
    return bytes;
}

std::optional<TSession> SessionUnlessInterrupted(const TPasswordOptions& options, bool confirm) {
    try {
        return std::optional<TSession>(std::in_place, ObtainPassword(options, confirm));
    } catch (const Exception&) {
        if (InterruptSignal() != 0) return std::nullopt;
        throw;
    }
}

}  // namespace norvane::cli
