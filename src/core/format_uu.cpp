// UU-family writing, the validity test that tracks each line's expected
// symbols, and the reading.
#include "norvane/core/format_uu.h"

#include <algorithm>
#include <array>

namespace norvane {
namespace {

// Position n of the 64 symbols holds the character of code 32 + n, the grave
// accent standing for 0; then the characters that are accepted and skipped.
constexpr std::string_view kUUTable = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ \t\n\r";
// The same layout as the UU table: 64 symbols in order of value, then the skipped characters. The
// space is one of those in both tables, so in UU text it does not stand for 0.
constexpr std::string_view kXXTable = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz \"()[]'\t\n\r";
static_assert(kUUTable.size() == 68 && kXXTable.size() == 74);

constexpr int kSymbols = 64;
// 45 bytes are 15 full groups, or 60 symbols after the count symbol. A larger count is refused on
// reading.
constexpr int kMaxLineBytes = 45;

// Position of each byte in the table, or -1.
std::array<int, 256> PositionsIn(std::string_view table) {
    std::array<int, 256> positions;
    positions.fill(-1);
    for (int i = static_cast<int>(table.size()) - 1; i >= 0; --i)
        positions[static_cast<unsigned char>(table[i])] = i;
    return positions;
}

}  // namespace

const TStringFormat* TStringFormat_UU::Class() {
    static const TStringFormat_UU instance;
    return &instance;
}

const TStringFormat* TStringFormat_XX::Class() {
    static const TStringFormat_XX instance;
    return &instance;
}

std::string_view TStringFormat_UU::SymbolTable() const {
    return kUUTable;
}
std::string_view TStringFormat_XX::SymbolTable() const {
    return kXXTable;
}

// Writes lines back to back with no line break between them. The byte 0x41 alone becomes "!00``":
// count 1, then the group 0x410000 as the symbols 16, 16, 0, 0.
SecureString TStringFormat_UU::EncodeBytes(const void* data, std::int64_t length) const {
    const std::string_view table = SymbolTable();
    const auto* bytes = static_cast<const unsigned char*>(data);
    SecureString text;
    for (std::int64_t line = 0; line < length; line += kMaxLineBytes) {
        const std::int64_t n = std::min<std::int64_t>(kMaxLineBytes, length - line);
        text += table[static_cast<std::size_t>(n)];
        for (std::int64_t i = 0; i < n; i += 3) {
            std::uint32_t group = std::uint32_t{bytes[line + i]} << 16;
            // Bytes missing from the last group count as zero; nothing marks them in the text, and
            // the reader tells them apart by the line's count alone.
            if (i + 1 < n) group |= std::uint32_t{bytes[line + i + 1]} << 8;
            if (i + 2 < n) group |= bytes[line + i + 2];
            for (int k = 0; k < 4; ++k)
                text += table[(group >> (18 - 6 * k)) & 63];
        }
    }
    return text;
}

bool TStringFormat_UU::IsValidInput(const void* input, std::int64_t length, bool toBytes) const {
    if (!toBytes) return true;
    const std::array<int, 256> positions = PositionsIn(SymbolTable());
    const auto* text = static_cast<const unsigned char*>(input);
    std::int64_t expected = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        const int position = positions[text[i]];
        if (position < 0) return false;
        if (expected == 0) {
            // Also refuses the skipped characters, whose positions start at 64: they may stand
            // among a line's data but not where a count is due.
            if (position > kMaxLineBytes) return false;
            // The fewest symbols that carry the bytes: 2 for 1 byte, 3 for 2, 4 for 3 and 60 for
            // 45. The zero symbols that EncodeBytes adds to fill a group are then read as counts
            // of 0, each an empty line, so its output passes.
            expected = (position * 4 + 2) / 3;
        } else if (position < kSymbols) {
            --expected;
        }
    }
    // False when the text stops before its last line has all its symbols; an empty text is valid.
    return expected == 0;
}

SecureString TStringFormat_UU::DecodeText(const char* text, std::int64_t length) const {
    const std::array<int, 256> positions = PositionsIn(SymbolTable());
    // Gives -1 both for skipped characters and for those outside the table, so inside a line the
    // decoder passes over either kind without an error.
    auto symbolAt = [&](std::int64_t i) {
        const int position = positions[static_cast<unsigned char>(text[i])];
        return position < kSymbols ? position : -1;
    };
    // Each full group writes three bytes even if fewer are kept, hence the three to spare.
    SecureString bytes(static_cast<std::size_t>(length + 3), '\0');
    std::int64_t p = 0;
    std::int64_t in = 0;
    while (in < length) {
        std::int64_t n = symbolAt(in);
        // The count must come directly at the start of a line; a separator there raises the
        // exception too.
        if (n < 0 || n > kMaxLineBytes) throw EStringFormat("Input is not an valid " + FormatName() + " Format.");
        ++in;
        while (n > 0) {
            std::uint32_t accumulator = 0;
            int taken = 0;
            for (; taken < 4 && in < length; ++in) {
                const int symbol = symbolAt(in);
                if (symbol < 0) continue;
                accumulator = (accumulator << 6) + static_cast<std::uint32_t>(symbol);
                ++taken;
            }
            if (taken < 4) {
                // The text ended inside a group: keep only the whole bytes its
                // symbols carry, and stop.
                accumulator <<= 6 * (4 - taken);
                // Two symbols carry 12 bits, so 1 byte, and three carry 2 bytes; one symbol alone
                // carries none. "!00" ends with 2 taken: the accumulator 0x410 is shifted to
                // 0x410000 and gives the byte 0x41.
                const std::int64_t whole = std::min<std::int64_t>(n, taken * 6 / 8);
                for (std::int64_t k = 0; k < whole; ++k)
                    bytes[p + k] = static_cast<char>(accumulator >> (16 - 8 * k));
                p += whole;
                bytes.resize(static_cast<std::size_t>(p));
                return bytes;
            }
            bytes[p] = static_cast<char>(accumulator >> 16);
            bytes[p + 1] = static_cast<char>(accumulator >> 8);
            bytes[p + 2] = static_cast<char>(accumulator);
            // All four symbols of a line's last group are used up, but only the n bytes still due
            // are kept.
            p += n > 3 ? 3 : n;
            n -= 3;
        }
    }
    bytes.resize(static_cast<std::size_t>(p));
    return bytes;
}

}  // namespace norvane
