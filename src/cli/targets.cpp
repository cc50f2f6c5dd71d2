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

// The walk, depth first, with a stack of the folders it is in instead of a
// call per level: each holds its folder open and the sorted names still to
// look at. The name of the folder at the top is the one name kept; a level
// keeps only its length in it.
class TWalk {
public:
    explicit TWalk(TTargets& targets) : FTargets(targets), FDepthLimit(WalkDepthLimit()) {}

    void Operand(const std::string& name) {
        const TFolderEntry entry = ExaminePath(name, true);
        if (entry.kind != TKind::Folder) {
            if (entry.kind == TKind::Missing || Once(entry.identity))
                FTargets.files.push_back({name, std::nullopt});  // the file command reports what is wrong with it
            else if (FTargets.files[FSeen.at(entry.identity)].name != name)
                SkippedName(name, entry.identity);
            return;
        }
        std::unique_ptr<TFolder> folder;
        try {
            folder = std::make_unique<TFolder>(name);
        } catch (const Exception& e) {
            Fail("Cannot open directory " + QuotedName(name) + ": " + e.Reason());
            return;
        }
        FName = name;
        auto walked = std::make_shared<const TWalkedFolder>(TWalkedFolder{nullptr, name, folder->Identity(), 0});
        Enter(std::move(folder), std::move(walked));
        while (!FStack.empty()) {
            TLevel& level = FStack.back();
            FName.resize(level.nameLength);
            if (level.next == level.names.size()) {
                FStack.pop_back();
                continue;
            }
            const std::string leaf = std::move(level.names[level.next++]);
            Entry(level, leaf, JoinName(FName, leaf));
        }
    }

private:
    struct TLevel {
        std::unique_ptr<TFolder> folder;
        std::shared_ptr<const TWalkedFolder> walked;
        std::vector<std::string> names;  // sorted
        std::size_t next = 0;            // the next of them to look at
        std::size_t nameLength = 0;      // of the folder's name, at the start of FName
    };

    // False when the file was taken already, under its name or another.
    bool Once(const TFileIdentity& identity) { return FSeen.emplace(identity, FTargets.files.size()).second; }
    void SkippedName(const std::string& name, const TFileIdentity& identity) {
        Complain("skipped " + QuotedName(name) + ": another name of " +
                 QuotedName(FTargets.files[FSeen.at(identity)].name) + ", which is transformed once");
    }
    void Fail(const std::string& message) {
        Complain(message);
        ++FTargets.failures;
    }

    // Lists the folder FName names and puts it on the stack, unless it was walked already.
    void Enter(std::unique_ptr<TFolder> folder, std::shared_ptr<const TWalkedFolder> walked) {
        if (!FFolders.insert(walked->identity).second) return;
        TFolderListing listing = folder->List();
        if (!listing.openFailure.empty()) {
            const bool limit = OpenFileLimitReached(listing.openFailure);
            return Fail("Cannot open directory " + QuotedName(FName) + ": " +
                        (limit ? TooDeepReason(walked->depth) : listing.openFailure));
        }
        if (!listing.readFailure.empty())
            Fail("Cannot read directory " + QuotedName(FName) + ": " + listing.readFailure);
        std::sort(listing.names.begin(), listing.names.end());
        FStack.push_back({std::move(folder), std::move(walked), std::move(listing.names), 0, FName.size()});
    }

    void Entry(const TLevel& level, const std::string& leaf, const std::string& name) {
        const TFolderEntry entry = level.folder->Examine(leaf);
        switch (entry.kind) {
            case TKind::Missing:
                return Fail("Cannot open file " + QuotedName(name) + ": " + entry.reason);
            case TKind::Folder:
                return Subfolder(level, leaf, name);
            case TKind::Link:
                return Complain("skipped " + QuotedName(name) + ": a symbolic link");
            case TKind::Other:
                return Complain("skipped " + QuotedName(name) + ": not a regular file");
            case TKind::RegularFile:
                if (Once(entry.identity))
                    FTargets.files.push_back({name, TWalked{level.walked, leaf, entry.identity}});
                else
                    SkippedName(name, entry.identity);
                return;
        }
    }

    void Subfolder(const TLevel& level, const std::string& leaf, const std::string& name) {
        const std::size_t depth = level.walked->depth + 1;
        if (depth > FDepthLimit) return Fail("Cannot open directory " + QuotedName(name) + ": " + TooDeepReason(depth));
        std::unique_ptr<TFolder> below;
        try {
            below = std::make_unique<TFolder>(*level.folder, leaf, leaf);  // messages name it in full here
        } catch (const Exception& e) {
            const std::string reason = OpenFileLimitReached(e.Reason()) ? TooDeepReason(depth) : e.Reason();
            return Fail("Cannot open directory " + QuotedName(name) + ": " + reason);
        }
        auto walked =
            std::make_shared<const TWalkedFolder>(TWalkedFolder{level.walked, leaf, below->Identity(), depth});
        FName = name;
        Enter(std::move(below), std::move(walked));
    }

    TTargets& FTargets;
    const std::size_t FDepthLimit;
    std::vector<TLevel> FStack;
    std::string FName;                           // of the folder being entered or read
    std::map<TFileIdentity, std::size_t> FSeen;  // each file taken: its target
    std::set<TFileIdentity> FFolders;            // each folder walked
};

// The name of a walked folder, joined from the folder named down.
std::string NameOf(const std::vector<std::shared_ptr<const TWalkedFolder>>& chain, std::size_t last) {
    std::string name = chain[0]->leaf;
    for (std::size_t i = 1; i <= last; ++i)
        name = JoinName(name, chain[i]->leaf);
    return name;
}

}  // namespace

TTargets CollectTargets(const std::vector<std::string>& operands, bool recursive) {
    TTargets targets;
    // Without recursion the operands are taken as they stand, neither examined nor compared with
    // each other.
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
    std::vector<std::shared_ptr<const TWalkedFolder>> chain;  // the operand's first
    for (auto folder = walked.folder; folder; folder = folder->parent)
        chain.push_back(folder);
    std::reverse(chain.begin(), chain.end());
    std::size_t kept = 0;
    while (kept < FChain.size() && kept < chain.size() && FChain[kept].first == chain[kept])
        ++kept;
    FChain.resize(kept);
    for (std::size_t i = kept; i < chain.size(); ++i) {
        std::shared_ptr<const TFolder> folder;
        try {
            folder = i == 0 ? std::make_shared<const TFolder>(chain[0]->leaf)
                            : std::make_shared<const TFolder>(*FChain[i - 1].second, chain[i]->leaf, chain[i]->leaf);
        } catch (const Exception& e) {
            const std::string reason = OpenFileLimitReached(e.Reason()) ? TooDeepReason(i) : e.Reason();
            throw EFOpenError(target.name,
                              "its folder " + QuotedName(NameOf(chain, i)) + " cannot be reached: " + reason);
        }
        if (folder->Identity() != chain[i]->identity)
            throw EFOpenError(target.name,
                              "its folder " + QuotedName(NameOf(chain, i)) + " is no longer the one that was read");
        FChain.emplace_back(chain[i], std::move(folder));
    }
    return {FChain.back().second, walked.leaf, target.name};
}

std::optional<std::string> NamedTwice(const std::vector<TTarget>& files) {
    std::set<TFileIdentity> seen;
    for (const TTarget& file : files) {
        // A file without an identity is passed over. The name returned is that of the later of the
        // two.
        const auto identity = IdentityOfFile(file.name);
        if (identity && !seen.insert(*identity).second) return file.name;
    }
    return std::nullopt;
}

}  // namespace norvane::cli
