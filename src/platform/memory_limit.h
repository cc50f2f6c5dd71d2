// The memory a process may still take where the system holds it below the
// machine's own memory: the limits of its control groups (cgroup v2
// memory.max and memory.high, v1 memory.limit_in_bytes, of its group and of
// every group above it), its resource limits (RLIMIT_AS, RLIMIT_DATA), and on
// Windows the limits of the job it runs in. Each reader takes what it reads
// as parameters, so that a test can give it a made-up system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace norvane {

// One limit on the process's memory, and what is counted against it now (bytes).
struct TMemoryLimit {
    std::uint64_t limit = 0;
    std::uint64_t used = 0;
    bool operator==(const TMemoryLimit&) const = default;
};

// The least that the limits leave (0 where one is used up); none without a limit.
std::optional<std::uint64_t> MemoryLeft(const std::vector<TMemoryLimit>& limits);

// The limits of the process's memory control groups in the file tree under
// `root` ("/" on a running system): its groups from proc/self/cgroup, where
// their hierarchies are mounted from proc/self/mountinfo (without it,
// sys/fs/cgroup and sys/fs/cgroup/memory), and from its own group up to the
// top of the mounted hierarchy each group's memory.max and memory.high (v2)
// or memory.limit_in_bytes (v1). What each counts is its memory.current (v2)
// or memory.usage_in_bytes (v1) less the file cache that the system takes
// back first (inactive_file, total_inactive_file of memory.stat).
std::vector<TMemoryLimit> ControlGroupMemoryLimits(const std::filesystem::path& root);

// The process's resource limits as getrlimit gives them (none: unlimited),
// and what it has of each (VmSize and VmData of /proc/self/status).
struct TResourceLimits {
    std::optional<std::uint64_t> addressSpace, data;
    std::uint64_t addressSpaceUsed = 0, dataUsed = 0;
};
std::vector<TMemoryLimit> ResourceMemoryLimits(const TResourceLimits& limits);
// The VmSize and VmData lines of a /proc/<pid>/status text, in bytes (0 for one that is not there).
void ReadProcessStatus(const std::string& status, TResourceLimits& into);

// A Windows job's memory limits as QueryInformationJobObject gives them
// (JOBOBJECT_EXTENDED_LIMIT_INFORMATION; none where its LimitFlags do not
// set it), with the memory the process has committed (its private bytes).
// The structure names no current use of the whole job, only its peak, which
// stands in for it: never less than what the job uses now.
struct TJobLimits {
    std::optional<std::uint64_t> processMemory, jobMemory;
    std::uint64_t processUsed = 0, jobPeakUsed = 0;
};
std::vector<TMemoryLimit> JobMemoryLimits(const TJobLimits& job);

// A file of the system's (under /proc or /sys) whole; none when it cannot be read.
std::optional<std::string> ReadSystemText(const std::filesystem::path& name);

// Every limit of those above that holds this process now.
std::vector<TMemoryLimit> ProcessMemoryLimits();

}  // namespace norvane
