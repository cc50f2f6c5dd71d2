// Where the password of encrypt and decrypt comes from, and its bytes: a
// password file or descriptor holds text (UTF-8, or UTF-16 with a byte-order
// mark), converted to Windows-1252 as a typed password is, unless
// --raw-password takes its bytes as they stand.
#pragma once

#include <optional>
#include <string>

#include "cli/command_options.h"
#include "norvane/app/session.h"
#include "norvane/core/password_text.h"
#include "norvane/platform/secure_memory.h"

namespace norvane::cli {

// Why `text` ("the password in file pw.txt") cannot be a password; `source`
// names where it came from, for a character outside the code page.
std::string PasswordTextRefusal(TPasswordTextFault fault, const std::string& text, const std::string& source);

// Whether the password will be read from standard input.
bool PasswordFromStandardInput(const TPasswordOptions& options);

// The password's bytes for the key chain. Raises Exception when it cannot be
// read or converted. An empty typed password is taken, with a warning; an
// empty one from a file or descriptor only with --empty-password.
SecureString ObtainPassword(const TPasswordOptions& options, bool confirm);

// A session keyed with that password, or none when an interrupt ended the
// wait for it (the caller ends as interrupted); other failures raise.
std::optional<TSession> SessionUnlessInterrupted(const TPasswordOptions& options, bool confirm);

}  // namespace norvane::cli
