// Bytes to text and back in every format: the same bytes, and a text of
// exactly the length the format writes.
#include "fuzz/fuzz_support.h"

using namespace norvane;

namespace {

std::int64_t TextLength(std::int32_t code, std::int64_t n) {
    switch (code) {
        case fcHex:
        case fcHexLower:
            return 2 * n;
        case fcMime64:
            return (n + 2) / 3 * 4;
        case fcUU:
        case fcXX:
            return n / 45 * 61 + (n % 45 ? 1 + (n % 45 + 2) / 3 * 4 : 0);
        default:
            return n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::RegisterOnce();
    if (size < 2) return 0;
    const std::int32_t code = fuzz::kFormatCodes[data[0] % std::size(fuzz::kFormatCodes)];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const SecureString text = BytesToText(bytes, code);
    if (static_cast<std::int64_t>(text.size()) != TextLength(code, static_cast<std::int64_t>(bytes.size())))
        fuzz::Fail("text of the wrong length");
    if (TextToBytes(text, code) != bytes) fuzz::Fail("round trip changed the bytes");
    return 0;
}
