// A file command whose result replaces a file as a whole: written to a new
// file beside it, flushed to the disk and renamed over it, so that a crash at
// any moment leaves either the old file or the new one, never a mix.
#pragma once

#include <string>

#include "app/file_command.h"

namespace norvane {

enum class TReplaceTarget {
    // The result replaces the source itself; the source is held exclusively
    // meanwhile and its permission bits are kept.
    Source,
    // The result goes to another name; the source is only read and is never
    // the destination under another name.
    OtherFile,
};

// Transforms `source` into `destination` (equal to `source` for
// TReplaceTarget::Source). A temporary file is removed on every path that
// does not rename it into place.
TFileCommandResult TransformFileReplacing(const std::string& source, const std::string& destination,
                                          TReplaceTarget target, std::span<TCipherManager* const> managers,
                                          TProcessAction action, TFileCommandObserver* observer = nullptr,
                                          TFileKeyStream* keyStream = nullptr);

}  // namespace norvane
