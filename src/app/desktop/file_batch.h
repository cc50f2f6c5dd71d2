// Many files under one command in one session: the files in the order they
// were given (and those that join while it runs), each one's outcome, the
// standing answer to the guard's question once "Yes to all" or "No to all"
// was given, the place of the file under way for the progress window, and
// the one summary at the end. It decides nothing about a file itself: the
// application runs each and tells it what came of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/user_interface.h"
#include "norvane/app/file_command.h"

namespace norvane {

class TFileBatch {
public:
    TFileBatch(TProcessAction action, const std::vector<std::string>& names);

    TProcessAction Action() const { return FAction; }
    // Files that join the queue; a name that is queued already and not yet run is not queued twice.
    void Add(const std::vector<std::string>& names);
    // The next file to run, in the order given; none once every file had its
    // turn or the batch was stopped.
    std::optional<std::string> Next();
    // Whether files added now still get their turn: not cancelled nor stopped.
    bool Open() const { return !FStopped; }
    // Which file Next gave (from 1), and how many there are by now.
    int Number() const { return static_cast<int>(FAt); }
    int Count() const { return static_cast<int>(FFiles.size()); }

    // The guard's question on the file under way: a standing answer, once
    // one of the "to all" answers was given, or none (ask).
    std::optional<bool> StandingAnswer() const { return FStanding; }
    // The answer given to it: true to run the command on the file.
    bool Answer(TEachChoice choice);

    // What came of the file under way.
    void Done();
    void Failed(const std::string& reason);
    void Skipped();  // left as it was on the guard's question
    // Cancelled while it ran (its bytes were put back): the files after it are not run.
    void Cancelled();
    // Ended before the file under way ran (the second password entry was
    // not given): neither it nor the files after it are run.
    void Stop();

    // The progress window's place of the file under way: its size as queued
    // and the size of the files before it.
    std::int64_t SizeBefore() const;
    std::int64_t Size() const;
    std::int64_t TotalSize() const;

    int DoneCount() const;
    // Whether the summary has anything to tell: some file had its turn.
    bool AnyOutcome() const;
    // The one box at the end: its text, and whether it tells of a failure.
    std::string Summary() const;
    bool SummaryIsError() const;

private:
    enum class TOutcome { Untouched, Done, Failed, Skipped, Cancelled };
    struct TFile {
        std::string name;
        std::int64_t size = 0;
        TOutcome outcome = TOutcome::Untouched;
        std::string reason;
    };
    void Set(TOutcome outcome, std::string reason = {});
    int Counted(TOutcome outcome) const;

    const TProcessAction FAction;
    std::vector<TFile> FFiles;
    std::size_t FAt = 0;  // files given by Next
    bool FStopped = false;
    std::optional<bool> FStanding;
};

// The overall percentage of a batch: the file under way `done` of `total`
// of its own report, `size` of its queued size, after `before` of `all`;
// the files' count where they are all empty.
int BatchPercent(int number, int count, std::int64_t before, std::int64_t size, std::int64_t all, std::int64_t done,
                 std::int64_t total);

}  // namespace norvane
