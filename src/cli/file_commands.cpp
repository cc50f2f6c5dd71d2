// encrypt and decrypt: the key chain once, then the file command on each file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "app/session.h"
#include "cli/cli.h"
#include "cli/secret_input.h"
#include "cli/terminal.h"
#include "core/windows1252.h"
#include "platform/file_stream.h"
#include "platform/secure_memory.h"

namespace norvane::cli {
namespace {

// At most this much of a batch's key stream is kept between its files.
constexpr std::int64_t kBatchKeepLimit = 16 << 20;

// The password's bytes: a file's raw bytes, or the typed text in Windows-1252.
std::optional<SecureString> Password(const Arguments& arguments, bool confirm) {
    if (arguments.Has("--password-file")) return ReadSecretFile(arguments.Get("--password-file"));
    std::string problem;
    std::optional<SecureString> typed = PromptPassword(confirm, problem);
    if (!typed) {
        if (!problem.empty()) Complain(problem);
        return std::nullopt;
    }
    std::optional<SecureString> bytes = Utf8ToWindows1252(*typed);
    if (!bytes) Complain("the password holds a character outside Windows-1252; it cannot be used");
    return bytes;
}

// The first file that is named twice, under any name, or none.
std::optional<std::string> NamedTwice(const std::vector<std::string>& files) {
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string& file : files) {
        const auto identity = IdentityOfFile(file);
        if (identity && !seen.insert({identity->device, identity->inode}).second) return file;
    }
    return std::nullopt;
}

}  // namespace

int RunFileCommand(const Arguments& arguments) {
    const bool encrypt = arguments.command == "encrypt";
    const std::vector<std::string>& files = arguments.operands;
    const bool quiet = arguments.Has("--quiet");
    if (files.empty()) throw UsageError("no FILE given");
    if (arguments.Has("--output") && arguments.Has("--atomic"))
        throw UsageError("--output and --atomic exclude each other");
    if (arguments.Has("--output") && files.size() != 1) throw UsageError("--output takes exactly one FILE");
    if (const auto twice = NamedTwice(files)) {
        Complain(*twice + " is named twice; transforming it twice would restore it. Nothing was done.");
        return kFailure;
    }

    CatchInterrupts();
    std::optional<SecureString> password = Password(arguments, encrypt);
    if (InterruptSignal() != 0) return 128 + InterruptSignal();
    if (!password) return kFailure;
    TSession session(*password);
    password.reset();

    const TProcessAction action = encrypt ? actEncipher : actDecipher;
    // Every file of a batch is XORed with the same key stream from offset 0:
    // its first bytes are generated once and kept for the files after the first.
    std::int64_t largest = 0;
    for (const std::string& file : files) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0) largest = std::max<std::int64_t>(largest, info.st_size);
    }
    if (files.size() > 1) session.KeepKeyStream(std::min(largest, kBatchKeepLimit));
    int status = kSuccess;
    for (const std::string& file : files) {
        if (InterruptSignal() != 0) return 128 + InterruptSignal();
        TFileCommandResult result;
        try {
            ProgressLine progress(file, !quiet);
            if (arguments.Has("--output"))
                result = session.TransformReplacing(file, arguments.Get("--output"), TReplaceTarget::OtherFile,
                                                    action, &progress);
            else if (arguments.Has("--atomic"))
                result = session.TransformReplacing(file, file, TReplaceTarget::Source, action, &progress);
            else
                result = session.TransformInPlace(file, action, &progress);
        } catch (const Exception& e) {
            Complain(e.MessageWithReason());
            status = kFailure;
            continue;
        }
        if (result == TFileCommandResult::Cancelled) return 128 + InterruptSignal();
        if (!quiet) std::printf("%s - %s\n", encrypt ? "Encrypted" : "Decrypted", file.c_str());
    }
    return status;
}

}  // namespace norvane::cli
