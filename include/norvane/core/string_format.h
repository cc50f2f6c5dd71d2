// Text formats: classes that render bytes as text and read it back, their
// process-wide registry by format code, and the two conversion entry points.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/platform/exceptions.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {

class EStringFormat : public Exception {
public:
    using Exception::Exception;
};

// The format codes of the system: the code of each format class, and the two
// that stand for no class.
enum TFormatCode : std::int32_t {
    fcDefault = -1,  // the default format, DefaultStringFormat
    fcNone = 0,      // no text: every conversion gives the empty text
    fcCopy = 1,
    fcHex = 16,
    fcHexLower = 1016,
    fcMime64 = 4196,
    fcUU = 21845,
    fcXX = 22616,
};

// The root format: copies input to output. Each format class exists once, as
// the object Class() returns; callers use it as the class reference.
class TStringFormat {
public:
    virtual ~TStringFormat() = default;
    TStringFormat(const TStringFormat&) = delete;
    TStringFormat& operator=(const TStringFormat&) = delete;

    static const TStringFormat* Class();

    virtual const char* ClassName() const { return "TStringFormat"; }
    // Text in this format to bytes; called with length > 0 after IsValidInput.
    virtual SecureString DecodeText(const char* text, std::int64_t length) const;
    // Bytes to text in this format; called with length > 0 after IsValidInput.
    virtual SecureString EncodeBytes(const void* data, std::int64_t length) const;
    virtual std::string FormatName() const;
    virtual std::int32_t FormatCode() const { return fcCopy; }
    // Whether the input may be converted; toBytes: a text about to be decoded.
    virtual bool IsValidInput(const void* input, std::int64_t length, bool toBytes) const;
    virtual std::string_view SymbolTable() const { return {}; }

protected:
    TStringFormat() = default;
};

// The code that fcDefault stands for.
inline constexpr std::int32_t DefaultStringFormat = fcMime64;

// Registers the classes in order; a class whose code is registered already
// takes that class's place; null entries and fcDefault are skipped.
void RegisterStringFormats(std::initializer_list<const TStringFormat*> classes);
// The six formats of the system, in their start-up order (standard_formats.cpp).
void RegisterStandardStringFormats();
// The registered classes in order (empty before the first registration).
std::vector<const TStringFormat*> StringFormatRegistry();
// The first registered class with the code (fcDefault: the default), or null.
const TStringFormat* FindStringFormat(std::int32_t code);

// A negative length means: up to the first zero byte of the input.
SecureString BytesToText(const void* data, std::int64_t length, std::int32_t code);
SecureString TextToBytes(const char* text, std::int64_t length, std::int32_t code);
inline SecureString BytesToText(std::string_view data, std::int32_t code) {
    return BytesToText(data.data(), static_cast<std::int64_t>(data.size()), code);
}
inline SecureString TextToBytes(std::string_view text, std::int32_t code) {
    return TextToBytes(text.data(), static_cast<std::int64_t>(text.size()), code);
}

}  // namespace norvane
