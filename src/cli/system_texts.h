// What the help and the messages say that differs between systems: where a
// password can come from and how an interrupt ends the tool. One definition
// per system (posix/texts.cpp, windows/texts.cpp).
#pragma once

namespace norvane::cli {

// Whether the tool takes --password-fd. A POSIX shell hands a program open
// descriptors; a Windows program inherits none but its standard handles.
extern const bool kPasswordDescriptors;
// The help of --password-file.
extern const char* const kPasswordFileHelp;
// The usage error of --raw-password without a password source.
extern const char* const kRawPasswordNeedsSource;

}  // namespace norvane::cli
