// A file command's pass over the file, chunk by chunk, and the restore of a
// pass stopped part-way: the inverse transformation over the bytes rewritten.
#include "app/file_command.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/file_stream.h"
#include "platform/secure_memory.h"

namespace norvane {
namespace {

// What a pass does to each chunk, in the order the chunks come from offset 0.
using TChunkTransform = std::function<void(unsigned char* data, std::int64_t count)>;

[[noreturn]] void SizeChanged(const std::string& name) {
    throw EReadError("Cannot read file " + name + ": its size changed while it was rewritten");
}

// Runs the transformation over [0, end) of the source, in chunks, and writes
// each chunk to the destination at the same offset (the destination may be the
// source). `written` follows the bytes actually written. A source that ends
// early, or a file rewritten in place that shrinks under it, is a failure:
// nothing is written beyond the file's end.
void RunOver(TStream& source, TStream& destination, const std::string& name, const TChunkTransform& transform,
             std::int64_t end, SecureBytes& buffer, std::int64_t& written, TFileCommandObserver* observer,
             bool& cancelled, bool wholeSource = true) {
    const bool inPlace = &source == &destination;
    while (written < end) {
        const std::int64_t want = std::min(end - written, kFileCommandChunk);
        source.SetPosition(written);
        const std::int64_t n = source.Read(buffer.data(), want);
        if (n <= 0) SizeChanged(name);
        transform(buffer.data(), n);
        if (inPlace && destination.Size() < written + n) SizeChanged(name);
        destination.SetPosition(written);
        std::int64_t done = 0;
        try {
            done = destination.Write(buffer.data(), n);
        } catch (...) {
            written = destination.Position();  // a failed write may have written part of the chunk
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
    if (wholeSource && source.Size() != end) SizeChanged(name);
}

// The message as a sentence: a full stop at its end, unless it has one.
std::string Sentence(std::string message) {
    if (message.empty() || message.back() != '.') message += '.';
    return message;
}

// Begins a run of every cipher (a cipher without a key refuses here, before
// any byte is read) and ends every begun run on every path.
class TCipherRuns {
public:
    TCipherRuns(std::span<TCipherManager* const> managers, TProcessAction action) : FAction(action) {
        for (TCipherManager* manager : managers)
            FCiphers.push_back(&manager->CipherObject());
        for (; FBegun < FCiphers.size(); ++FBegun)
            FCiphers[FBegun]->BeginProcess(action);
    }
    ~TCipherRuns() {
        for (std::size_t i = 0; i < FBegun; ++i)
            FCiphers[i]->EndProcess(FAction);
    }
    TCipherRuns(const TCipherRuns&) = delete;
    TCipherRuns& operator=(const TCipherRuns&) = delete;

    std::span<TCipher* const> Ciphers() const { return FCiphers; }
    // Every stream starts again from its initial vector, for `action`.
    void Restart(TProcessAction action) {
        for (TCipher* cipher : FCiphers) {
            cipher->EndProcess(FAction);
            cipher->BeginProcess(action);
        }
        FAction = action;
    }

private:
    std::vector<TCipher*> FCiphers;
    std::size_t FBegun = 0;
    TProcessAction FAction;
};

// What is true of a file whose restore stopped after `restored` of the
// `written` bytes: the file may have been cut meanwhile, even below them.
std::string StillTransformed(TStream& file, std::int64_t restored, std::int64_t written) {
    std::int64_t end = written;
    try {
        end = std::min(written, file.Size());
    } catch (const std::exception&) {
        return "Bytes " + std::to_string(restored) + " to " + std::to_string(written) + " may still be transformed.";
    }
    if (restored >= end)
        return "It was cut to " + std::to_string(end) + " bytes meanwhile; every byte it still holds is restored.";
    return "Bytes " + std::to_string(restored) + " to " + std::to_string(end) + " are still transformed.";
}

std::string ExceptionMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.MessageWithReason();
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Passes the restore's progress on as such; a restore is never cancelled.
class TRestoreReport : public TFileCommandObserver {
public:
    explicit TRestoreReport(TFileCommandObserver& observer) : FObserver(observer) {}
    bool Progress(std::int64_t done, std::int64_t total) override {
        FObserver.RestoreProgress(done, total);
        return true;
    }

private:
    TFileCommandObserver& FObserver;
};

// The transformation of the chunks: the ciphers one after the other, or, when
// every stream is a key stream, the combined stream in one pass.
class TChunks {
public:
    TChunks(TCipherRuns& runs, TFileKeyStream* shared, std::span<TCipherManager* const> managers)
        : FRuns(runs), FStream(shared) {
        if (!FStream) {
            FOwnStream = TFileKeyStream::ForManagers(managers);
            FStream = FOwnStream.get();
        }
    }
    // The transformation from offset 0 for `action`; `inverse` undoes the
    // forward one: the inverse action through the ciphers in reverse order.
    TChunkTransform From0(TProcessAction action, std::int64_t length, bool inverse = false) {
        if (FStream) {
            FStream->Restart(length);
            return [this](unsigned char* data, std::int64_t count) { FStream->XorInto(data, count); };
        }
        FRuns.Restart(action);
        if (inverse)
            return [this, action](unsigned char* data, std::int64_t count) {
                for (auto cipher = FRuns.Ciphers().rbegin(); cipher != FRuns.Ciphers().rend(); ++cipher)
                    (*cipher)->ProcessChunk(data, count, action);
            };
        return [this, action](unsigned char* data, std::int64_t count) {
            for (TCipher* cipher : FRuns.Ciphers())
                cipher->ProcessChunk(data, count, action);
        };
    }

private:
    TCipherRuns& FRuns;
    std::unique_ptr<TFileKeyStream> FOwnStream;
    TFileKeyStream* FStream;
};

}  // namespace

TFileCommandResult TransformFileInPlace(const std::string& name, std::span<TCipherManager* const> managers,
                                        TProcessAction action, TFileCommandObserver* observer,
                                        TFileKeyStream* keyStream) {
    TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
    const TFileIdentity opened = file.Identity();
    return TransformStreamInPlace(file, name, managers, action, observer, keyStream, [&] {
        if (IdentityOfFile(name) != opened)
            throw EWriteError("Cannot write file " + name +
                              ": another file was put in its place while it was rewritten; that file was not touched");
    });
}

TFileCommandResult TransformStreamInPlace(TStream& file, const std::string& name,
                                          std::span<TCipherManager* const> managers, TProcessAction action,
                                          TFileCommandObserver* observer, TFileKeyStream* keyStream,
                                          const std::function<void()>& confirm) {
    TCipherRuns runs(managers, action);
    TChunks chunks(runs, keyStream, managers);
    SecureBytes buffer(static_cast<std::size_t>(kFileCommandChunk));
    const std::int64_t size = file.Size();
    std::int64_t written = 0;
    bool cancelled = false;
    std::exception_ptr failure;
    try {
        RunOver(file, file, name, chunks.From0(action, size), size, buffer, written, observer, cancelled);
        if (!cancelled) {
            file.Flush();
            if (confirm) confirm();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && !cancelled) return TFileCommandResult::Completed;

    // Restore: the streams start again and undo [0, written), as far as the
    // file still reaches (another process may have cut it meanwhile).
    const TProcessAction undo = action == actDecipher ? actEncipher : actDecipher;
    std::int64_t restored = 0;
    bool ignored = false;
    std::optional<TRestoreReport> report;
    if (observer) report.emplace(*observer);
    try {
        written = std::min(written, file.Size());
        if (observer) observer->RestoreProgress(0, written);
        RunOver(file, file, name, chunks.From0(undo, written, true), written, buffer, restored,
                report ? &*report : nullptr, ignored, false);
        file.Flush();
    } catch (...) {
        const std::string cause = failure ? Sentence(ExceptionMessage(failure)) + " " : std::string();
        throw EFileCommandError(
            cause + "The file could not be restored: " + Sentence(ExceptionMessage(std::current_exception())) + " " +
            StillTransformed(file, restored, written));
    }
    if (failure) throw EFileCommandError(Sentence(ExceptionMessage(failure)) + " The file was left unchanged.");
    return TFileCommandResult::Cancelled;
}

TFileCommandResult TransformStream(TStream& source, TStream& destination, const std::string& name,
                                   std::span<TCipherManager* const> managers, TProcessAction action,
                                   TFileCommandObserver* observer, TFileKeyStream* keyStream) {
    TCipherRuns runs(managers, action);
    TChunks chunks(runs, keyStream, managers);
    SecureBytes buffer(static_cast<std::size_t>(kFileCommandChunk));
    std::int64_t written = 0;
    bool cancelled = false;
    const std::int64_t size = source.Size();
    RunOver(source, destination, name, chunks.From0(action, size), size, buffer, written, observer, cancelled);
    return cancelled ? TFileCommandResult::Cancelled : TFileCommandResult::Completed;
}

}  // namespace norvane
