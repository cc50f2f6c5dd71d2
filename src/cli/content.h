// What norvane-cli makes of what files hold: the guard before encrypt and
// decrypt rewrite a file, and the check command, which only looks.
#pragma once

#include <optional>
#include <string>

#include "norvane/app/session.h"

namespace norvane::cli {

// The guard's refusal of encrypting (or decrypting) the file, as the tool
// reports it, or none when it goes ahead. When files cannot be recognised at
// all (the file type database is missing), says so once and lets every file go ahead.
std::optional<std::string> GuardRefusal(TSession& session, const std::string& file, bool encrypt);

}  // namespace norvane::cli
