// What the Windows test builds with a hold point share: their calls of
// WriteFile taken at link time (this header defines the import slot
// __imp_WriteFile, so kernel32's is never linked in; one program's one source
// includes it) and passed on to kernel32's, each written count then handed
// to the program's own AfterWrite; and what tells the user's files from a
// journal that a rewrite in place keeps.
//
// No <windows.h> here or before it: its declaration of WriteFile would claim
// the slot.
#pragma once

#include <string>

extern "C" {
using BOOL = int;
using DWORD = unsigned long;
using UINT = unsigned int;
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

namespace norvane::test {

inline constexpr DWORD kDiskFile = 1;  // FILE_TYPE_DISK

// Whether the file is a journal of a rewrite in place (by its name).
inline bool IsJournal(HANDLE file) {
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

// Defined by the program: called after each write that wrote something.
void AfterWrite(HANDLE file, DWORD written);

}  // namespace norvane::test

extern "C" inline BOOL __stdcall HeldWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written,
                                               void* overlapped) {
    static const auto real =
        reinterpret_cast<TWriteFile>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WriteFile"));
    const BOOL done = real(file, buffer, count, written, overlapped);
    if (done && written) norvane::test::AfterWrite(file, *written);
    return done;
}
