// Where the journal writer and the recovery keep a journal: an abstract store
// (so that a recording layer can sit under it in tests) and the store of one
// journal file.
#pragma once

#include <memory>
#include <string>

#include "norvane/platform/file_stream.h"
#include "norvane/platform/stream.h"

namespace norvane {

class TJournalStore {
public:
    virtual ~TJournalStore() = default;
    // A new, empty journal whose name already lasts, for reading and writing;
    // raises EFCreateError, also when one is there.
    virtual TStream& Create() = 0;
    // The journal that is there, for reading and writing, or null.
    virtual TStream* Open() = 0;
    // Closes and removes the journal, the removal made durable; raises
    // EWriteError when that fails.
    virtual void Remove() = 0;
    // Where it is, for messages.
    virtual std::string Name() const = 0;
};

// The journal file at `name` (see journal_place.h for where).
class TFileJournalStore : public TJournalStore {
public:
    // `hidden`: marked hidden where the system marks files so.
    explicit TFileJournalStore(std::string name, bool hidden = true);
    TStream& Create() override;
    TStream* Open() override;
    void Remove() override;
    std::string Name() const override { return FName; }

private:
    std::string FName;
    bool FHidden;
    std::unique_ptr<TFileStream> FStream;
};

}  // namespace norvane
