// A file left half done as a rewrite stopped by force leaves it: the
// library's journaled rewrite runs on the file and is stopped after a given
// number of the file's bytes were written, as a kill there would stop it (the
// rest never written, the journal left as it was).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/journal_store.h"
#include "app/journaled_rewrite.h"
#include "norvane/app/session.h"
#include "norvane/platform/file_stream.h"
#include "support/test_support.h"

namespace norvane::test {

// Thrown where the process would have been killed.
struct THalfDoneStop {};

// The file as the stopped rewrite writes it: the first `limit` bytes written
// land (a write across the limit lands in part), then nothing more.
class THalfDoneStream : public TStream {
public:
    THalfDoneStream(TStream& file, std::int64_t limit) : FFile(file), FLeft(limit) {}
    std::int64_t Read(void* buffer, std::int64_t count) override { return FFile.Read(buffer, count); }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        const std::int64_t taken = std::min(count, FLeft);
        if (taken > 0) FFile.Write(buffer, taken);
        FLeft -= taken;
        if (taken < count) throw THalfDoneStop{};
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return FFile.Seek(offset, origin); }
    void SetSize(std::int64_t size) override { FFile.SetSize(size); }
    std::int64_t Size() override { return FFile.Size(); }
    void Flush() override { FFile.Flush(); }

private:
    TStream& FFile;
    std::int64_t FLeft;
};

// Writes `content` to `name`, then runs the journaled rewrite over it under
// `password` with regions of `region` bytes and its journal at the place that
// `journalAt` gives for the file's identity, stopped after `limit` bytes of
// the file were written. False when the rewrite was not stopped (the limit
// lay beyond its writes).
template <typename TPlace>
bool MakeHalfDone(const std::string& name, const std::string& content, TJournalAction action,
                  const std::string& password, std::int64_t limit, std::int64_t region, TPlace journalAt) {
    WriteFile(name, content);
    TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
    TFileJournalStore store(journalAt(file.Identity()));
    TSession session(password);
    THalfDoneStream stopped(file, limit);
    try {
        JournaledTransform(stopped, store, *session.KeyStream(), action, file.Identity(), name, region, 1);
    } catch (const THalfDoneStop&) {
        return true;
    }
    return false;
}

}  // namespace norvane::test
