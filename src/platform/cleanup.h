// Work that its cleanup must follow on every path, written once.
#pragma once

namespace norvane {

// Runs `work`, then `cleanup`, also when the work raises: the work's
// exception goes on after the cleanup, unless the cleanup raises one of its
// own, which then takes its place (as it could not from a destructor).
template <class Work, class Cleanup>
void RunWithCleanup(Work&& work, Cleanup&& cleanup) {
    try {
        work();
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

}  // namespace norvane
