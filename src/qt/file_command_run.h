// One file command's work on a worker thread while the event loop goes on.
// Its progress window appears after half a second and offers Cancel; after
// Cancel it shows the restore until the file is back. The window is gone
// before the work's result is given, so nothing shown afterwards lies under it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "app/application.h"

class QEventLoop;

namespace norvane {

class TProgressWindow;

class TFileCommandRun : public QObject {
    Q_OBJECT
public:
    // How long a command runs before its progress window appears.
    static constexpr int kShowAfterMs = 500;

    TFileCommandRun(QWidget* parent, const QString& fileName);
    ~TFileCommandRun() override;

    // Runs the work and waits for it in an event loop of its own; gives its
    // result or raises its failure.
    TFileCommandResult Exec(const TFileCommandWork& work);
    // Asks the work to stop at its next chunk; it restores the file before it ends.
    void Cancel();

private:
    class TWorkerObserver;

    // On the GUI thread: the worker's latest report, and its end.
    void ShowReport();
    void Finish();
    void ShowWindow();

    QWidget* FParent;
    QString FFileName;
    std::unique_ptr<TProgressWindow> FWindow;
    QTimer FShowTimer;
    QPointer<QEventLoop> FLoop;
    std::thread FWorker;
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FDone{false};
    // The latest report, written by the worker and posted once until read.
    std::atomic<std::int64_t> FReportDone{0}, FReportTotal{0};
    std::atomic<bool> FReportRestoring{false}, FReportPending{false};
    TFileCommandResult FResult = TFileCommandResult::Completed;
    std::exception_ptr FFailure;
};

}  // namespace norvane
