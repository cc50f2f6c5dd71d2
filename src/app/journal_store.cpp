// The journal file: made only its owner's, opened as the file commands open
// files, removed with its folder flushed.
#include "app/journal_store.h"

#include "norvane/core/quoted_name.h"
#include "norvane/platform/exceptions.h"
#include "norvane/platform/folder.h"
#include "platform/journal_files.h"

namespace norvane {

TFileJournalStore::TFileJournalStore(std::string name, bool hidden) : FName(std::move(name)), FHidden(hidden) {}

TStream& TFileJournalStore::Create() {
    FStream.reset();
    FStream = std::make_unique<TFileStream>(CreatePrivateFile(FName, FHidden), FName);
    return *FStream;
}

TStream* TFileJournalStore::Open() {
    if (FStream) return FStream.get();
    if (ExaminePath(FName, false).kind != TFolderEntry::TKind::RegularFile) return nullptr;
    FStream = std::make_unique<TFileStream>(FName, TFileOpenMode::ReadWriteExclusive);
    return FStream.get();
}

void TFileJournalStore::Remove() {
    FStream.reset();
    const std::string reason = RemoveFileDurably(FName);
    if (!reason.empty()) throw EWriteError("Cannot remove file " + QuotedName(FName), reason);
}

}  // namespace norvane
