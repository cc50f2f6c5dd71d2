// Base64 writing without line breaks, and the reading that pads the text to a
// multiple of four characters and skips the separators of its table.
#include "norvane/core/format_mime64.h"

#include <algorithm>

namespace norvane {
namespace {

// The 64 symbols, the padding symbol, then characters that are accepted and skipped.
constexpr std::string_view kMime64Table =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="
    " $()[]{},;:-_\\*\"'\t\n\r";
static_assert(kMime64Table.size() == 85);

// Position of "=" in the table. The values 0 to 63 stand before it, so it also marks the end of
// the data symbols.
constexpr int kPadding = 64;

}  // namespace

const TStringFormat* TStringFormat_MIME64::Class() {
    static const TStringFormat_MIME64 instance;
    return &instance;
}

std::string_view TStringFormat_MIME64::SymbolTable() const {
    return kMime64Table;
}

SecureString TStringFormat_MIME64::EncodeBytes(const void* data, std::int64_t length) const {
    const auto* bytes = static_cast<const unsigned char*>(data);
    SecureString text;
    // Four symbols for each started group of three bytes: 4 bytes need 6 / 3 * 4 = 8.
    text.reserve(static_cast<std::size_t>((length + 2) / 3 * 4));
    for (std::int64_t i = 0; i < length; i += 3) {
        const std::int64_t present = std::min<std::int64_t>(3, length - i);
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (present > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
        if (present > 2) group |= bytes[i + 2];
        // A group of n bytes fills n + 1 symbols and the rest are padding. The single byte 0x41
        // gives the group 0x410000, whose first two symbols are both 16, hence "QQ==".
        for (int k = 0; k < 4; ++k)
            text += k <= present ? kMime64Table[(group >> (18 - 6 * k)) & 63] : kMime64Table[kPadding];
    }
    return text;
}

SecureString TStringFormat_MIME64::DecodeText(const char* text, std::int64_t length) const {
    int symbolOf[256];
    for (int& symbol : symbolOf)
        symbol = -1;
    for (int i = 0; i <= kPadding; ++i)
        symbolOf[static_cast<unsigned char>(kMime64Table[i])] = i;

    // The padded length counts skipped characters too.
    const std::int64_t padded = (length + 3) / 4 * 4;
    // Starts as the most the padded text could hold and loses one for each padding symbol met.
    // "QQ" is padded to 4 characters, so 3 bytes are expected and the two paddings leave 1.
    std::int64_t expected = padded * 3 / 4;
    // Each group writes three bytes even when fewer are kept, so the buffer has three to spare.
    SecureString bytes(static_cast<std::size_t>(expected + 3), '\0');
    std::int64_t p = 0;
    std::int64_t in = 0;
    // Positions past the end of the text read as padding, which supplies any "=" that the text
    // leaves out.
    auto symbolAt = [&](std::int64_t i) {
        return i < length ? symbolOf[static_cast<unsigned char>(text[i])] : kPadding;
    };
    while (expected > 0) {
        std::uint32_t accumulator = 0;
        for (int taken = 0; taken < 4 && in < padded; ++in) {
            const int symbol = symbolAt(in);
            // Separators and unknown characters use up a position but do not count towards the
            // four symbols of the group.
            if (symbol < 0) continue;
            accumulator <<= 6;
            // The shift above has already put six zero bits in the padding's place, so the real
            // symbols stay aligned to the top of the group.
            if (symbol == kPadding)
                --expected;
            else
                accumulator += static_cast<std::uint32_t>(symbol);
            ++taken;
        }
        bytes[p] = static_cast<char>(accumulator >> 16);
        bytes[p + 1] = static_cast<char>(accumulator >> 8);
        bytes[p + 2] = static_cast<char>(accumulator);
        p += expected > 3 ? 3 : expected;
        expected -= 3;
    }
    // A group of nothing but padding can take p below zero: "====" brings expected from 3 to -1,
    // and the result is empty.
    bytes.resize(static_cast<std::size_t>(p > 0 ? p : 0));
    return bytes;
}

}  // namespace norvane
