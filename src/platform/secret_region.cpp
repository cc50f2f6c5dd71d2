// What both implementations of the secret region share: the tests' hook.
#include "norvane/platform/secret_region.h"

#include <atomic>

namespace norvane {
namespace {

std::atomic<TSecretRegion::TReleaseHook> releaseHook{nullptr};

}  // namespace

void TSecretRegion::SetReleaseHook(TReleaseHook hook) {
    releaseHook = hook;
}

void TSecretRegion::ReportRelease(const unsigned char* data, std::size_t size) {
    if (const TReleaseHook hook = releaseHook.load()) hook(data, size);
}

}  // namespace norvane
