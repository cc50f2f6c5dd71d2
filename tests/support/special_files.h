// Files of every kind that is not a regular file, for the tests of what may
// be read, written or replaced (POSIX).
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

namespace norvane::test {

// A Unix socket bound at `path`, listening when asked; its descriptor, or -1.
int BoundSocket(const std::string& path, bool listening = false);

// Makes, in the folder, a FIFO, a dangling symbolic link, a folder, a
// socket's file and, where the system lets a test make one, a character
// device with the null device's numbers; their names. What cannot be made
// fails the test.
std::vector<std::string> MakeSpecialFiles(const TempDir& dir);

}  // namespace norvane::test
