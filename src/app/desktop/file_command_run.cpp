// The worker thread, its observer and the user-interface thread's side of a run.
#include "app/desktop/file_command_run.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "app/desktop/file_batch.h"
#include "app/messages.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/folder.h"

namespace norvane {

TProgressView ProgressView(const std::string& fileName, TProcessAction action, bool restoring, std::int64_t done,
                           std::int64_t total, const std::string& work) {
    // A recovery is stopped by Cancel at its next write: nothing is put back.
    const bool putBack = restoring && work.empty();
    const std::string doing = restoring               ? (work.empty() ? "Restoring " : "Stopping ")
                              : !work.empty()         ? work + " "
                              : action == actEncipher ? "Encrypting "
                                                      : "Decrypting ";
    TProgressView view;
    view.title = doing + QuotedName(LeafOf(fileName));
    view.label = doing + QuotedName(fileName) + (restoring ? " ..." : "");
    view.done = done;
    view.total = total;
    view.percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    view.bytes = ByteCountText(static_cast<double>(done)) + " of " + ByteCountText(static_cast<double>(total)) +
                 (putBack ? " put back" : "");
    view.canCancel = !restoring;
    return view;
}

TProgressView BatchProgressView(TProgressView view, const TBatchPlace& place) {
    view.bytes = "File " + std::to_string(place.number) + " of " + std::to_string(place.count) + " - " + view.bytes;
    view.percent = BatchPercent(place.number, place.count, place.before, place.size, place.all, view.done, view.total);
    return view;
}

// What the worker thread and the calls posted to the user-interface thread
// share; a posted call holds it, so that one still queued when Exec has
// returned finds it and does nothing.
struct TFileCommandRun::TShared : TFileCommandObserver, std::enable_shared_from_this<TShared> {
    TShared(TUserInterface& userInterface, std::string name, TProcessAction command, std::function<void()> onFinished)
        : ui(userInterface), fileName(std::move(name)), action(command), finished(std::move(onFinished)) {}

    TUserInterface& ui;
    const std::string fileName;
    const TProcessAction action;
    const std::function<void()> finished;
    std::string doing;  // set before the work starts
    TBatchPlace place;  // likewise; no count outside a batch

    // Written by the worker thread (and the cancel flag by the user-interface thread).
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> reportDone{0}, reportTotal{0};
    std::atomic<bool> reportRestoring{false}, reportPending{false};
    TFileCommandResult result = TFileCommandResult::Completed;
    std::exception_ptr failure;

    // The user-interface thread's own.
    bool over = false;  // Finish ran, or Exec returned
    bool windowShown = false;
    std::thread worker;
    std::chrono::steady_clock::time_point started, ended;
    std::optional<TCommandProgress> told;  // what the places outside the window were told last

    // The observer, on the worker thread.
    bool Progress(std::int64_t doneBytes, std::int64_t totalBytes) override {
        Report(doneBytes, totalBytes, false);
        return !cancel.load();
    }
    void RestoreProgress(std::int64_t doneBytes, std::int64_t totalBytes) override {
        Report(doneBytes, totalBytes, true);
    }

    // Stores the latest report and posts it unless one is on its way already.
    void Report(std::int64_t doneBytes, std::int64_t totalBytes, bool restoring) {
        reportDone = doneBytes;
        reportTotal = totalBytes;
        if (restoring) reportRestoring = true;
        if (!reportPending.exchange(true)) ui.Post([self = shared_from_this()] { self->ShowReport(); });
    }

    TProgressView View() const {
        const TProgressView view = ProgressView(fileName, action, cancel.load() || reportRestoring.load(),
                                                reportDone.load(), reportTotal.load(), doing);
        return place.count > 0 ? BatchProgressView(view, place) : view;
    }
    bool KeepsWindow() const { return place.windowShown != nullptr; }

    // On the user-interface thread.
    void ShowReport() {
        reportPending = false;
        if (over || !windowShown) return;
        const TProgressView view = View();
        Tell(view);
        ui.UpdateProgress(view);
    }
    void ShowWindow() {
        if (over || windowShown) return;
        windowShown = true;
        const TProgressView view = View();
        Tell(view);
        if (KeepsWindow() && std::exchange(*place.windowShown, true))
            ui.UpdateProgress(view);
        else
            ui.ShowProgress(view);
    }
    // Tells the places outside the window what it shows, when that changed.
    void Tell(const TProgressView& view) {
        TCommandProgress progress;
        progress.stage = view.canCancel ? TCommandStage::Running : TCommandStage::Stopping;
        progress.percent = view.percent;
        if (told && told->stage == progress.stage && told->percent == progress.percent) return;
        told = progress;
        ui.ShowCommandProgress(progress);
    }
    void HideWindow() {
        ui.StopTimer();
        // A batch's window stays for its next file.
        if (windowShown && !KeepsWindow()) ui.HideProgress();
        windowShown = false;
    }
    void Finish() {
        // The window goes the moment the work ends, even while another box
        // holds the event loop and Exec cannot return yet.
        if (over) return;
        over = true;
        ended = std::chrono::steady_clock::now();
        HideWindow();
        if (finished) finished();
        ui.QuitEventLoop();
    }
};

TFileCommandRun::TFileCommandRun(TUserInterface& ui, std::string fileName, TProcessAction action,
                                 std::function<void()> finished)
    : FShared(std::make_shared<TShared>(ui, std::move(fileName), action, std::move(finished))) {}

TFileCommandRun::~TFileCommandRun() {
    if (FShared->worker.joinable()) {
        FShared->cancel = true;
        FShared->worker.join();
    }
}

void TFileCommandRun::SetDoing(std::string doing) {
    FShared->doing = std::move(doing);
}

void TFileCommandRun::SetBatchPlace(TBatchPlace place) {
    FShared->place = place;
}

TFileCommandResult TFileCommandRun::Exec(const TFileCommandWork& work) {
    TShared& shared = *FShared;
    shared.started = std::chrono::steady_clock::now();
    shared.worker = std::thread([self = FShared, &work] {
        try {
            self->result = work(self.get());
        } catch (...) {
            self->failure = std::current_exception();
        }
        self->done = true;
        self->ui.Post([self] { self->Finish(); });
    });
    // A batch's window that is shown already shows this file at once.
    if (shared.KeepsWindow() && *shared.place.windowShown)
        shared.ShowWindow();
    else
        shared.ui.StartTimer(kShowAfterMs, [self = FShared] { self->ShowWindow(); });
    if (!shared.over) shared.ui.RunEventLoop();
    // The loop also ends when the program is told to quit: the work is then
    // cancelled and waited for, so that the file is put back all the same.
    if (!shared.done) shared.cancel = true;
    shared.worker.join();
    if (!shared.over) shared.ended = std::chrono::steady_clock::now();
    shared.over = true;
    shared.HideWindow();
    if (shared.failure) std::rethrow_exception(shared.failure);
    return shared.result;
}

void TFileCommandRun::Cancel() {
    TShared& shared = *FShared;
    if (shared.over || shared.cancel.exchange(true)) return;
    // The window tells of the restore at once, before the worker's next report.
    if (!shared.windowShown) return;
    const TProgressView view = shared.View();
    shared.Tell(view);
    shared.ui.UpdateProgress(view);
}

bool TFileCommandRun::Finished() const {
    return FShared->over;
}

std::chrono::steady_clock::duration TFileCommandRun::Duration() const {
    const TShared& shared = *FShared;
    if (shared.started == std::chrono::steady_clock::time_point{}) return {};
    return (shared.over ? shared.ended : std::chrono::steady_clock::now()) - shared.started;
}

}  // namespace norvane
