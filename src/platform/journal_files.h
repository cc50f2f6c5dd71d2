// What a journal needs of the file system beyond an open stream: the user's
// state folder, a new file only its owner may read, a removal made durable,
// and whether a folder takes new files. One implementation per platform
// (posix/, windows/).
#pragma once

#include <string>

#include "norvane/platform/file_stream.h"

namespace norvane {

// The user's state folder, without a separator at its end: $XDG_STATE_HOME
// when it is an absolute name, else ~/.local/state (POSIX); %LOCALAPPDATA%
// (Windows). Empty when the system names none.
std::string UserStateFolder();

// Creates `name`, which must not exist, for reading and writing, readable and
// writable by its owner alone (POSIX: mode 0600, a link at the name refused),
// hidden where the system marks files so (Windows) when `hidden`; then, when
// `nameMustLast`, flushes its folder, so that the name lasts a power cut.
// Raises EFCreateError(name, reason).
TNativeHandle CreatePrivateFile(const std::string& name, bool hidden, bool nameMustLast = true);

// Removes `name` and flushes its folder, so that the removal lasts; the
// system's reason when that fails, "" otherwise (also when nothing was there).
std::string RemoveFileDurably(const std::string& name);

// Removes `name`, its folder not flushed: for a file whose removal may be
// lost by a power cut (a pointer that then names nothing); the system's
// reason when that fails, "" otherwise (also when nothing was there).
std::string RemoveFileUnflushed(const std::string& name);

// Whether this process may create files in `folder` (POSIX: write and search
// permission; Windows: a probe file made and removed).
bool FolderTakesNewFiles(const std::string& folder);

// Makes `folder` and any missing folder above it, the new ones for the owner
// alone; false when it is not there afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace norvane
