// The journal's places: names from the identity, then the system's folders.
#include "norvane/app/journal_place.h"

#include <algorithm>
#include <cstdio>

#include "norvane/app/journal_format.h"
#include "norvane/platform/file_system.h"
#include "norvane/platform/folder.h"
#include "norvane/platform/journal_files.h"
#include "norvane/platform/settings_folder.h"

namespace norvane {
namespace {

std::string IdentityText(const TFileIdentity& identity) {
    char text[40];
    std::snprintf(text, sizeof text, "%016llx-%016llx", static_cast<unsigned long long>(identity.device),
                  static_cast<unsigned long long>(identity.inode));
    return text;
}

#ifdef _WIN32
constexpr const char* kStateFolderLeaf = "NORVANE";
#else
constexpr const char* kStateFolderLeaf = "norvane";
#endif

}  // namespace

std::string JournalLeafBeside(const TFileIdentity& identity) {
    return ".norvane-journal-" + IdentityText(identity);
}

std::string JournalLeafInStateFolder(const TFileIdentity& identity) {
    return IdentityText(identity) + ".journal";
}

TJournalPlaces JournalPlacesFor(const std::string& fileName, const TFileIdentity& identity,
                                const std::string& stateFolder) {
    TJournalPlaces places;
    places.beside = FolderOf(fileName) + JournalLeafBeside(identity);
    if (!stateFolder.empty()) places.inStateFolder = JoinedName(stateFolder, JournalLeafInStateFolder(identity));
    return places;
}

std::string NewJournalPlace(const TJournalPlaces& places, bool besideTakesFiles) {
    return besideTakesFiles ? places.beside : places.inStateFolder;
}

std::string JournalStateFolder() {
    const std::string user = UserStateFolder();
    return user.empty() ? std::string() : JoinedName(user, kStateFolderLeaf);
}

TJournalPlaces JournalPlacesOf(const std::string& fileName, const TFileIdentity& identity) {
    return JournalPlacesFor(fileName, identity, JournalStateFolder());
}

std::string ChooseJournalPlace(const std::string& fileName, const TFileIdentity& identity) {
    const TJournalPlaces places = JournalPlacesOf(fileName, identity);
    if (FolderTakesNewFiles(FolderOf(fileName))) return places.beside;
    if (places.inStateFolder.empty() || !MakeFolders(JournalStateFolder())) return "";
    return places.inStateFolder;
}

std::optional<std::string> FindJournal(const std::string& fileName, const TFileIdentity& identity) {
    const TJournalPlaces places = JournalPlacesOf(fileName, identity);
    for (const std::string* place : {&places.beside, &places.inStateFolder})
        if (!place->empty() && ExaminePath(*place, false).kind == TFolderEntry::TKind::RegularFile) return *place;
    return std::nullopt;
}

std::vector<TPendingJournal> PendingJournalsIn(const std::string& stateFolder) {
    std::vector<TPendingJournal> pending;
    if (stateFolder.empty()) return pending;
    std::vector<std::string> leaves;
    try {
        leaves = TFolder(stateFolder).List().names;
    } catch (const Exception&) {
        return pending;
    }
    std::sort(leaves.begin(), leaves.end());
    constexpr std::string_view kEnd = ".journal";
    for (const std::string& leaf : leaves) {
        if (leaf.size() <= kEnd.size() || !leaf.ends_with(kEnd)) continue;
        const std::string place = JoinedName(stateFolder, leaf);
        if (ExaminePath(place, false).kind != TFolderEntry::TKind::RegularFile) continue;
        try {
            TFileStream journal(place, TFileOpenMode::ReadShared);
            const TJournalContents contents = ReadJournal(journal);
            // A journal torn before its header was whole names no file: no byte of one was touched.
            if (contents.header.fileName.empty()) continue;
            pending.push_back({contents.header.fileName, place});
        } catch (const Exception&) {
            // One that cannot be read now is looked for again the next time.
        }
    }
    return pending;
}

std::vector<TPendingJournal> FindPendingJournals() {
    return PendingJournalsIn(JournalStateFolder());
}

}  // namespace norvane
