// The gate, the wait for another process, the stepped stream, the event-loop watch and finding the progress window.
#include "gui/gui_support.h"

#include <valgrind/valgrind.h>

#include <QApplication>
#include <algorithm>
#include <fstream>
#include <thread>

#include "norvane/app/file_command.h"
#include "qt/progress_window.h"
#include "norvane/platform/file_stream.h"

namespace norvane::test {

namespace {

// A stream that gives at most `step` bytes a read, each after `pace` has
// returned: a file command over it runs in many small chunks, as slowly as
// the pace makes it.
class SteppedStream : public TStream {
public:
    SteppedStream(TStream& inner, std::int64_t step, std::function<void()> pace)
        : FInner(inner), FStep(step), FPace(std::move(pace)) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        FPace();
        return FInner.Read(buffer, std::min(count, FStep));
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override { return FInner.Write(buffer, count); }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return FInner.Seek(offset, origin); }
    void SetSize(std::int64_t size) override { FInner.SetSize(size); }
    std::int64_t Size() override { return FInner.Size(); }

private:
    TStream& FInner;
    std::int64_t FStep;
    std::function<void()> FPace;
};

// The file command's pass over the real file, through a SteppedStream.
TFileTransform SteppedTransform(std::int64_t step, std::function<void()> pace) {
    return [step, pace](TSession& session, const std::string& name, TProcessAction action,
                        TFileCommandObserver* observer) {
        TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
        SteppedStream stepped(file, step, pace);
        return TransformStreamInPlace(stepped, name, session.CommandOrder(), action, observer, session.KeyStream());
    };
}

}  // namespace

bool WaitUntil(const std::function<bool()>& ready) {
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > kHangGuardMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TFileTransform SlowTransform(std::int64_t step, std::chrono::milliseconds pause) {
    return SteppedTransform(step, [pause] { std::this_thread::sleep_for(pause); });
}

// Permits add up and are kept when no read waits yet: after Allow(2) on a new gate, two reads take
// FAllowed from 2 to 0 and the third waits.
void ReadGate::Allow(int count) {
    const std::lock_guard lock(FMutex);
    FAllowed += count;
    FChanged.notify_all();
}

void ReadGate::Open() {
    const std::lock_guard lock(FMutex);
    FOpen = true;
    FChanged.notify_all();
}

bool ReadGate::Waiting() const {
    const std::lock_guard lock(FMutex);
    return FWaiting;
}

bool ReadGate::TimedOut() const {
    const std::lock_guard lock(FMutex);
    return FTimedOut;
}

void ReadGate::Pass() {
    std::unique_lock lock(FMutex);
    // Set with the mutex held, which the wait gives up only if it has to block, so a read that
    // passes at once is never seen as waiting.
    FWaiting = true;
    if (!FChanged.wait_for(lock, std::chrono::milliseconds(kHangGuardMs), [this] { return FOpen || FAllowed > 0; })) {
        // Opening the gate for good keeps a hung command from waiting out the hang guard again at
        // every later read.
        FTimedOut = true;
        FOpen = true;
    }
    if (!FOpen) --FAllowed;
    FWaiting = false;
}

TFileTransform GatedTransform(std::int64_t step, ReadGate& gate) {
    return SteppedTransform(step, [&gate] { gate.Pass(); });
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
        // Of 40 ms between two ticks with 30 ms spent queued for a processor, FLargest is offered
        // 10 ms and FLargestWall 40 ms.
        FLargest = std::max(FLargest, now - FLast - (waiting - FLastWaiting));
        // Stored before the callback runs, so the time the callback takes counts in the next gap.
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

// Qt's list of top-level widgets includes hidden ones, hence the visibility test.
TProgressWindow* VisibleProgressWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TProgressWindow*>(window); progress && progress->isVisible()) return progress;
    return nullptr;
}

}  // namespace norvane::test
