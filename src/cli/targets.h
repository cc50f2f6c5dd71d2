// The files a file command works on: the operands as given, or with
// --recursive every regular file below the directories among them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norvane::cli {

struct TTargets {
    std::vector<std::string> files;
    std::size_t failures = 0;  // directories that could not be read
};

// With `recursive`, a directory operand (also through a symbolic link the
// user named) is walked in sorted byte order of names, depth first; below
// it, symbolic links and special files are reported as skipped, and a file
// reached twice (hard links, a folder named twice) is taken once.
TTargets CollectTargets(const std::vector<std::string>& operands, bool recursive);

// The first file that is named twice, under any name, or none.
std::optional<std::string> NamedTwice(const std::vector<std::string>& files);

}  // namespace norvane::cli
