// The files a file command works on: the operands as given, or with
// --recursive every regular file below the directories among them, each with
// the way to reach it again without following a symbolic link.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "norvane/platform/folder.h"

namespace norvane::cli {

// A folder that a walk went through: its name in the folder above it (the
// name as given for the folder named), its identity as the walk saw it and
// the folder above; the files found below share their folders.
struct TWalkedFolder {
    std::shared_ptr<const TWalkedFolder> parent;  // null for the folder named
    std::string leaf;
    TFileIdentity identity;
    std::size_t depth = 0;  // folders between it and the one named; 0 for that one
};

struct TTarget {
    std::string name;  // as given, or as the walk joined it
    // For a file found below a folder named with --recursive: its folder, and
    // the file's leaf and identity as the walk saw them.
    struct TWalked {
        std::shared_ptr<const TWalkedFolder> folder;
        std::string leaf;
        TFileIdentity identity;
    };
    std::optional<TWalked> walked;
};

struct TTargets {
    std::vector<TTarget> files;
    std::size_t failures = 0;  // directories that could not be read
};

// With `recursive`, a directory operand (also through a symbolic link the
// user named) is walked in sorted byte order of names, depth first; below
// it, symbolic links and special files are reported as skipped, and a file
// reached twice (hard links, a folder named twice) is taken once, its other
// names reported as skipped. The walk keeps a stack, not a call, per level,
// and what it keeps grows with the depth as the names do; a folder deeper
// than the open-file limit allows (WalkDepthLimit) fails with a reason that
// says so, and the walk goes on with the rest.
TTargets CollectTargets(const std::vector<std::string>& operands, bool recursive);

// Reaches the files of a walk again, each through the folders the walk went
// through, never through a symbolic link, and only while every folder and the
// file are the ones the walk saw; the folders shared by consecutive files are
// opened once.
class TWalkedPlaces {
public:
    // Raises EFOpenError(name, reason) when a folder or the file is not what
    // the walk saw, or is a link now.
    TFilePlace Reach(const TTarget& target);

private:
    // The folders held open, the operand's first, with the folder of the walk each one is.
    std::vector<std::pair<std::shared_ptr<const TWalkedFolder>, std::shared_ptr<const TFolder>>> FChain;
};

// The first file that is named twice, under any name, or none.
std::optional<std::string> NamedTwice(const std::vector<TTarget>& files);

}  // namespace norvane::cli
