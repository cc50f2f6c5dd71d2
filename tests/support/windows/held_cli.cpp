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

extern "C" {
using BOOL = int;
using DWORD = unsigned long;
using HANDLE = void*;
using TWriteFile = BOOL(__stdcall*)(HANDLE, const void*, DWORD, DWORD*, void*);
__declspec(dllimport) void* __stdcall GetModuleHandleW(const wchar_t* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) DWORD __stdcall GetFileType(HANDLE file);
__declspec(dllimport) void __stdcall Sleep(DWORD milliseconds);
__declspec(dllimport) DWORD __stdcall GetFinalPathNameByHandleW(HANDLE file, wchar_t* path, DWORD length, DWORD flags);

BOOL __stdcall HeldWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped);
void* __imp_WriteFile = reinterpret_cast<void*>(&HeldWriteFile);
}

namespace {

constexpr DWORD kDiskFile = 1;  // FILE_TYPE_DISK

// Whether the file is a journal of a rewrite in place (by its name).
bool IsJournal(HANDLE file) {
    wchar_t path[1024];
    const DWORD length = GetFinalPathNameByHandleW(file, path, 1024, 0);
    if (length == 0 || length >= 1024) return false;
    const std::wstring name(path, length);
    const std::size_t leaf = name.find_last_of(L"\\/");
    const std::wstring last = leaf == std::wstring::npos ? name : name.substr(leaf + 1);
    static const std::wstring beside = L".norvane-journal-", inStateFolder = L".journal";
    return last.rfind(beside, 0) == 0 ||
           (last.size() >= inStateFolder.size() &&
            last.compare(last.size() - inStateFolder.size(), inStateFolder.size(), inStateFolder) == 0);
}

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

}  // namespace

extern "C" BOOL __stdcall HeldWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written,
                                        void* overlapped) {
    static const auto real =
        reinterpret_cast<TWriteFile>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WriteFile"));
    const BOOL done = real(file, buffer, count, written, overlapped);
    if (done && written) AfterWrite(file, *written);
    return done;
}

// The tool's journal regions, set before its entry runs.
namespace {
[[maybe_unused]] const bool kRegionSet = (norvane::SetFileCommandRegionSize(norvane::test::kHeldJournalRegion), true);
}  // namespace
