// Walking the directories of --recursive with lstat and readdir; symbolic
// links below an operand are never followed.
#include "cli/targets.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "cli/cli.h"
#include "platform/file_stream.h"

namespace norvane::cli {
namespace {

using TIdentities = std::set<std::pair<std::uint64_t, std::uint64_t>>;

class TWalk {
public:
    explicit TWalk(TTargets& targets) : FTargets(targets) {}

    void Operand(const std::string& name) {
        struct stat info {};
        const bool exists = ::stat(name.c_str(), &info) == 0;
        if (exists && S_ISDIR(info.st_mode))
            Directory(name);
        else if (!exists || Once(info))
            FTargets.files.push_back(name);  // the file command reports what is wrong with it
    }

private:
    // False when the file was taken already.
    bool Once(const struct stat& info) { return FSeen.insert({info.st_dev, info.st_ino}).second; }

    void Directory(const std::string& name) {
        struct stat info {};
        if (::stat(name.c_str(), &info) != 0 || !Once(info)) return;
        std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(name.c_str()), ::closedir);
        if (!directory) {
            Complain("Cannot open directory " + name + ": " + std::strerror(errno));
            ++FTargets.failures;
            return;
        }
        std::vector<std::string> names;
        errno = 0;
        while (const dirent* entry = ::readdir(directory.get())) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..") names.push_back(entryName);
        }
        if (errno != 0) {
            Complain("Cannot read directory " + name + ": " + std::strerror(errno));
            ++FTargets.failures;
        }
        directory.reset();
        std::sort(names.begin(), names.end());
        const std::string prefix = name.back() == '/' ? name : name + "/";
        for (const std::string& entryName : names)
            Entry(prefix + entryName);
    }

    void Entry(const std::string& name) {
        struct stat info {};
        if (::lstat(name.c_str(), &info) != 0) {
            Complain("Cannot open file " + name + ": " + std::strerror(errno));
            ++FTargets.failures;
        } else if (S_ISDIR(info.st_mode)) {
            Directory(name);
        } else if (S_ISLNK(info.st_mode)) {
            Complain("skipped " + name + ": a symbolic link");
        } else if (!S_ISREG(info.st_mode)) {
            Complain("skipped " + name + ": not a regular file");
        } else if (Once(info)) {
            FTargets.files.push_back(name);
        }
    }

    TTargets& FTargets;
    TIdentities FSeen;
};

}  // namespace

TTargets CollectTargets(const std::vector<std::string>& operands, bool recursive) {
    TTargets targets;
    if (!recursive) {
        targets.files = operands;
        return targets;
    }
    TWalk walk(targets);
    for (const std::string& operand : operands)
        walk.Operand(operand);
    return targets;
}

std::optional<std::string> NamedTwice(const std::vector<std::string>& files) {
    TIdentities seen;
    for (const std::string& file : files) {
        const auto identity = IdentityOfFile(file);
        if (identity && !seen.insert({identity->device, identity->inode}).second) return file;
    }
    return std::nullopt;
}

}  // namespace norvane::cli
