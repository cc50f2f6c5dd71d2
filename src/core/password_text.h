// A password's text as a file holds it, whatever editor saved it: UTF-8 with
// or without a byte-order mark, or UTF-16 (little- or big-endian) with one.
// The text, less one trailing line end, becomes the Windows-1252 bytes that
// the same password typed gives.
#pragma once

#include <string_view>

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

}  // namespace norvane
