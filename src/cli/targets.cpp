// Walking the directories of --recursive through the system's entries and
// folder listings; symbolic links below an operand are never followed.
#include "cli/targets.h"

#include <algorithm>
#include <set>

#include "cli/cli.h"
#include "cli/system.h"
#include "platform/file_stream.h"

namespace norvane::cli {
namespace {

using TIdentities = std::set<std::pair<std::uint64_t, std::uint64_t>>;
using TKind = TEntry::TKind;

class TWalk {
public:
    explicit TWalk(TTargets& targets) : FTargets(targets) {}

    void Operand(const std::string& name) {
        const TEntry entry = ExamineEntry(name, true);
        if (entry.kind == TKind::Folder)
            Directory(name, entry);
        else if (entry.kind == TKind::Missing || Once(entry))
            FTargets.files.push_back(name);  // the file command reports what is wrong with it
    }

private:
    // False when the file was taken already.
    bool Once(const TEntry& entry) { return FSeen.insert({entry.identity.device, entry.identity.inode}).second; }

    void Directory(const std::string& name, const TEntry& entry) {
        if (!Once(entry)) return;
        TFolderListing listing = ListFolder(name);
        if (!listing.openFailure.empty()) {
            Complain("Cannot open directory " + name + ": " + listing.openFailure);
            ++FTargets.failures;
            return;
        }
        if (!listing.readFailure.empty()) {
            Complain("Cannot read directory " + name + ": " + listing.readFailure);
            ++FTargets.failures;
        }
        std::sort(listing.names.begin(), listing.names.end());
        for (const std::string& entryName : listing.names)
            Entry(JoinName(name, entryName));
    }

    void Entry(const std::string& name) {
        const TEntry entry = ExamineEntry(name, false);
        switch (entry.kind) {
            case TKind::Missing:
                Complain("Cannot open file " + name + ": " + entry.reason);
                ++FTargets.failures;
                break;
            case TKind::Folder:
                Directory(name, entry);
                break;
            case TKind::Link:
                Complain("skipped " + name + ": a symbolic link");
                break;
            case TKind::Other:
                Complain("skipped " + name + ": not a regular file");
                break;
            case TKind::RegularFile:
                if (Once(entry)) FTargets.files.push_back(name);
                break;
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
