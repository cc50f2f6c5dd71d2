// What norvane-cli makes of what files hold: the guard before encrypt and
// decrypt rewrite a file, and the check command, which only looks.
#pragma once

#include <optional>
#include <string>

#include "norvane/app/session.h"
#include "norvane/platform/stream.h"

namespace norvane::cli {

// The guard's refusal of encrypting (or decrypting) the file `name`, as the
// tool reports it, or none when it goes ahead; the file is judged through the
// descriptor that the command holds open to rewrite or read it. When files
// cannot be recognised at all (the file type database is missing), says so
// once and lets every file go ahead.
std::optional<std::string> GuardRefusal(TSession& session, TStream& file, const std::string& name, bool encrypt);

}  // namespace norvane::cli
