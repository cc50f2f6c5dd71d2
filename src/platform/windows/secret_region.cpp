// The secret region on Windows: address space reserved (MEM_RESERVE) and
// committed as it grows, locked (VirtualLock) as far as the process's working
// set allows without raising it, and registered as excluded from the crash
// reports that Windows Error Reporting writes (WerRegisterExcludedMemoryBlock,
// Windows 10 1709 and later; looked up at run time, so that older systems and
// Wine, which lack it, run the same program). A full memory dump that another
// program takes of the process is beyond what a process can refuse.
#include "norvane/platform/secret_region.h"

#include <windows.h>

#include <cstdint>

namespace norvane {
namespace {

using TRegister = HRESULT(WINAPI*)(const void*, DWORD);
using TUnregister = HRESULT(WINAPI*)(const void*);

template <class T>
T Kernel32Function(const char* name) {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(kernel, name))) : nullptr;
}

}  // namespace

std::size_t TSecretRegion::PageSize() {
    static const std::size_t size = [] {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

void* TSecretRegion::ReserveRange(std::size_t size) {
    return ::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
}

void TSecretRegion::KeepOutOfDumps() {
    static const auto wer = Kernel32Function<TRegister>("WerRegisterExcludedMemoryBlock");
    if (wer && FCapacity <= MAXDWORD) FExcluded = SUCCEEDED(wer(FData, static_cast<DWORD>(FCapacity)));
}

bool TSecretRegion::Commit(unsigned char* data, std::size_t size) {
    return ::VirtualAlloc(data, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

// As far as the working set holds it: the system says so by refusing.
std::size_t TSecretRegion::LockableEnd(std::size_t usable) {
    return usable;
}

bool TSecretRegion::Lock(unsigned char* data, std::size_t size) {
    return ::VirtualLock(data, size) != 0;
}

void TSecretRegion::GiveBack() {
    if (FLocked > 0) ::VirtualUnlock(FData, FLocked);
    static const auto unregister = Kernel32Function<TUnregister>("WerUnregisterExcludedMemoryBlock");
    if (FExcluded && unregister) unregister(FData);
    ::VirtualFree(FData, 0, MEM_RELEASE);
}

std::uint64_t PhysicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace norvane
