// The journal's places: names from the identity, then the system's folders.
#include "app/journal_place.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "app/journal_format.h"
#include "norvane/platform/exceptions.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/file_system.h"
#include "norvane/platform/folder.h"
#include "platform/journal_files.h"
#include "platform/settings_folder.h"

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

std::string AbsoluteFileName(const std::string& name) {
    std::error_code failed;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(std::u8string(name.begin(), name.end())), failed);
    if (failed) return name;
    const std::u8string text = absolute.lexically_normal().u8string();
    return std::string(text.begin(), text.end());
}

std::string JournalPointerLeaf(const TFileIdentity& identity) {
    return IdentityText(identity) + ".beside";
}

bool LeaveJournalPointer(const TFileIdentity& identity, const std::string& journal) {
    const std::string folder = JournalStateFolder();
    if (folder.empty() || !MakeFolders(folder)) return false;
    const std::string name = JoinedName(folder, JournalPointerLeaf(identity));
    try {
        // One left by a run that ended before it was removed names the same
        // place. The pointer only lists the journal for the desktop
        // program's offer, and its bytes are never flushed: neither is its
        // name. A power cut may take it; the journal beside the file, which
        // every command finds there, does not depend on it.
        if (ExaminePath(name, false).kind != TFolderEntry::TKind::Missing) RemoveFileUnflushed(name);
        TFileStream pointer(CreatePrivateFile(name, false, false), name);
        const std::string text = journal + "\n";
        return pointer.Write(text.data(), static_cast<std::int64_t>(text.size())) ==
               static_cast<std::int64_t>(text.size());
    } catch (const Exception&) {
        return false;
    }
}

void RemoveJournalPointer(const TFileIdentity& identity) {
    const std::string folder = JournalStateFolder();
    if (folder.empty()) return;
    const std::string name = JoinedName(folder, JournalPointerLeaf(identity));
    // A pointer that a power cut brings back names a journal that is not
    // there, which a listing skips: its removal need not last.
    if (ExaminePath(name, false).kind != TFolderEntry::TKind::Missing) RemoveFileUnflushed(name);
}

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::optional<std::string> PointedJournal(const std::string& pointer) {
    try {
        TFileStream file(pointer, TFileOpenMode::ReadShared);
        std::string text(4096, '\0');
        const std::int64_t n = file.Read(text.data(), static_cast<std::int64_t>(text.size()));
        if (n <= 0) return std::nullopt;
        text.resize(static_cast<std::size_t>(n));
        if (!EndsWith(text, "\n")) return std::nullopt;  // torn as it was written
        text.pop_back();
        return text;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

}  // namespace

namespace {

// The folders listed once for the rest of the process, when it asked for it.
struct TKeptListings {
    std::mutex mutex;
    bool kept = false;
    std::map<std::string, std::vector<std::string>> leaves;
};
TKeptListings& KeptListings() {
    static TKeptListings kept;
    return kept;
}

// The names of the journals beside the files in `folder`, in order.
std::vector<std::string> ListJournalLeaves(const std::string& folder) {
    TFolderListing listing;
    try {
        listing = TFolder(folder).List();
    } catch (const Exception&) {
        return {};
    }
    std::erase_if(listing.names, [](const std::string& entry) { return entry.rfind(".norvane-journal-", 0) != 0; });
    std::sort(listing.names.begin(), listing.names.end());
    return listing.names;
}

std::vector<std::string> JournalLeavesIn(const std::string& folder) {
    TKeptListings& kept = KeptListings();
    std::lock_guard lock(kept.mutex);
    if (!kept.kept) return ListJournalLeaves(folder);
    const auto there = kept.leaves.find(folder);
    if (there != kept.leaves.end()) return there->second;
    return kept.leaves.emplace(folder, ListJournalLeaves(folder)).first->second;
}

}  // namespace

void KeepJournalListings() {
    TKeptListings& kept = KeptListings();
    std::lock_guard lock(kept.mutex);
    kept.kept = true;
}

std::vector<std::string> JournalsMovedWith(const std::string& fileName, std::int64_t fileSize) {
    // Either system's separators: the name is as the other system had it.
    auto leafOf = [](const std::string& name) {
        const auto separator = name.find_last_of("\\/");
        return separator == std::string::npos ? name : name.substr(separator + 1);
    };
    // Windows takes a name in any case, so the one its journal holds may be
    // typed in another case than the file's own.
    auto sameLeaf = [](const std::string& a, const std::string& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    };
    const std::string folder = FolderOf(fileName), leaf = leafOf(AbsoluteFileName(fileName));
    std::vector<std::string> found;
    for (const std::string& entry : JournalLeavesIn(folder)) {
        const std::string name = folder + entry;
        try {
            TFileStream journal(name, TFileOpenMode::ReadShared);
            const TJournalContents contents = ReadJournal(journal);
            using TStatus = TJournalContents::TStatus;
            if (contents.status != TStatus::Valid && contents.status != TStatus::NoState) continue;
            if (contents.header.fileSize != fileSize || !sameLeaf(leafOf(contents.header.fileName), leaf)) continue;
        } catch (const Exception&) {
            continue;
        }
        found.push_back(name);
    }
    return found;
}

std::optional<TJournalOfFile> FindJournalOfFile(const std::string& fileName, const TFileIdentity& identity,
                                                std::int64_t fileSize) {
    if (std::optional<std::string> journal = FindJournal(fileName, identity)) return TJournalOfFile{*journal, false, {}};
    std::vector<std::string> moved = JournalsMovedWith(fileName, fileSize);
    if (moved.empty()) return std::nullopt;
    if (moved.size() == 1) return TJournalOfFile{moved.front(), true, {}};
    return TJournalOfFile{"", true, std::move(moved)};  // neither is taken on a guess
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
    for (const std::string& leaf : leaves) {
        std::optional<std::string> place;
        if (leaf.size() > 8 && EndsWith(leaf, ".journal"))
            place = JoinedName(stateFolder, leaf);
        else if (EndsWith(leaf, ".beside"))
            place = PointedJournal(JoinedName(stateFolder, leaf));  // a pointer left behind names nothing
        if (!place || ExaminePath(*place, false).kind != TFolderEntry::TKind::RegularFile) continue;
        try {
            TFileStream journal(*place, TFileOpenMode::ReadShared);
            const TJournalContents contents = ReadJournal(journal);
            // A journal torn before its header was whole names no file: no byte of one was touched.
            if (contents.header.fileName.empty()) continue;
            pending.push_back({contents.header.fileName, *place});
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
