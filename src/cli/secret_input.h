// Reading a secret (a password, a key) from a file, a pipe, a descriptor or
// standard input straight into a secret text, with a bound on its length.
#pragma once

#include <cstddef>
#include <string>

#include "platform/secure_memory.h"

namespace norvane::cli {

// The longest password or key text the tool reads.
inline constexpr std::size_t kMaxSecretBytes = 64 * 1024;

// Reads the descriptor to its end (not to the size it reports).
// `source` names it in messages ("file pw.txt", "standard input") and `what`
// names its content ("password"). With `dropLineEnd`, one trailing "\n" or
// "\r\n" is not part of it. Raises EReadError for a read that fails, for an
// interrupt (see terminal.h), and for more than `limit` bytes.
SecureString ReadSecret(int descriptor, const std::string& source, const std::string& what,
                        std::size_t limit = kMaxSecretBytes, bool dropLineEnd = false);

// The bytes of a file ("-": standard input), without one trailing "\n" or "\r\n".
SecureString ReadSecretFile(const std::string& name, const std::string& what, std::size_t limit = kMaxSecretBytes);
// The bytes of an open descriptor, without one trailing line end; it stays open.
SecureString ReadSecretDescriptor(int descriptor, const std::string& what, std::size_t limit = kMaxSecretBytes);

}  // namespace norvane::cli
