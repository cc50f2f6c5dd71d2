// Helpers for the GUI tests: a file command whose reads wait at a gate the
// test opens (or that are slow on purpose), a timer that ticks in the event
// loop and keeps its largest wait, and the progress window.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>

#include "app/desktop/application.h"
#include "norvane/platform/stream.h"

// Texts in test failures as text, not as the bytes of their characters.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace norvane {
class TProgressWindow;
}

namespace norvane::test {

// How long a GUI test waits for something that must come (a window shown,
// activated, a folder listed) before it calls it a hang: never a bound on
// how fast the machine is.
inline constexpr int kHangGuardMs = 120000;

// Waits, looking every 50 ms, until `ready` holds, or the hang guard has
// passed (for what runs in another process: no event loop is turned);
// whether it came to hold.
bool WaitUntil(const std::function<bool()>& ready);

// The file command's pass over the real file in steps, each after `pause`
// (the benchmark of the event loop's waits).
TFileTransform SlowTransform(std::int64_t step, std::chrono::milliseconds pause);

// A gate that a file command's reads pass as the test lets them: the work
// stands still at a known read while the test looks at the windows and acts,
// so that nothing depends on how fast either side runs. A read that waits
// longer than the hang guard passes anyway, and the gate remembers it: the
// event loop never turned to let it through.
class ReadGate {
public:
    // Lets `count` more reads through.
    void Allow(int count);
    // Lets every read through from now on.
    void Open();
    // Whether a read waits at the gate now.
    bool Waiting() const;
    // Whether a read had to pass on its own, after the hang guard.
    bool TimedOut() const;
    // On the worker thread, before each read: waits until it may pass.
    void Pass();

private:
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    int FAllowed = 0;
    bool FOpen = false, FWaiting = false, FTimedOut = false;
};

// The file command's pass over the real file in reads of at most `step`
// bytes, each after passing the gate.
TFileTransform GatedTransform(std::int64_t step, ReadGate& gate);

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

// Whether the program runs under valgrind.
bool UnderValgrind();

// The file command's progress window while it is shown, or null.
TProgressWindow* VisibleProgressWindow();

}  // namespace norvane::test
