// How many processors the process may run on: its affinity (the CPU set of
// sched_getaffinity on Linux, the process affinity mask on Windows), which
// taskset, a container or a job may hold below the machine's cores.
#pragma once

namespace norvane {

// At least 1; the machine's count where the system does not say.
int UsableCores();

}  // namespace norvane
