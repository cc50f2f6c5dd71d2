// norvane-cli.exe for the tests, with a hold point: the tool's own entry and
// code, its calls of WriteFile taken at link time (this file defines the
// import slot __imp_WriteFile, so kernel32's is never linked in). After the
// write that brings the bytes written to disk files to NORVANE_TEST_STOP_AT,
// the tool creates the file named by NORVANE_TEST_HELD_MARK and stands still
// until an interrupt (Ctrl-C, Ctrl-Break) has arrived, then goes on: the key
// always comes in the middle of the file, whatever the machine's speed. A
// hold that no interrupt ends lets go after two minutes (a hang guard). The
// bytes counted are the user's files' alone: a journal that a rewrite in
// place keeps passes through.
//
// No <windows.h> here: its declaration of WriteFile would claim the slot.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cli/terminal.h"

#include "app/journaled_rewrite.h"
#include "../held_region.h"

#include "held_writes.h"

namespace norvane::test {

void AfterWrite(HANDLE file, DWORD written) {
    static const char* const stopAt = std::getenv("NORVANE_TEST_STOP_AT");
    static std::uint64_t total = 0;
    static bool held = false;
    if (!stopAt || held || written == 0 || GetFileType(file) != kDiskFile || IsJournal(file)) return;
    total += written;
    if (total < std::strtoull(stopAt, nullptr, 10)) return;
    held = true;
    if (const char* mark = std::getenv("NORVANE_TEST_HELD_MARK")) std::ofstream(mark) << "held";
    for (int waited = 0; norvane::cli::InterruptSignal() == 0 && waited < 120000; waited += 10)
        Sleep(10);
}

}  // namespace norvane::test

// The tool's journal regions, set before its entry runs.
namespace {
[[maybe_unused]] const bool kRegionSet = (norvane::SetFileCommandRegionSize(norvane::test::kHeldJournalRegion), true);
}  // namespace
