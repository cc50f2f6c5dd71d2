// The protection base of every hash and cipher: the chain of protections, the
// three run steps, and the runs over buffers, streams, files and texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "norvane/platform/exceptions.h"
#include "norvane/platform/interfaced_object.h"
#include "norvane/platform/stream.h"

namespace norvane {

// What a processing run does. One byte; the runs compare it as a whole.
enum TProcessAction : std::uint8_t {
    actEncipher = 0,
    actDecipher = 1,
    actScramble = 2,
    actCalculate = 3,
    actWipe = 4,
};

class EProtection : public Exception {
public:
    using Exception::Exception;
};

// Size of the work buffer of stream and file runs.
inline constexpr std::int64_t kProcessChunkSize = 4096;

class TProtection : public TInterfacedObject {
public:
    explicit TProtection(TProtection* chained = nullptr);
    ~TProtection() override;
    const char* ClassName() const override { return "TProtection"; }

    // The chained protection; a stored reference to a dead object reads as null
    // (and is forgotten).
    TProtection* ChainedProtection();
    // Raises EProtection when the chain starting at `value` leads back here.
    void SetChainedProtection(TProtection* value);

    std::uint8_t EnabledActions() const { return FEnabledActions; }
    bool IsEnabled(TProcessAction action) const { return action < 8 && (FEnabledActions >> action) & 1; }

    // The run steps; the base versions pass the call on to the chained protection.
    virtual void BeginProcess(TProcessAction action);
    virtual void EndProcess(TProcessAction action);
    virtual void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action);

    // Runs over one buffer in one chunk; reports no progress; gives the length.
    std::int64_t ProcessBuffer(void* buffer, std::int64_t size, TProcessAction action);
    // Runs over `size` bytes of the source (negative: all of it, from 0), in
    // chunks, writing each back to the destination (null: the source itself).
    void ProcessStream(TStream* source, TStream* destination, std::int64_t size, TProcessAction action);
    // Runs over a file, in place or into a separate destination file.
    void ProcessFile(const std::string& sourceName, const std::string& destinationName, TProcessAction action);
    // actDecipher: formatted text to raw bytes; otherwise raw bytes to formatted text.
    SecureString ProcessText(std::string_view text, TProcessAction action, std::int32_t format);

private:
    // A counted reference kept in a weak one. The count (taken in
    // SetChainedProtection, given back when the link changes or this object
    // dies) keeps a chained object alive that nobody else holds. The weak
    // form is for an object that its owner destroys whatever its count (one on
    // the stack, or deleted outright): the link then reads as null instead of
    // leading to freed memory, and no count is given back to it.
    TWeakRef<TProtection> FChainedProtection;
    std::uint8_t FEnabledActions = 0;
};

}  // namespace norvane
