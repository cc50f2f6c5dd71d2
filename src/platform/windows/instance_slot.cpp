// Windows instance slots: a named mutex per slot in the session's own
// namespace ("Local\"), which the system lets go when the process ends.
#include "platform/instance_slot.h"

#include <windows.h>

#include "platform/windows/system.h"

namespace norvane {

TInstanceSlot::TInstanceSlot(const std::string& program, int count) {
    for (int number = 0; number < count; ++number) {
        const std::wstring name = windows::Wide("Local\\" + program + ".instance-" + std::to_string(number));
        HANDLE handle = ::CreateMutexW(nullptr, FALSE, name.c_str());
        if (!handle) return;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            FHandle = handle;
            FNumber = number;
            return;
        }
        ::CloseHandle(handle);
    }
}

TInstanceSlot::~TInstanceSlot() {
    if (FHandle) ::CloseHandle(FHandle);
}

}  // namespace norvane
