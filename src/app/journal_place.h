// Where the journal of a file lives: beside the file, hidden, when its folder
// takes new files, else in the user's state folder; named by the file's
// identity either way, so that a file renamed meanwhile still finds its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/platform/file_stream.h"

namespace norvane {

// The two places a file's journal may be; `inStateFolder` is empty when the
// system names no state folder.
struct TJournalPlaces {
    std::string beside;
    std::string inStateFolder;
};

// The journal's name beside a file (hidden: it starts with a dot) and in a
// state folder, for a file of that identity.
std::string JournalLeafBeside(const TFileIdentity& identity);
std::string JournalLeafInStateFolder(const TFileIdentity& identity);

// The places for the file `fileName` of that identity, with `stateFolder` the
// program's own state folder ("" for none). Nothing is looked at.
TJournalPlaces JournalPlacesFor(const std::string& fileName, const TFileIdentity& identity,
                                const std::string& stateFolder);
// Where a new journal goes: beside the file when its folder takes new files,
// else the state folder; "" when neither can be had.
std::string NewJournalPlace(const TJournalPlaces& places, bool besideTakesFiles);

// The program's state folder on this system: NORVANE's folder in the user's
// state folder (see UserStateFolder); "" when the system names none.
std::string JournalStateFolder();
// The places as this system has them.
TJournalPlaces JournalPlacesOf(const std::string& fileName, const TFileIdentity& identity);
// Where a new journal for the file goes, the state folder made when it is
// needed; "" when neither place can be had.
std::string ChooseJournalPlace(const std::string& fileName, const TFileIdentity& identity);
// The journal there is for the file, beside it first, or none.
std::optional<std::string> FindJournal(const std::string& fileName, const TFileIdentity& identity);

// The journals beside the file that were made for it under another identity:
// those whose header names a file of the same leaf name (letters of either
// case alike, and either system's separators), with the file's length. The
// file was moved with its journal: copied with its folder, restored from a
// backup, carried to another file system or another system, all of which give
// it a new identity. In the order of their names.
std::vector<std::string> JournalsMovedWith(const std::string& fileName, std::int64_t fileSize);
// From now on, the journals beside files are listed once a folder for the
// rest of the process: for a program that runs one command over its files
// and ends (the tool), which would otherwise list a large folder again for
// each of its files. A journal put into a folder after that is not seen as
// moved with a file; the journals the process makes itself are found by
// their identities.
void KeepJournalListings();

// The journal of a stopped rewrite of the file `fileName` (that identity and
// length): by its identity (FindJournal), else one moved with it. `moved`
// says which; `others` lists the journals moved with it when there is more
// than one (then `journal` is empty: none is taken on a guess).
struct TJournalOfFile {
    std::string journal;
    bool moved = false;
    std::vector<std::string> others;
};
std::optional<TJournalOfFile> FindJournalOfFile(const std::string& fileName, const TFileIdentity& identity,
                                                std::int64_t fileSize);

// The name as the system would reach it from any folder: the current folder
// put in front of a relative name.
std::string AbsoluteFileName(const std::string& name);

// A journal beside its file is also named by a pointer in the state folder
// (DDDDDDDDDDDDDDDD-IIIIIIIIIIIIIIII.beside, holding the journal's absolute
// name), so that a program can list its user's pending journals wherever
// they are. The pointer serves the listing only: a file's own journal is
// found beside it without one.
std::string JournalPointerLeaf(const TFileIdentity& identity);
// Leaves the pointer to `journal` (an absolute name), for its owner alone;
// false when the state folder takes none.
bool LeaveJournalPointer(const TFileIdentity& identity, const std::string& journal);
// Removes the pointer, when there is one.
void RemoveJournalPointer(const TFileIdentity& identity);

// A journal left by a rewrite that did not end: the file it was made for, as
// named when the rewrite began, and where the journal is.
struct TPendingJournal {
    std::string fileName;
    std::string journal;
};
// The journals in `stateFolder` whose header can be read, and those beside
// their files that a pointer there names, in the order of their names there;
// none when the folder is not there or cannot be read.
std::vector<TPendingJournal> PendingJournalsIn(const std::string& stateFolder);
// The pending journals of this user: in the program's state folder, and
// beside their files.
std::vector<TPendingJournal> FindPendingJournals();

}  // namespace norvane
