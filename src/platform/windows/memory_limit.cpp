// The running system's memory limits on Windows: those of the job the
// process runs in, if any (the innermost, where jobs are nested), with the
// memory the process has committed.
#include "platform/memory_limit.h"

#include <windows.h>

#include <psapi.h>  // after windows.h, which it needs

namespace norvane {

std::vector<TMemoryLimit> ProcessMemoryLimits() {
    BOOL inJob = FALSE;
    if (!::IsProcessInJob(::GetCurrentProcess(), nullptr, &inJob) || !inJob) return {};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION information{};
    if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &information, sizeof information,
                                     nullptr))
        return {};
    TJobLimits job;
    const DWORD flags = information.BasicLimitInformation.LimitFlags;
    if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) job.processMemory = information.ProcessMemoryLimit;
    if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY) job.jobMemory = information.JobMemoryLimit;
    job.jobPeakUsed = information.PeakJobMemoryUsed;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters))
        job.processUsed = counters.PrivateUsage;
    return JobMemoryLimits(job);
}

}  // namespace norvane
