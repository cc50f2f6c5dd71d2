// One pass over the file; restoring re-applies the transformation to the
// bytes already rewritten (the key streams are XORed, so twice is nothing).
#include "app/file_command.h"

#include <algorithm>
#include <vector>

#include "platform/file_stream.h"
#include "platform/secure_memory.h"

namespace norvane {
namespace {

// Runs the ciphers over [0, end) of the file, in chunks, each chunk through
// every cipher in order. `written` follows the bytes actually written back.
void RunOver(TStream& file, const std::string& name, std::span<TCipher* const> ciphers, TProcessAction action,
             std::int64_t end, SecureBytes& buffer, std::int64_t& written, TFileCommandObserver* observer,
             bool& cancelled) {
    while (written < end) {
        const std::int64_t want = std::min(end - written, kFileCommandChunk);
        file.SetPosition(written);
        const std::int64_t n = file.Read(buffer.data(), want);
        if (n <= 0) break;  // the end of the data
        for (TCipher* cipher : ciphers)
            cipher->ProcessChunk(buffer.data(), n, action);
        file.SetPosition(written);
        std::int64_t done = 0;
        try {
            done = file.Write(buffer.data(), n);
        } catch (...) {
            written = file.Position();  // a failed write may have rewritten part of the chunk
            throw;
        }
        if (done != n) {
            written += std::max<std::int64_t>(0, done);
            throw EWriteError("Cannot write file " + name + ": not every byte was written");
        }
        written += n;
        if (observer && !observer->Progress(written, end)) {
            cancelled = true;
            return;
        }
    }
}

// The message as a sentence: a full stop at its end, unless it has one.
std::string Sentence(std::string message) {
    if (message.empty() || message.back() != '.') message += '.';
    return message;
}

std::string ExceptionMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

TFileCommandResult TransformFileInPlace(const std::string& name, std::span<TCipherManager* const> managers,
                                        TProcessAction action, TFileCommandObserver* observer) {
    TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
    return TransformStreamInPlace(file, name, managers, action, observer);
}

TFileCommandResult TransformStreamInPlace(TStream& file, const std::string& name,
                                          std::span<TCipherManager* const> managers, TProcessAction action,
                                          TFileCommandObserver* observer) {
    std::vector<TCipher*> ciphers;
    for (TCipherManager* manager : managers)
        ciphers.push_back(&manager->CipherObject());

    // Every cipher begins its run (a cipher without a key refuses here, before
    // any byte is read) and ends it on every path.
    std::size_t begun = 0;
    struct EndRuns {
        std::vector<TCipher*>& ciphers;
        std::size_t& begun;
        TProcessAction action;
        ~EndRuns() {
            for (std::size_t i = 0; i < begun; ++i)
                ciphers[i]->EndProcess(action);
        }
    } endRuns{ciphers, begun, action};
    for (; begun < ciphers.size(); ++begun)
        ciphers[begun]->BeginProcess(action);

    SecureBytes buffer(static_cast<std::size_t>(kFileCommandChunk));
    const std::int64_t size = file.Size();
    std::int64_t written = 0;
    bool cancelled = false;
    std::exception_ptr failure;
    try {
        RunOver(file, name, ciphers, action, size, buffer, written, observer, cancelled);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && !cancelled) return TFileCommandResult::Completed;

    // Restore: the ciphers start their streams again and undo [0, written).
    const TProcessAction undo = action == actDecipher ? actEncipher : actDecipher;
    std::int64_t restored = 0;
    bool ignored = false;
    try {
        for (TCipher* cipher : ciphers) {
            cipher->EndProcess(action);
            cipher->BeginProcess(undo);
        }
        RunOver(file, name, ciphers, undo, written, buffer, restored, nullptr, ignored);
        for (TCipher* cipher : ciphers) {
            cipher->EndProcess(undo);
            cipher->BeginProcess(action);
        }
    } catch (...) {
        const std::string cause = failure ? Sentence(ExceptionMessage(failure)) + " " : std::string();
        throw EFileCommandError(
            cause + "The file could not be restored: " + Sentence(ExceptionMessage(std::current_exception())) +
            " Bytes " + std::to_string(restored) + " to " + std::to_string(written) + " are still transformed.");
    }
    if (failure) throw EFileCommandError(Sentence(ExceptionMessage(failure)) + " The file was left unchanged.");
    return TFileCommandResult::Cancelled;
}

}  // namespace norvane
