// Text to bytes in every format, through the validity test and straight into
// each decoder: no crash, and never more bytes than the format allows.
#include "norvane/core/format_hex.h"
#include "norvane/core/format_mime64.h"
#include "norvane/core/format_uu.h"
#include "fuzz/fuzz_support.h"

using namespace norvane;

namespace {

// The most bytes a text of `length` characters may give in a format.
std::int64_t MostBytes(std::int32_t code, std::int64_t length) {
    switch (code) {
        case fcHex:
        case fcHexLower:
            return length / 2;
        case fcMime64:
        case fcDefault:
            return (length + 3) / 4 * 3;
        default:
            return length;  // copy, UU and XX
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::RegisterOnce();
    if (size == 0) return 0;
    const std::int32_t code = fuzz::FormatCode(data[0]);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<std::int64_t>(size - 1);
    try {
        const SecureString bytes = TextToBytes(text, length, code);
        if (static_cast<std::int64_t>(bytes.size()) > MostBytes(code, length)) fuzz::Fail("too many bytes");
    } catch (const EStringFormat&) {
    }
    // The decoders on their own, without the validity test in front.
    if (length > 0) {
        for (const TStringFormat* format : {TStringFormat_HEX::Class(), TStringFormat_MIME64::Class(),
                                            TStringFormat_UU::Class(), TStringFormat_XX::Class()}) {
            try {
                const SecureString bytes = format->DecodeText(text, length);
                if (static_cast<std::int64_t>(bytes.size()) > MostBytes(format->FormatCode(), length))
                    fuzz::Fail("decoder gave too many bytes");
            } catch (const EStringFormat&) {
            }
        }
    }
    return 0;
}
