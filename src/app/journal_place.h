// Where the journal of a file lives: beside the file, hidden, when its folder
// takes new files, else in the user's state folder; named by the file's
// identity either way, so that a file renamed meanwhile still finds its own.
#pragma once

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

// A journal left by a rewrite that did not end: the file it was made for, as
// named when the rewrite began, and where the journal is.
struct TPendingJournal {
    std::string fileName;
    std::string journal;
};
// The journals in `stateFolder` whose header can be read, in the order of
// their names; none when the folder is not there or cannot be read.
std::vector<TPendingJournal> PendingJournalsIn(const std::string& stateFolder);
// The pending journals of this user, in the program's state folder.
std::vector<TPendingJournal> FindPendingJournals();

}  // namespace norvane
