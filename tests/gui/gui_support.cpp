// The slow stream, the event-loop watch and finding the progress window.
#include "gui/gui_support.h"

#include <valgrind/valgrind.h>

#include <QApplication>
#include <algorithm>
#include <fstream>
#include <thread>

#include "app/file_command.h"
#include "qt/progress_window.h"
#include "platform/file_stream.h"

namespace norvane::test {

std::int64_t SlowStream::Read(void* buffer, std::int64_t count) {
    std::this_thread::sleep_for(FPause);
    return FInner.Read(buffer, std::min(count, FStep));
}

TFileTransform SlowTransform(std::int64_t step, std::chrono::milliseconds pause) {
    return [step, pause](TSession& session, const std::string& name, TProcessAction action,
                         TFileCommandObserver* observer) {
        TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
        SlowStream slow(file, step, pause);
        return TransformStreamInPlace(slow, name, session.CommandOrder(), action, observer, session.KeyStream());
    };
}

namespace {

// How long the calling thread has waited, ready to run, for a processor
// (nanoseconds), as the kernel's scheduler statistics say; 0 where they are
// not kept.
qint64 TimeWaitingForAProcessor() {
    std::ifstream statistics("/proc/thread-self/schedstat");
    qint64 running = 0, waiting = 0;
    if (!(statistics >> running >> waiting)) return 0;
    return waiting;
}

}  // namespace

EventLoopWatch::EventLoopWatch(std::function<void()> onTick) : FOnTick(std::move(onTick)) {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        const qint64 now = FClock.nsecsElapsed(), waiting = TimeWaitingForAProcessor();
        FLargestWall = std::max(FLargestWall, now - FLast);
        FLargest = std::max(FLargest, now - FLast - (waiting - FLastWaiting));
        FLast = now;
        FLastWaiting = waiting;
        if (FOnTick) FOnTick();
    });
}

void EventLoopWatch::Start() {
    FClock.start();
    FLast = 0;
    FLastWaiting = TimeWaitingForAProcessor();
    FLargest = FLargestWall = 0;
    FTimer.start();
}

bool UnderValgrind() {
    return RUNNING_ON_VALGRIND != 0;
}

qint64 AllowedGapMs() {
    return UnderValgrind() ? 500 : 100;
}

TProgressWindow* VisibleProgressWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TProgressWindow*>(window); progress && progress->isVisible()) return progress;
    return nullptr;
}

}  // namespace norvane::test
