// The worker thread, its observer and the GUI thread's side of the run.
#include "app/gui/file_command_run.h"

#include <QEventLoop>
#include <QMetaObject>

#include "app/gui/progress_window.h"

namespace norvane {

// Lives on the worker thread: stores each report and posts it to the GUI
// thread, at most one at a time; answers the cancel flag.
class TFileCommandRun::TWorkerObserver : public TFileCommandObserver {
public:
    explicit TWorkerObserver(TFileCommandRun& run) : FRun(run) {}
    bool Progress(std::int64_t done, std::int64_t total) override {
        Report(done, total, false);
        return !FRun.FCancel.load();
    }
    void RestoreProgress(std::int64_t done, std::int64_t total) override { Report(done, total, true); }

private:
    void Report(std::int64_t done, std::int64_t total, bool restoring) {
        FRun.FReportDone = done;
        FRun.FReportTotal = total;
        FRun.FReportRestoring = restoring;
        if (!FRun.FReportPending.exchange(true))
            QMetaObject::invokeMethod(&FRun, [run = &FRun] { run->ShowReport(); }, Qt::QueuedConnection);
    }
    TFileCommandRun& FRun;
};

TFileCommandRun::TFileCommandRun(QWidget* parent, const QString& fileName) : FParent(parent), FFileName(fileName) {
    FShowTimer.setSingleShot(true);
    FShowTimer.setInterval(kShowAfterMs);
    connect(&FShowTimer, &QTimer::timeout, this, &TFileCommandRun::ShowWindow);
}

TFileCommandRun::~TFileCommandRun() {
    // Never leave the work running on a file: it is told to stop and restore.
    if (FWorker.joinable()) {
        FCancel = true;
        FWorker.join();
    }
}

TFileCommandResult TFileCommandRun::Exec(const TFileCommandWork& work) {
    FWorker = std::thread([this, &work] {
        TWorkerObserver observer(*this);
        try {
            FResult = work(&observer);
        } catch (...) {
            FFailure = std::current_exception();
        }
        FDone = true;
        QMetaObject::invokeMethod(this, [this] { Finish(); }, Qt::QueuedConnection);
    });
    FShowTimer.start();
    QEventLoop loop;
    FLoop = &loop;
    if (!FDone) loop.exec();
    // The loop also ends when the program is told to quit: the work is then
    // cancelled and waited for, so that the file is restored all the same.
    if (!FDone) FCancel = true;
    FWorker.join();
    FLoop = nullptr;
    FShowTimer.stop();
    FWindow.reset();
    if (FFailure) std::rethrow_exception(FFailure);
    return FResult;
}

void TFileCommandRun::Cancel() {
    FCancel = true;
    if (FWindow) FWindow->SetRestoring();
}

void TFileCommandRun::ShowWindow() {
    if (FDone || FWindow) return;
    FWindow = std::make_unique<TProgressWindow>(FParent, FFileName);
    connect(FWindow.get(), &TProgressWindow::CancelRequested, this, &TFileCommandRun::Cancel);
    if (FCancel) FWindow->SetRestoring();
    FReportPending = false;
    ShowReport();
    FWindow->show();
}

void TFileCommandRun::ShowReport() {
    FReportPending = false;
    if (!FWindow || FDone) return;
    if (FReportRestoring) FWindow->SetRestoring();
    FWindow->SetProgress(FReportDone, FReportTotal);
}

void TFileCommandRun::Finish() {
    // The window goes the moment the work ends, even while another window
    // (an About box) holds the event loop and this run's loop cannot return yet.
    FShowTimer.stop();
    FWindow.reset();
    if (FLoop) FLoop->quit();
}

}  // namespace norvane
