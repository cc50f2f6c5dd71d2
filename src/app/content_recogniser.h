// What a file's first bytes look like: recognised (a type the guard counts,
// or text long enough that chance cannot explain it) or not. The guard
// against encrypting twice asks this of a file and of what the password
// would make of it. A recogniser reads only bytes in memory; one per system
// (libmagic, or a narrower table where libmagic is not built).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "norvane/platform/exceptions.h"

namespace norvane {

// The recogniser cannot work (its database did not load).
class EContentError : public Exception {
public:
    using Exception::Exception;
};

struct TContentKind {
    bool recognised = false;
    // What the bytes look like ("PNG image data, 1 x 1, ...", "ASCII text");
    // empty when they are not recognised.
    std::string description;
    // Recognised as text (of a class below, or UTF-16) and not as a type.
    bool text = false;
};

class TContentRecogniser {
public:
    virtual ~TContentRecogniser() = default;
    // The kind of a file from its first bytes (the whole file when shorter
    // than kExaminedBytes).
    virtual TContentKind Recognise(std::span<const unsigned char> bytes) = 0;
};

// How much of a file is looked at: every signature the guard counts lies in
// its first bytes, and text is text from its start.
inline constexpr std::size_t kExaminedBytes = 4096;

// The system's recogniser, made on first use and kept for the process; raises
// EContentError when it cannot work. Its calls are serialised inside.
TContentRecogniser& SystemRecogniser();

// --- The rule both recognisers follow -------------------------------------
//
// A reading counts only when random bytes would give it by chance at most
// once in 2^24 (about one in seventeen million) readings: the chance that
// three fixed bytes occur where a signature expects them.

// Text in one of the classes that libmagic tells apart. Random bytes pass as
// text of a class with a chance of p^n for n bytes, p being the share of the
// 256 byte values the class admits (for UTF-8, the growth rate of the number
// of valid sequences); text counts from the length where p^n <= 2^-24.
struct TTextClass {
    const char* encoding;     // libmagic's name of the encoding
    const char* description;  // what the narrower recogniser says
    double chancePerByte;     // p
    std::size_t minimum;      // the shortest text that counts: the least n with p^n <= 2^-24
};

// ASCII, UTF-8, ISO-8859, and other 8-bit text, in that order.
std::span<const TTextClass> TextClasses();
// The class of libmagic's encoding name, or null for one that is not text.
const TTextClass* TextClassOf(std::string_view encoding);

// UTF-16 text as Windows editors save a "Unicode" file: a byte order mark
// (FF FE little-endian, FE FF big-endian), then code units that text holds:
// the ASCII text characters (those of libmagic's ASCII class), every other
// character from U+00A0 up to U+D7FF and from U+F900 up to U+FFFD except the
// noncharacters U+FDD0..U+FDEF, and pairs of surrogates; a high surrogate as
// the last unit is left out (the examined bytes may cut its pair). libmagic
// takes nearly any bytes after a mark for UTF-16, so this rule is the
// guard's own. Random bytes begin with one of the marks with a chance of
// 2^-15, and n random units are all text-like with a chance that falls as
// 0.8700^n (56,997 of the 65,536 units, and one pair in 4,096): together at
// most 2^-24 from kUtf16MinimumUnits units after the mark on.
inline constexpr std::size_t kUtf16MinimumUnits = 45;
// Whether the bytes are UTF-16 text of at least kUtf16MinimumUnits units.
bool CountsAsUtf16Text(std::span<const unsigned char> bytes);

// The types that count, by the MIME type libmagic gives; a type whose rule in
// libmagic checks fewer than three fixed bytes names the bytes it must begin
// with. A name ending in '*' stands for every type beginning so.
struct TCountedType {
    const char* mime;
    std::string_view leading;  // the bytes the file must begin with; empty: libmagic's rule suffices
};
std::span<const TCountedType> CountedTypes();
// Whether bytes of that MIME type (libmagic's) count as recognised.
bool CountsAsType(std::string_view mime, std::span<const unsigned char> bytes);

}  // namespace norvane
