// Reading a secret (a password, a key) from a file, a pipe, a descriptor or
// standard input straight into a secret text, with a bound on its length.
#pragma once

#include <cstddef>
#include <string>

#include "norvane/platform/exceptions.h"
#include "norvane/platform/secure_memory.h"

namespace norvane::cli {

// The longest password or key text the tool reads.
inline constexpr std::size_t kMaxSecretBytes = 64 * 1024;

// What becomes of one trailing line end ("\r\n", "\n" or "\r") of a file or descriptor.
enum class TLineEnd {
    // Not part of the bytes.
    Dropped,
    // Kept, for a text that is decoded before its line end is dropped: room
    // is left beyond the limit for UTF-16 (twice the bytes, its byte-order
    // mark and line end), and the caller bounds the decoded text (SecretTooLong).
    KeptForDecoding,
};

// Reads the descriptor to its end (not to the size it reports).
// `source` names it in messages ("file pw.txt", "standard input") and `what`
// names its content ("password"). With `dropLineEnd`, one trailing "\r\n",
// "\n" or "\r" is not part of it. Raises EReadError for a read that fails, for an
// interrupt (see terminal.h), and for more than `limit` bytes.
SecureString ReadSecret(int descriptor, const std::string& source, const std::string& what,
                        std::size_t limit = kMaxSecretBytes, bool dropLineEnd = false);

// The bytes of a file ("-": standard input).
SecureString ReadSecretFile(const std::string& name, const std::string& what, std::size_t limit = kMaxSecretBytes,
                            TLineEnd lineEnd = TLineEnd::Dropped);
// The bytes of an open descriptor; it stays open. A descriptor that could
// never give a byte (NeverReadable) is refused at once with EReadError.
SecureString ReadSecretDescriptor(int descriptor, const std::string& what, std::size_t limit = kMaxSecretBytes,
                                  TLineEnd lineEnd = TLineEnd::Dropped);
// How the two above name their source in messages: "file NAME", "standard
// input", "descriptor N".
std::string SecretSourceName(const std::string& name);
std::string SecretSourceName(int descriptor);

// The failure of a secret longer than `limit`.
// Reads the descriptor to its end as ReadSecretFile reads a file, its bytes
// named `source` in messages.
SecureString ReadSecretSource(int descriptor, const std::string& source, const std::string& what,
                              TLineEnd lineEnd = TLineEnd::Dropped);

EReadError SecretTooLong(const std::string& source, const std::string& what, std::size_t limit);

}  // namespace norvane::cli
