// The processors of the process's affinity mask.
#include "platform/cores.h"

#include <windows.h>

#include <bitset>
#include <thread>

namespace norvane {

int UsableCores() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace norvane
