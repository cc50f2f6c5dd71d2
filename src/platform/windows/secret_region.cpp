// The secret region on Windows: address space reserved (MEM_RESERVE) and
// committed as it grows, locked (VirtualLock) as far as the process's working
// set allows without raising it, and registered as excluded from the crash
// reports that Windows Error Reporting writes (WerRegisterExcludedMemoryBlock,
// Windows 10 1709 and later; looked up at run time, so that older systems and
// Wine, which lack it, run the same program). A full memory dump that another
// program takes of the process is beyond what a process can refuse.
#include "norvane/platform/secret_region.h"

#include <windows.h>

#include <algorithm>

#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

std::size_t PageSize() {
    static const std::size_t size = [] {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

using TRegister = HRESULT(WINAPI*)(const void*, DWORD);
using TUnregister = HRESULT(WINAPI*)(const void*);

template <class T>
T Kernel32Function(const char* name) {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(kernel, name))) : nullptr;
}

}  // namespace

TSecretRegion::TSecretRegion(std::size_t capacity) {
    Reserve(capacity, PageSize(),
            [](std::size_t size) -> void* { return ::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS); });
    static const auto wer = Kernel32Function<TRegister>("WerRegisterExcludedMemoryBlock");
    if (FData && wer && FCapacity <= MAXDWORD) FExcluded = SUCCEEDED(wer(FData, static_cast<DWORD>(FCapacity)));
}

TSecretRegion::~TSecretRegion() {
    Release();
}

bool TSecretRegion::Grow(std::size_t size) {
    if (size <= FUsable) return true;
    if (size > FCapacity) return false;
    const std::size_t usable = GrowTarget(size, PageSize());
    if (!::VirtualAlloc(FData + FUsable, usable - FUsable, MEM_COMMIT, PAGE_READWRITE)) return false;
    FUsable = usable;
    // Locked from the start while the working set holds it; once the system
    // refuses, the rest stays unlocked.
    if (FLocking) {
        if (::VirtualLock(FData + FLocked, FUsable - FLocked))
            FLocked = FUsable;
        else
            FLocking = false;
    }
    return true;
}

void TSecretRegion::Release() {
    if (!FData) return;
    SecureZero(FData, FUsable);
    ReportRelease(FData, FUsable);
    if (FLocked > 0) ::VirtualUnlock(FData, FLocked);
    static const auto unregister = Kernel32Function<TUnregister>("WerUnregisterExcludedMemoryBlock");
    if (FExcluded && unregister) unregister(FData);
    ::VirtualFree(FData, 0, MEM_RELEASE);
    FData = nullptr;
    FCapacity = FUsable = FLocked = 0;
}

std::uint64_t PhysicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace norvane
