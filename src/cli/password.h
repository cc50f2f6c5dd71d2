// Where the password of encrypt and decrypt comes from, and its bytes: a
// password file or descriptor holds text (UTF-8, or UTF-16 with a byte-order
// mark), converted to Windows-1252 as a typed password is, unless
// --raw-password takes its bytes as they stand.
#pragma once

#include "cli/command_table.h"
#include "norvane/platform/secure_memory.h"

namespace norvane::cli {

// Whether the password will be read from standard input.
bool PasswordFromStandardInput(const TOptions& options);

// The password's bytes for the key chain. Raises Exception when it cannot be
// read or converted; an empty password is taken, with a warning.
SecureString ObtainPassword(const TOptions& options, bool confirm);

}  // namespace norvane::cli
