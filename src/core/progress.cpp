// ProgressCallback and ReportProgress.
#include "norvane/core/progress.h"

namespace norvane {

// Passes reports to one shared callback: one set without a receiver still runs, one whose receiver
// has died does not.
TProgressEvent ProgressCallback;

void ReportProgress(TObject* sender, std::int64_t current, std::int64_t maximal) {
    if (!ProgressCallback) return;
    if (ProgressCallback.HasReceiver() && ProgressCallback.Receiver() == nullptr) return;
    ProgressCallback(sender, current, maximal);
}

}  // namespace norvane
