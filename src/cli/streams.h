// The file commands' ends beyond files rewritten or replaced by the engine:
// standard output as a destination, standard input as a source of unknown
// length, and a new file written from standard input and renamed into place.
#pragma once

#include <memory>
#include <string>

#include "app/session.h"
#include "platform/file_stream.h"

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

// A new file for `destination`, written beside it (".norvane-XXXXXX") and
// renamed over it once it is on the disk; removed on every other path. An
// existing destination keeps its permission bits; a symbolic link stays one.
class TNewFile {
public:
    explicit TNewFile(const std::string& destination);
    ~TNewFile();
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;
    TFileStream& Stream() { return *FStream; }
    // Syncs the file, renames it into place and syncs its folder.
    void Commit();

private:
    std::string FDestination, FTemporary;
    std::unique_ptr<TFileStream> FStream;
    bool FCommitted = false;
};

}  // namespace norvane::cli
