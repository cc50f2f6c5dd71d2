// Starting a program on Windows with the standard handles that a test gives
// it: the one CreateProcessW of the test programs.
#pragma once

#include <windows.h>

#include <string>

namespace norvane::test {

// Starts `commandLine` (quoted as the C runtime splits it) with the three
// standard handles, which must be inheritable, in `folder` when it is not
// empty, with CreateProcess's `flags`; the process's handle, or null when it
// cannot start (GetLastError says why). Its id goes to `processId` when given.
HANDLE StartProcess(std::wstring commandLine, HANDLE in, HANDLE out, HANDLE err, DWORD flags,
                    const std::string& folder = "", DWORD* processId = nullptr);
// Waits for the process to end; its exit code. The handle stays open.
int WaitForExit(HANDLE process);

}  // namespace norvane::test
