// A file command whose result replaces a file as a whole: written to a new
// file beside it, flushed to the disk and renamed over it, so that a crash at
// any moment leaves either the old file or the new one, never a mix.
#pragma once

#include <string>

#include "app/file_command.h"

namespace norvane {

enum class TReplaceTarget {
    // The result replaces the source itself; the source is held exclusively
    // meanwhile. The new file keeps the source's permission bits (read, write
    // and execute for owner, group and others) and, where the process may, its
    // owner and group; set-user-ID, set-group-ID and sticky bits are dropped.
    Source,
    // The result goes to another name, replacing a regular file of that name
    // (whose permission bits it keeps); the source is only read and is never
    // the destination under another name.
    OtherFile,
    // The result goes to a name where no file may be: one that appears there
    // meanwhile is not replaced either.
    NewFile,
};

// Transforms `source` into `destination` (equal to `source` for
// TReplaceTarget::Source). A destination that exists and is not a regular
// file (a device, a pipe, a socket, a symbolic link leading nowhere) is
// refused before any work, and so is one that another run holds. A symbolic
// link is kept: the file it leads to is replaced. Before the final rename the
// destination's name is checked to still lead to the file that was there:
// when another file was put there meanwhile, the run fails and leaves it
// alone. A temporary file is removed on every path that does not rename it
// into place.
TFileCommandResult TransformFileReplacing(const std::string& source, const std::string& destination,
                                          TReplaceTarget target, std::span<TCipherManager* const> managers,
                                          TProcessAction action, TFileCommandObserver* observer = nullptr,
                                          TFileKeyStream* keyStream = nullptr);

}  // namespace norvane
