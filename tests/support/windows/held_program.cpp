// norvane.exe for the tests, with a hold point: the desktop program's own entry
// and code, its calls of WriteFile taken at link time (this file defines the
// import slot __imp_WriteFile, so kernel32's is never linked in). After the
// write that brings the bytes written to disk files to NORVANE_TEST_STOP_AT,
// the writing thread creates the file named by NORVANE_TEST_HELD_MARK and
// stands still there for good, until the test ends the process from outside
// (TerminateProcess, which no code of the program sees): the kill always
// comes in the middle of the file, whatever the machine's speed. A hold that
// no one ends ends the process itself after two minutes (a hang guard), so
// that a test that went away leaves no program behind. The bytes counted are
// the user's files' alone: a journal that a rewrite in place keeps passes
// through.
//
// No <windows.h> here: its declaration of WriteFile would claim the slot.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "held_writes.h"

extern "C" {
__declspec(dllimport) HANDLE __stdcall GetCurrentProcess();
__declspec(dllimport) BOOL __stdcall TerminateProcess(HANDLE process, UINT code);
}

namespace norvane::test {

void AfterWrite(HANDLE file, DWORD written) {
    static const char* const stopAt = std::getenv("NORVANE_TEST_STOP_AT");
    static std::mutex counting;  // the program writes on more than one thread
    static std::uint64_t total = 0;
    static bool held = false;
    if (!stopAt || written == 0 || GetFileType(file) != kDiskFile || IsJournal(file)) return;
    {
        const std::lock_guard<std::mutex> lock(counting);
        if (held) return;
        total += written;
        if (total < std::strtoull(stopAt, nullptr, 10)) return;
        held = true;
    }
    if (const char* mark = std::getenv("NORVANE_TEST_HELD_MARK")) std::ofstream(mark) << "held";
    Sleep(120000);
    TerminateProcess(GetCurrentProcess(), 3);
}

}  // namespace norvane::test

