// The guard against rewriting a file the wrong way. The file format has no
// header and encrypting is the same XOR as decrypting, so "Encrypt file" on a
// file already encrypted under the password decrypts it. The guard looks at
// the file's first bytes and at what the password would make of them, in
// memory, before anything is written: a file that is not recognised whose
// result would be is encrypted under this password; a recognised file whose
// result would not be is not encrypted. Anything else it cannot tell, and
// never stops.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/content_recogniser.h"
#include "norvane/app/session.h"
#include "norvane/platform/stream.h"

namespace norvane {

enum class TContentVerdict {
    EncryptedUnderThisPassword,  // the file is not recognised, its result would be
    NotEncrypted,                // the file is recognised, its result would not be
    CannotTell,                  // an empty file, random bytes, another password, an unknown type
};

struct TContentReading {
    TContentKind file;    // what the file's first bytes look like
    TContentKind result;  // what the password would make of them
    TContentVerdict Verdict() const;
};

// The first kExaminedBytes of the named file (all of a shorter one); raises as
// opening or reading it does ("Cannot open file ...").
SecureBytes FirstBytesOf(const std::string& name);
// The same of a file held open, read from its start; raises as reading does.
SecureBytes FirstBytesOf(TStream& file);

// What the file's first bytes and their decryption under the session's
// password look like. Decryption: encrypting is the same XOR, and when a
// cipher runs in another mode the question is what the file would decrypt to.
TContentReading ReadContent(TSession& session, std::span<const unsigned char> firstBytes,
                            TContentRecogniser& recogniser);

// Whether `action` would undo what the file holds: encrypting a file that is
// encrypted under this password, or decrypting one that is not encrypted.
bool GuardStops(TContentVerdict verdict, TProcessAction action);

// Why the guard stops `action` on the file:
// "FILE looks encrypted under this password already; encrypting it again would decrypt it",
// the name quoted where a character of it does not print (QuotedName).
std::string GuardReason(const std::string& name, TProcessAction action);

// The guard for one command on a named file: the reason it stops, or none
// when the command may go ahead. Beyond the first bytes it surveys the file
// (content_survey.h): a file partly encrypted under this password, left so
// by a command stopped part-way, is refused for both commands. Before
// encrypting a file plain at its start with a sample that looks random, it
// may generate up to `lookAhead` bytes of the key stream to decrypt that
// sample (kept for the command where the session's budget allows; 0: no more
// than the survey's own). A file that cannot be read goes ahead (the command
// itself then says why it cannot open it).
std::optional<std::string> GuardObjection(TSession& session, const std::string& name, TProcessAction action,
                                          TContentRecogniser& recogniser, std::int64_t lookAhead = 0);
// The same for a file that the command holds open, judged through the
// descriptor it rewrites: what is judged is what would be rewritten, whatever
// the name leads to meanwhile. `name` names it in the reason.
std::optional<std::string> GuardObjection(TSession& session, TStream& file, const std::string& name,
                                          TProcessAction action, TContentRecogniser& recogniser,
                                          std::int64_t lookAhead = 0);

}  // namespace norvane
