// The file commands' ends beyond files rewritten or replaced by the engine:
// standard output as a destination, and standard input, of unknown length, as
// a source for standard output or a new file renamed into place.
#pragma once

#include <memory>
#include <string>

#include "norvane/app/session.h"
#include "norvane/platform/file_stream.h"

namespace norvane::cli {

// Writes to a descriptor in order (standard output: a pipe, a terminal);
// a seek may only name the current position.
class TDescriptorOutput : public TStream {
public:
    TDescriptorOutput(int descriptor, std::string name) : FDescriptor(descriptor), FName(std::move(name)) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    std::int64_t Size() override { return FPosition; }

private:
    int FDescriptor;
    std::string FName;
    std::int64_t FPosition = 0;
};

// Transforms standard input, read to its end, into the destination with the
// session's key stream; the observer sees a total of -1.
TFileCommandResult TransformStandardInput(TSession& session, TStream& destination, TFileCommandObserver* observer);

// Transforms standard input into `destination` as the engine replaces files
// (TReplacement). Without `replace` an existing file is never replaced.
TFileCommandResult TransformStandardInputTo(TSession& session, const std::string& destination, bool replace,
                                            TFileCommandObserver* observer);

}  // namespace norvane::cli
