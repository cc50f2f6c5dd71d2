// The chain of protections, the base run steps and the buffer, stream and
// text runs.
#include "norvane/core/protection.h"

#include <algorithm>

#include "norvane/core/progress.h"
#include "norvane/core/string_format.h"
#include "platform/cleanup.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {

// Links protections into a chain and runs data through it. ProcessText puts its text into a memory
// stream for ProcessStream, which, like ProcessBuffer, calls BeginProcess, then ProcessChunk, then
// EndProcess. These three are virtual and their base versions only hand the call down the chain,
// so an override has to do that itself if the chained protection is to take part.
TProtection::TProtection(TProtection* chained) {
    SetChainedProtection(chained);
    FEnabledActions = 31;  // the five actions
}

TProtection::~TProtection() {
    SetChainedProtection(nullptr);
}

TProtection* TProtection::ChainedProtection() {
    TProtection* live = FChainedProtection.Get();
    if (live == nullptr) FChainedProtection.Reset();
    return live;
}

void TProtection::SetChainedProtection(TProtection* value) {
    TProtection* current = FChainedProtection.Get();
    // Setting the same live object again must not count it twice. If the stored object is dead, an
    // equal address may belong to a new object, which needs a count of its own.
    if (value == FChainedProtection.Stored() && (value == nullptr || current != nullptr)) return;
    // Runs before anything changes, so the exception leaves the old link in place. With A linked
    // to B, linking B to A walks from A to B and stops there.
    for (TProtection* element = value; IsLiveInstance<TProtection>(element);
         element = element->FChainedProtection.Get()) {
        if (element == this) throw EProtection("Circular Protection detected, Protection Object is invalid.");
    }
    FChainedProtection = TWeakRef<TProtection>(value);
    // The new object is counted before the old one is released. With A to B to C, linking A
    // straight to C may destroy B, and B's own count on C goes with it.
    if (IsLiveInstance<TProtection>(value)) value->AddRef();
    if (current != nullptr) current->Release();
}

void TProtection::BeginProcess(TProcessAction action) {
    if (TProtection* chained = ChainedProtection()) chained->BeginProcess(action);
}

void TProtection::EndProcess(TProcessAction action) {
    if (TProtection* chained = ChainedProtection()) chained->EndProcess(action);
}

void TProtection::ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) {
    if (TProtection* chained = ChainedProtection()) chained->ProcessChunk(buffer, size, action);
}

std::int64_t TProtection::ProcessBuffer(void* buffer, std::int64_t size, TProcessAction action) {
    // Stands outside the guarded run: if it throws, EndProcess is not called.
    BeginProcess(action);
    RunWithCleanup([&] { ProcessChunk(buffer, size, action); }, [&] { EndProcess(action); });
    return size;
}

void TProtection::ProcessStream(TStream* source, TStream* destination, std::int64_t size, TProcessAction action) {
    if (source == nullptr) return;
    if (destination == nullptr) destination = source;
    // A size of 0 or more starts at the source's current position instead.
    if (size < 0) {
        size = source->Size();
        source->SetPosition(0);
    }
    BeginProcess(action);

    SecureBytes buffer;
    const auto run = [&] {
        ReportProgress(this, 0, size);
        buffer.assign(kProcessChunkSize, 0);
        std::int64_t destinationPosition = destination->Position();
        std::int64_t sourcePosition = source->Position();
        std::int64_t remaining = size;
        while (remaining > 0) {
            const std::int64_t want = std::min(remaining, kProcessChunkSize);
            // Source and destination may be one stream with a single position, so both places are
            // tracked here and set again before each read and write. actCalculate writes nothing,
            // so its reads simply follow on.
            if (action != actCalculate) source->SetPosition(sourcePosition);
            const std::int64_t n = source->Read(buffer.data(), want);
            if (n < 0 || n > want) throw EReadError("Stream read error");
            // Data shorter than the given size ends the run without an error.
            if (n == 0) break;  // the end of the data
            sourcePosition += n;
            ProcessChunk(buffer.data(), n, action);
            if (action != actCalculate) {
                destination->SetPosition(destinationPosition);
                if (destination->Write(buffer.data(), n) != n) throw EWriteError("Stream write error");
                destinationPosition += n;
            }
            remaining -= n;
            ReportProgress(this, size - remaining, size);
        }
    };
    RunWithCleanup(run, [&] {
        ReportProgress(this, 0, 0);
        // Swapping with an empty buffer gives the memory back at once, where clear() would keep it
        // allocated.
        SecureBytes().swap(buffer);
        EndProcess(action);
    });
}

SecureString TProtection::ProcessText(std::string_view text, TProcessAction action, std::int32_t format) {
    if (text.empty()) return {};
    TMemoryStream stream;
    // Only deciphering takes formatted text in; the other actions work on the raw characters and
    // format the result at the end.
    if (action == actDecipher) {
        const SecureString decoded = TextToBytes(text, format);
        stream.Write(decoded.data(), static_cast<std::int64_t>(decoded.size()));
    } else {
        stream.Write(text.data(), static_cast<std::int64_t>(text.size()));
    }
    stream.SetPosition(0);
    // Source and destination are the same stream, so the result overwrites the input in place.
    ProcessStream(&stream, &stream, stream.Size(), action);
    const char* bytes = reinterpret_cast<const char*>(stream.Memory());
    if (action == actDecipher) return SecureString(bytes, static_cast<std::size_t>(stream.Size()));
    return BytesToText(bytes, stream.Size(), format);
}

}  // namespace norvane
