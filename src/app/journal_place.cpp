// The journal's places: names from the identity, then the system's folders.
#include "norvane/app/journal_place.h"

#include <cstdio>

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

}  // namespace norvane
