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

struct TTarget {
    std::string name;  // as given, or as the walk joined it
    // For a file found below a folder named with --recursive: the folder
    // named, the folders below it down to the file's, the identities of all
    // of them as the walk saw them, and the file's leaf and identity.
    struct TWalked {
        std::string operand;
        std::vector<std::string> folders;
        std::vector<TFileIdentity> folderIdentities;  // the operand's first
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
// names reported as skipped.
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
    std::vector<std::pair<std::string, std::shared_ptr<const TFolder>>> FChain;  // by name, the operand's first
};

// The first file that is named twice, under any name, or none.
std::optional<std::string> NamedTwice(const std::vector<TTarget>& files);

}  // namespace norvane::cli
