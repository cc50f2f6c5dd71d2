// One file command's work on a worker thread while the event loop goes on:
// the cancel flag, the progress reports (one at a time on its way to the
// user-interface thread, the latest shown), the progress window after half a
// second with Cancel, the restore after Cancel until the file is back, and
// the result or the failure handed back. The window is gone before the result
// is given, so nothing shown afterwards lies under it. While the window is
// shown, the places outside it (the taskbar button, the launcher) are told
// where the command stands; its end is the caller's to tell, with what it
// came to. The front end only posts, times and shows (TUserInterface).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop/user_interface.h"
#include "norvane/app/file_command.h"

namespace norvane {

// The work of a file command, run on the worker thread with an observer that
// reports to the user-interface thread and answers the cancel flag.
using TFileCommandWork = std::function<TFileCommandResult(TFileCommandObserver* observer)>;

// What the progress window says of a command on a file at a stage.
// `doing`, when given, names the work in place of the command ("Finishing").
TProgressView ProgressView(const std::string& fileName, TProcessAction action, bool restoring, std::int64_t done,
                           std::int64_t total, const std::string& doing = {});

// A run's place in a batch of files (file_batch.h): the progress window
// counts the files ("File 3 of 12") and its bar shows the batch's overall
// percentage; it stays shown from one file to the next, and the batch hides
// it at the end.
struct TBatchPlace {
    int number = 0, count = 0;
    std::int64_t before = 0, size = 0, all = 0;  // the sizes queued: before this file, this file, all files
    bool* windowShown = nullptr;                 // whether the window is shown, kept from run to run
};

// The view of a file in a batch: the count before the bytes, the bar overall.
TProgressView BatchProgressView(TProgressView view, const TBatchPlace& place);

class TFileCommandRun {
public:
    // How long a command runs before its progress window appears.
    static constexpr int kShowAfterMs = 500;

    // `finished` runs on the user-interface thread the moment the work ends,
    // even while a box holds the event loop and Exec cannot return yet.
    TFileCommandRun(TUserInterface& ui, std::string fileName, TProcessAction action,
                    std::function<void()> finished = {});
    // Never leaves the work running on a file: it is told to stop and waited for.
    ~TFileCommandRun();
    TFileCommandRun(const TFileCommandRun&) = delete;
    TFileCommandRun& operator=(const TFileCommandRun&) = delete;

    // Names the work in the progress window in place of the command: a
    // recovery ("Finishing", "Putting back"), which Cancel stops where it is
    // (its journal keeps what was done) instead of restoring the file.
    void SetDoing(std::string doing);
    // Runs the command as one file of a batch; `place.windowShown` outlives the run.
    void SetBatchPlace(TBatchPlace place);

    // Runs the work and the event loop until it ends; gives its result or
    // raises its failure. When the event loop ends first (the program quits),
    // the work is cancelled and waited for, so that the file is restored all the same.
    TFileCommandResult Exec(const TFileCommandWork& work);
    // Asks the work to stop at its next chunk; it restores the file before it ends.
    void Cancel();
    // The work has ended (its result is known).
    bool Finished() const;
    // How long the work ran, from Exec until it ended (until now while it runs).
    std::chrono::steady_clock::duration Duration() const;

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
};

}  // namespace norvane
