// Decrypts a file that NORVANE encrypted through the NORVANE library's
// application session, as `norvane-cli decrypt --password-file PASSWORD-FILE
// --output OUTPUT FILE` does:  decrypt_file PASSWORD-FILE FILE OUTPUT
// PASSWORD-FILE - reads the password as one line of UTF-8 text from standard
// input instead, as it would be typed.
//
// A password is Windows-1252 bytes: the key chain digests the bytes it is
// given, and both programs give it the Windows-1252 bytes of what was typed
// or read from a file. UTF-8 text passed as it stands gives another key for
// any password beyond ASCII ("café" is 63 61 66 C3 A9 in UTF-8, 63 61 66 E9
// in Windows-1252), and nothing says so: the file simply decrypts to noise.
// Convert first, as the programs do: Utf8ToWindows1252 for a password held
// as UTF-8 text, DecodePasswordText for a password file's bytes.
#include <norvane/app/file_replace.h>
#include <norvane/app/session.h>
#include <norvane/app/startup.h>
#include <norvane/core/password_text.h>
#include <norvane/core/windows1252.h>
#include <norvane/platform/exceptions.h>
#include <norvane/platform/secure_memory.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The password's Windows-1252 bytes from a password file, read as
// norvane-cli reads one: UTF-8 (a byte-order mark allowed) or UTF-16 with a
// byte-order mark, less one trailing line end. None, said on standard error,
// for bytes that are no text or a character that Windows-1252 lacks.
std::optional<norvane::SecureString> PasswordFromFile(const char* fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "Cannot read the password file %s\n", fileName);
        return std::nullopt;
    }
    // Held in a text that is wiped when freed, as the password is.
    norvane::SecureString bytes;
    for (char c; file.get(c);)
        bytes.push_back(c);
    norvane::TPasswordText text = norvane::DecodePasswordText(bytes);
    switch (text.fault) {
    case norvane::TPasswordTextFault::None:
        return std::move(text.bytes);
    case norvane::TPasswordTextFault::OutsideCodePage:
        std::fprintf(stderr, "%s\n", norvane::OutsideWindows1252Refusal(std::string("file ") + fileName).c_str());
        return std::nullopt;
    case norvane::TPasswordTextFault::NotUtf8:
    case norvane::TPasswordTextFault::NotText:
    case norvane::TPasswordTextFault::ZeroByte:
    case norvane::TPasswordTextFault::NotUtf16:
        break;
    }
    std::fprintf(stderr, "The password file %s holds no UTF-8 or UTF-16 text\n", fileName);
    return std::nullopt;
}

// The same for a password typed as a line of UTF-8 text on standard input:
// its Windows-1252 bytes, or none for text that is not UTF-8 or holds a
// character that the code page lacks.
std::optional<norvane::SecureString> PasswordFromStandardInput() {
    norvane::SecureString typed;
    for (int c; (c = std::getchar()) != EOF && c != '\n';)
        typed.push_back(static_cast<char>(c));
    if (!typed.empty() && typed.back() == '\r') typed.pop_back();
    std::optional<norvane::SecureString> bytes = norvane::Utf8ToWindows1252(typed);
    if (!bytes) {
        if (norvane::IsUtf8(typed))
            std::fprintf(stderr, "%s\n", norvane::OutsideWindows1252Refusal().c_str());
        else
            std::fprintf(stderr, "The password typed is not UTF-8 text\n");
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PASSWORD-FILE FILE OUTPUT\n", argv[0]);
        return 2;
    }
    // What the programs do at start-up: the text formats, the algorithms and
    // the component classes that the session's components are made of.
    norvane::RegisterStartup();
    const std::optional<norvane::SecureString> password =
        std::string_view(argv[1]) == "-" ? PasswordFromStandardInput() : PasswordFromFile(argv[1]);
    if (!password) return 1;
    try {
        // The session runs the key chain once on the password's bytes; every
        // file command of the session then shares its keys.
        norvane::TSession session(*password);
        // The result goes to a new file: an OUTPUT that exists is refused, and
        // OUTPUT appears only once the whole result is on the disk. FILE is
        // only read. Without an observer the command is not cancelled.
        session.TransformReplacing(argv[2], argv[3], norvane::TReplaceTarget::NewFile, norvane::actDecipher);
    } catch (const norvane::Exception& e) {
        std::fprintf(stderr, "%s\n", e.MessageWithReason().c_str());
        return 1;
    }
    return 0;
}
