// Bytes to text and back in every format: the same bytes, and a text of
// exactly the length the format writes.
#include "fuzz/fuzz_support.h"

using namespace norvane;

namespace {

std::int64_t TextLength(std::int32_t code, std::int64_t n) {
    switch (code) {
        case 16:
        case 1016:
            return 2 * n;
        case 4196:
            return (n + 2) / 3 * 4;
        case 21845:
        case 22616:
            return n / 45 * 61 + (n % 45 ? 1 + (n % 45 + 2) / 3 * 4 : 0);
        default:
            return n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::RegisterOnce();
    if (size < 2) return 0;
    static constexpr std::int32_t kCodes[] = {1, 16, 1016, 4196, 21845, 22616};
    const std::int32_t code = kCodes[data[0] % 6];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const SecureString text = BytesToText(bytes, code);
    if (static_cast<std::int64_t>(text.size()) != TextLength(code, static_cast<std::int64_t>(bytes.size())))
        fuzz::Fail("text of the wrong length");
    if (TextToBytes(text, code) != bytes) fuzz::Fail("round trip changed the bytes");
    return 0;
}
