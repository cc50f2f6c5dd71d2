// The process-wide progress callback that every stream run reports to.
#pragma once

#include <cstdint>
#include <functional>

#include "norvane/platform/live_objects.h"

namespace norvane {

// A callback bound to a receiver object; the receiver is held weakly, so a
// destroyed receiver is never called.
class TProgressEvent {
public:
    using Function = std::function<void(TObject* sender, std::int64_t current, std::int64_t maximal)>;

    TProgressEvent() = default;
    TProgressEvent(TObject* receiver, Function function) : FReceiver(receiver), FFunction(std::move(function)) {}

    explicit operator bool() const { return static_cast<bool>(FFunction); }
    // The receiver, or null when there is none or it no longer lives.
    TObject* Receiver() const { return FReceiver.Get(); }
    bool HasReceiver() const { return FReceiver.Stored() != nullptr; }
    void operator()(TObject* sender, std::int64_t current, std::int64_t maximal) const {
        FFunction(sender, current, maximal);
    }

private:
    TWeakRef<TObject> FReceiver;
    Function FFunction;
};

// Empty at start; a cipher manager fills it for the duration of one file run.
extern TProgressEvent ProgressCallback;

// Delivers one report to ProgressCallback unless it is empty or its receiver is dead.
void ReportProgress(TObject* sender, std::int64_t current, std::int64_t maximal);

}  // namespace norvane
