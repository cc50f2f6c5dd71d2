// Walking the directories of --recursive through folders held open, and
// reaching the files found again the same way; symbolic links below an
// operand are never followed, neither while walking nor afterwards.
#include "cli/targets.h"

#include <algorithm>
#include <map>
#include <set>

#include "cli/cli.h"
#include "cli/system.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/exceptions.h"
#include "norvane/platform/file_stream.h"

namespace norvane::cli {
namespace {

using TKind = TFolderEntry::TKind;
using TWalked = TTarget::TWalked;

class TWalk {
public:
    explicit TWalk(TTargets& targets) : FTargets(targets) {}

    void Operand(const std::string& name) {
        const TFolderEntry entry = ExaminePath(name, true);
        if (entry.kind != TKind::Folder) {
            if (entry.kind == TKind::Missing || Once(entry.identity, name))
                FTargets.files.push_back({name, std::nullopt});  // the file command reports what is wrong with it
            else if (FSeen.at(entry.identity) != name)
                SkippedName(name, entry.identity);
            return;
        }
        std::optional<TFolder> folder;
        try {
            folder.emplace(name);
        } catch (const Exception& e) {
            Fail("Cannot open directory " + QuotedName(name) + ": " + e.Reason());
            return;
        }
        Directory(*folder, name, TWalked{name, {}, {folder->Identity()}, {}, {}});
    }

private:
    // False when the file or folder was taken already, under `name` or another.
    bool Once(const TFileIdentity& identity, const std::string& name) {
        return FSeen.emplace(identity, name).second;
    }
    void SkippedName(const std::string& name, const TFileIdentity& identity) {
        Complain("skipped " + QuotedName(name) + ": another name of " + QuotedName(FSeen.at(identity)) + ", which is transformed once");
    }
    void Fail(const std::string& message) {
        Complain(message);
        ++FTargets.failures;
    }

    void Directory(const TFolder& folder, const std::string& name, const TWalked& path) {
        if (!Once(folder.Identity(), name)) return;
        TFolderListing listing = folder.List();
        if (!listing.openFailure.empty()) return Fail("Cannot open directory " + QuotedName(name) + ": " + listing.openFailure);
        if (!listing.readFailure.empty()) Fail("Cannot read directory " + QuotedName(name) + ": " + listing.readFailure);
        std::sort(listing.names.begin(), listing.names.end());
        for (const std::string& leaf : listing.names)
            Entry(folder, leaf, JoinName(name, leaf), path);
    }

    void Entry(const TFolder& folder, const std::string& leaf, const std::string& name, const TWalked& path) {
        const TFolderEntry entry = folder.Examine(leaf);
        switch (entry.kind) {
            case TKind::Missing:
                return Fail("Cannot open file " + QuotedName(name) + ": " + entry.reason);
            case TKind::Folder:
                return Subfolder(folder, leaf, name, path);
            case TKind::Link:
                return Complain("skipped " + QuotedName(name) + ": a symbolic link");
            case TKind::Other:
                return Complain("skipped " + QuotedName(name) + ": not a regular file");
            case TKind::RegularFile:
                if (Once(entry.identity, name)) {
                    TWalked file = path;
                    file.leaf = leaf;
                    file.identity = entry.identity;
                    FTargets.files.push_back({name, std::move(file)});
                } else {
                    SkippedName(name, entry.identity);
                }
                return;
        }
    }

    void Subfolder(const TFolder& folder, const std::string& leaf, const std::string& name, const TWalked& path) {
        std::optional<TFolder> below;
        try {
            below.emplace(folder, leaf, name);
        } catch (const Exception& e) {
            return Fail("Cannot open directory " + QuotedName(name) + ": " + e.Reason());
        }
        TWalked deeper = path;
        deeper.folders.push_back(leaf);
        deeper.folderIdentities.push_back(below->Identity());
        Directory(*below, name, deeper);
    }

    TTargets& FTargets;
    std::map<TFileIdentity, std::string> FSeen;  // the first name of each
};

}  // namespace

TTargets CollectTargets(const std::vector<std::string>& operands, bool recursive) {
    TTargets targets;
    if (!recursive) {
        for (const std::string& operand : operands)
            targets.files.push_back({operand, std::nullopt});
        return targets;
    }
    TWalk walk(targets);
    for (const std::string& operand : operands)
        walk.Operand(operand);
    return targets;
}

TFilePlace TWalkedPlaces::Reach(const TTarget& target) {
    const TWalked& walked = *target.walked;
    std::vector<std::string> names{walked.operand};
    for (const std::string& folder : walked.folders)
        names.push_back(JoinName(names.back(), folder));
    std::size_t kept = 0;
    while (kept < FChain.size() && kept < names.size() && FChain[kept].first == names[kept])
        ++kept;
    FChain.resize(kept);
    for (std::size_t i = kept; i < names.size(); ++i) {
        std::shared_ptr<const TFolder> folder;
        try {
            folder = i == 0 ? std::make_shared<const TFolder>(names[0])
                            : std::make_shared<const TFolder>(*FChain[i - 1].second, walked.folders[i - 1], names[i]);
        } catch (const Exception& e) {
            throw EFOpenError(target.name, "its folder " + QuotedName(names[i]) + " cannot be reached: " + e.Reason());
        }
        if (folder->Identity() != walked.folderIdentities[i])
            throw EFOpenError(target.name, "its folder " + QuotedName(names[i]) + " is no longer the one that was read");
        FChain.emplace_back(names[i], std::move(folder));
    }
    return {FChain.back().second, walked.leaf, target.name};
}

std::optional<std::string> NamedTwice(const std::vector<TTarget>& files) {
    std::set<TFileIdentity> seen;
    for (const TTarget& file : files) {
        const auto identity = IdentityOfFile(file.name);
        if (identity && !seen.insert(*identity).second) return file.name;
    }
    return std::nullopt;
}

}  // namespace norvane::cli
