// An observer of a file command that cancels it after a number of chunks.
#pragma once

#include <cstdint>

#include "norvane/app/file_command.h"

namespace norvane::test {

class CancelAfter : public TFileCommandObserver {
public:
    explicit CancelAfter(int chunks) : FChunks(chunks) {}
    bool Progress(std::int64_t, std::int64_t) override { return --FChunks > 0; }

private:
    int FChunks;
};

}  // namespace norvane::test
