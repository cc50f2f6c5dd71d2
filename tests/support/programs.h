// The programs under test, where this build made them. Each test program
// gets a file of them written by the build (tests/CMakeLists.txt), so that no
// other file's compilation depends on where the build folder is; a program
// uses only the names that its file defines.
#pragma once

namespace norvane::test {

extern const char kCliPath[];                // norvane-cli
extern const char kCliHeldPath[];            // norvane-cli with hold points (support/*/held_cli.cpp)
extern const char kGuiPath[];                // the desktop program
extern const char kGuiHeldPath[];            // the desktop program with the hold point (support/*/held_*.cpp)
extern const char kFailingFolderSyncPath[];  // a folder flush that fails, loaded with LD_PRELOAD

}  // namespace norvane::test
