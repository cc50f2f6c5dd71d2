// What both systems share of the memory limits: the control groups' files
// and the resource and job limits as values, so that every reader runs (and
// is tested) on either system; only what asks the running system differs
// (posix/, windows/).
#include "platform/memory_limit.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace norvane {

std::optional<std::string> ReadSystemText(const std::filesystem::path& name) {
    // The system's files say they hold nothing until read: read to the end.
    std::ifstream file(name, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (file.bad()) return std::nullopt;
    return text;
}

namespace {

namespace fs = std::filesystem;

// cgroup v1 says "no limit" with the largest count of pages it keeps (2^63 - 1
// bytes rounded down to a page): no real limit comes near.
constexpr std::uint64_t kNoV1Limit = std::uint64_t{1} << 62;

std::string_view Trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> Number(std::string_view text) {
    text = Trimmed(text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> NumberIn(const fs::path& name) {
    const std::optional<std::string> text = ReadSystemText(name);
    return text ? Number(*text) : std::nullopt;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool Lists(std::string_view list, std::string_view word) {
    const std::vector<std::string_view> words = Split(list, ',');
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The value of `key` among the "key value" lines of a memory.stat.
std::uint64_t StatValue(const std::string& stat, std::string_view key) {
    std::istringstream lines(stat);
    for (std::string line; std::getline(lines, line);) {
        const std::string_view view(line);
        if (view.size() > key.size() && view.substr(0, key.size()) == key && view[key.size()] == ' ')
            return Number(view.substr(key.size() + 1)).value_or(0);
    }
    return 0;
}

// What a group counts: its usage less the file cache the system takes back
// before it refuses memory or ends a process.
std::uint64_t GroupUse(const fs::path& folder, const char* usage, const char* inactiveFile) {
    const std::uint64_t used = NumberIn(folder / usage).value_or(0);
    const std::uint64_t cache = StatValue(ReadSystemText(folder / "memory.stat").value_or(""), inactiveFile);
    return used - std::min(used, cache);
}

// A mount point as mountinfo writes it: a space, tab, line end or backslash
// as a backslash and three octal digits.
std::string Unescaped(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string_view digits = text.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                plain += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

// Where a hierarchy is mounted, and which of its groups is the mount's top.
struct TMount {
    std::string point;
    std::string root = "/";
};

struct THierarchy {
    std::optional<std::string> group;  // the process's group in it, from proc/self/cgroup
    TMount mount;
};

// The folders of a group's files from the top of its mount down to the group
// itself; none when the group lies outside what is mounted.
std::vector<fs::path> GroupFolders(const fs::path& root, const THierarchy& hierarchy) {
    const std::string& group = *hierarchy.group;
    const std::string& top = hierarchy.mount.root;
    std::string below;
    if (top == "/")
        below = group;
    else if (group.compare(0, top.size(), top) == 0 && (group.size() == top.size() || group[top.size()] == '/'))
        below = group.substr(top.size());
    else
        return {};
    std::vector<fs::path> folders{root / fs::path(hierarchy.mount.point).relative_path()};
    for (const std::string_view part : Split(below, '/')) {
        if (part.empty()) continue;
        if (part == "." || part == "..") return {};  // a group outside this namespace's view
        folders.push_back(folders.back() / std::string(part));
    }
    return folders;
}

}  // namespace

std::optional<std::uint64_t> MemoryLeft(const std::vector<TMemoryLimit>& limits) {
    std::optional<std::uint64_t> left;
    for (const TMemoryLimit& limit : limits) {
        const std::uint64_t room = limit.limit - std::min(limit.limit, limit.used);
        left = left ? std::min(*left, room) : room;
    }
    return left;
}

std::vector<TMemoryLimit> ControlGroupMemoryLimits(const fs::path& root) {
    THierarchy unified{std::nullopt, {"/sys/fs/cgroup"}}, memory{std::nullopt, {"/sys/fs/cgroup/memory"}};
    std::istringstream groups(ReadSystemText(root / "proc/self/cgroup").value_or(""));
    for (std::string line; std::getline(groups, line);) {
        // hierarchy-ID:controller-list:cgroup-path; the path may hold a colon
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty())
            unified.group = path;
        else if (Lists(controllers, "memory"))
            memory.group = path;
    }

    if (const std::optional<std::string> mounts = ReadSystemText(root / "proc/self/mountinfo")) {
        bool unifiedFound = false, memoryFound = false;
        std::istringstream lines(*mounts);
        for (std::string line; std::getline(lines, line);) {
            // ID parent major:minor root mount-point options [optional fields] - type source super-options
            const std::vector<std::string_view> fields = Split(line, ' ');
            const auto dash = std::find(fields.begin(), fields.end(), "-");
            if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
            const TMount mount{Unescaped(fields[4]), Unescaped(fields[3])};
            if (dash[1] == "cgroup2" && !unifiedFound) {
                unified.mount = mount;
                unifiedFound = true;
            } else if (dash[1] == "cgroup" && Lists(dash[3], "memory") && !memoryFound) {
                memory.mount = mount;
                memoryFound = true;
            }
        }
        if (!unifiedFound) unified.group.reset();
        if (!memoryFound) memory.group.reset();
    }

    std::vector<TMemoryLimit> limits;
    if (unified.group)
        for (const fs::path& folder : GroupFolders(root, unified))
            for (const char* file : {"memory.max", "memory.high"})  // "max", no number: none
                if (const std::optional<std::uint64_t> limit = NumberIn(folder / file))
                    limits.push_back({*limit, GroupUse(folder, "memory.current", "inactive_file")});
    if (memory.group)
        for (const fs::path& folder : GroupFolders(root, memory)) {
            const std::optional<std::uint64_t> limit = NumberIn(folder / "memory.limit_in_bytes");
            if (limit && *limit < kNoV1Limit)
                limits.push_back({*limit, GroupUse(folder, "memory.usage_in_bytes", "total_inactive_file")});
        }
    return limits;
}

std::vector<TMemoryLimit> ResourceMemoryLimits(const TResourceLimits& limits) {
    std::vector<TMemoryLimit> found;
    if (limits.addressSpace) found.push_back({*limits.addressSpace, limits.addressSpaceUsed});
    if (limits.data) found.push_back({*limits.data, limits.dataUsed});
    return found;
}

void ReadProcessStatus(const std::string& status, TResourceLimits& into) {
    into.addressSpaceUsed = into.dataUsed = 0;
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        const std::string_view view(line);
        std::uint64_t* field = view.rfind("VmSize:", 0) == 0   ? &into.addressSpaceUsed
                               : view.rfind("VmData:", 0) == 0 ? &into.dataUsed
                                                               : nullptr;
        if (!field) continue;
        std::string_view value = Trimmed(view.substr(7));
        if (value.size() > 3 && value.substr(value.size() - 3) == " kB") value.remove_suffix(3);
        *field = Number(value).value_or(0) * 1024;
    }
}

std::vector<TMemoryLimit> JobMemoryLimits(const TJobLimits& job) {
    std::vector<TMemoryLimit> found;
    if (job.processMemory) found.push_back({*job.processMemory, job.processUsed});
    if (job.jobMemory) found.push_back({*job.jobMemory, std::max(job.jobPeakUsed, job.processUsed)});
    return found;
}

}  // namespace norvane
