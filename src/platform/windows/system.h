// What the Windows platform code shares: names are UTF-8 inside the program
// and UTF-16 for the system, the system's messages come back as UTF-8, and a
// file's identity is read from its handle.
#pragma once

#include <string>
#include <string_view>

#include "norvane/platform/file_stream.h"

namespace norvane::windows {

// UTF-16 of UTF-8 text; raises EFOpenError(text, reason) for text that is not UTF-8.
std::wstring Wide(const std::string& utf8);
// UTF-8 of UTF-16 text.
std::string Narrow(std::wstring_view utf16);
// One argument of a command line, quoted so that CommandLineToArgvW and the
// C runtime give it back unchanged: backslashes are doubled only before a quote.
std::wstring QuotedArgument(const std::wstring& word);
// The system's message for an error code, without its trailing full stop and
// line end; a file held by another program has the same reason as on POSIX.
std::string Reason(unsigned long error);
// A handle of the system's, closed when it goes (unless it is invalid).
struct THandle {
    void* handle;
    ~THandle();
};

// The volume and file index of an open file.
TFileIdentity IdentityOfHandle(void* handle);
// Whether an open file (opened without following it) is a link that a folder
// walk never follows: a symbolic link or a junction.
bool IsLink(void* handle);
// The name an open file has now, without the "\\?\" the system puts before
// it; `fallback` when the system cannot tell.
std::string FinalNameOf(void* handle, const std::string& fallback);
// `leaf` in `folder`, joined with the system's separator.
std::string JoinPath(const std::string& folder, const std::string& leaf);
// Whether the name is a device's (CON, NUL, COM1, "aux.txt", "\\.\PIPE\..."):
// the system turns it into one, whatever folder it is given in.
bool IsDeviceName(const std::wstring& name);

}  // namespace norvane::windows
