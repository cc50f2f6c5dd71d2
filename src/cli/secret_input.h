// Reading a secret (a password, a key) from a file, a pipe or standard input
// straight into a secret text, with a bound on its length.
#pragma once

#include <cstddef>
#include <string>

#include "platform/secure_memory.h"

namespace norvane::cli {

// The longest password or key text the tool reads.
inline constexpr std::size_t kMaxSecretBytes = 64 * 1024;

// Reads the descriptor to its end (not to the size it reports) with read(2);
// `name` names it in messages. Raises EReadError for a read that fails, and
// for more than `limit` bytes; an interrupt (see terminal.h) ends the wait.
SecureString ReadSecret(int descriptor, const std::string& name, std::size_t limit = kMaxSecretBytes);

// The bytes of a file ("-": standard input), without one trailing "\n" or "\r\n".
SecureString ReadSecretFile(const std::string& name);

}  // namespace norvane::cli
