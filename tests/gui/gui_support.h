// Helpers for the GUI tests: a file command over a stream that is slow on
// purpose, a watch on the event loop's largest wait, and the progress window.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <ostream>

#include "app/desktop/application.h"
#include "platform/stream.h"

// Texts in test failures as text, not as the bytes of their characters.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace norvane {
class TProgressWindow;
}

namespace norvane::test {

// A stream that gives at most `step` bytes a read, each after `pause`:
// a file command over it runs in many small chunks and takes its time.
class SlowStream : public TStream {
public:
    SlowStream(TStream& inner, std::int64_t step, std::chrono::milliseconds pause)
        : FInner(inner), FStep(step), FPause(pause) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override { return FInner.Write(buffer, count); }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return FInner.Seek(offset, origin); }
    void SetSize(std::int64_t size) override { FInner.SetSize(size); }
    std::int64_t Size() override { return FInner.Size(); }

private:
    TStream& FInner;
    std::int64_t FStep;
    std::chrono::milliseconds FPause;
};

// The file command's pass over the real file, through a SlowStream.
TFileTransform SlowTransform(std::int64_t step, std::chrono::milliseconds pause);

// Ticks every few milliseconds while it runs and keeps the largest time
// between two ticks: the longest the event loop went without turning. Time
// the system kept the GUI thread waiting for a processor while it was ready
// to run (other programs on a loaded machine) is not the program's and is
// left out; time the thread computed or blocked is counted whole.
class EventLoopWatch : public QObject {
public:
    explicit EventLoopWatch(std::function<void()> onTick = {});
    void Start();
    void Stop() { FTimer.stop(); }
    qint64 LargestGapMs() const { return FLargest / 1000000; }
    // The largest time between two ticks as the clock on the wall saw it.
    qint64 LargestWallGapMs() const { return FLargestWall / 1000000; }
    qint64 ElapsedMs() const { return FClock.elapsed(); }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0, FLastWaiting = 0;  // nanoseconds
    qint64 FLargest = 0, FLargestWall = 0;
    std::function<void()> FOnTick;
};

// The largest wait the tests allow the event loop: 100 ms, as the program
// promises. Under valgrind, which runs one thread at a time and each some
// thirty times slower, 500 ms: still half of what a command over the slow
// stream takes, so a GUI thread that waited for the work would fail.
qint64 AllowedGapMs();
bool UnderValgrind();

// The file command's progress window while it is shown, or null.
TProgressWindow* VisibleProgressWindow();

}  // namespace norvane::test
