// A password's text as a file holds it, whatever editor saved it: UTF-8 with
// or without a byte-order mark, or UTF-16 (little- or big-endian) with one.
// The text, less one trailing line end ("\r\n", "\n" or "\r"), becomes the
// Windows-1252 bytes that the same password typed gives; a list of passwords
// is read the same way, one a line.
#pragma once

#include <string_view>
#include <functional>

#include "norvane/platform/secure_memory.h"

namespace norvane {

enum class TPasswordTextFault {
    None,
    // Bytes that are not UTF-8 but could be a Windows-1252 text: taken as
    // they stand, they may be the password.
    NotUtf8,
    // Bytes that are no text in any encoding taken.
    NotText,
    // A zero byte without a byte-order mark: UTF-16 saved without one, most likely.
    ZeroByte,
    // After a UTF-16 byte-order mark: an odd number of bytes, an unpaired
    // surrogate or a zero character.
    NotUtf16,
    // A character that Windows-1252 lacks.
    OutsideCodePage,
};

struct TPasswordText {
    SecureString bytes;  // the Windows-1252 bytes, when there is no fault
    TPasswordTextFault fault = TPasswordTextFault::None;
};

// Decodes the file's bytes (line end included) into the password's bytes.
TPasswordText DecodePasswordText(std::string_view fileBytes);

// A list of passwords, one a line, as a password file's text is decoded; a
// line ends with "\r\n", "\n" or "\r". Calls `line` with each line's
// password (or its fault) in order until it returns false. Gives the fault of
// a list that as a whole is no text, before any line: an odd number of bytes
// after UTF-16's byte-order mark, or a zero byte without a byte-order mark.
// With `raw` each line is its bytes as they stand.
TPasswordTextFault ForEachPasswordLine(std::string_view fileBytes, bool raw,
                                       const std::function<bool(TPasswordText&)>& line);

}  // namespace norvane
