// Byte streams with 64-bit positions: the abstract stream and the memory stream.
#pragma once

#include <cstdint>

#include "norvane/platform/secure_memory.h"

namespace norvane {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to `count` bytes at the position and advances it. Returns the
    // number read; 0 only at the end of the data. A failure raises EReadError.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Writes `count` bytes at the position and advances it. Returns the number
    // written; a failure raises EWriteError.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Moves the position and returns the new one.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(std::int64_t size) = 0;
    virtual std::int64_t Size();
    // Makes what was written durable (on the disk for a file); raises
    // EWriteError when the storage refuses. Memory has nothing to do.
    virtual void Flush() {}
    // Starts writing the bytes at [offset, offset + count) to the disk without
    // waiting for them, so that a Flush later has less to wait for; a hint
    // that may do nothing.
    virtual void StartWriteback(std::int64_t /*offset*/, std::int64_t /*count*/) {}

    std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::Beginning); }
};

// A stream over a growable block of memory, wiped when freed.
class TMemoryStream : public TStream {
public:
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }

    const unsigned char* Memory() const { return FData.data(); }
    unsigned char* Memory() { return FData.data(); }

private:
    SecureBytes FData;
    std::int64_t FPosition = 0;
};

}  // namespace norvane
