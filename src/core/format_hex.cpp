// Hex writing, the lenient hex reading with its "$"/"X" prefix markers, and
// HexOfBytes.
#include "norvane/core/format_hex.h"

#include "norvane/core/ansi_text.h"

namespace norvane {
namespace {

// The 16 digits, the two markers, then characters that are accepted and skipped.
constexpr std::string_view kHexTable = "0123456789ABCDEFX$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
// Differs from the upper-case table only in which case the digits 10 to 15 are written; both
// tables hold both cases, so either format accepts the other's text.
constexpr std::string_view kHexLowerTable = "0123456789abcdefX$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";
static_assert(kHexTable.size() == 48 && kHexLowerTable.size() == 48);

// Positions 16 and 17 are the markers X and $. Everything from position 18 on is ignored by the
// decoder.
constexpr int kMarkerFirst = 16;
constexpr int kDecodedSymbols = 18;

}  // namespace

// The instance is built on the first call and shared by all later ones; callers must not delete
// it.
const TStringFormat* TStringFormat_HEX::Class() {
    static const TStringFormat_HEX instance;
    return &instance;
}

const TStringFormat* TStringFormat_HEXL::Class() {
    static const TStringFormat_HEXL instance;
    return &instance;
}

std::string_view TStringFormat_HEX::SymbolTable() const {
    return kHexTable;
}
std::string_view TStringFormat_HEXL::SymbolTable() const {
    return kHexLowerTable;
}

// Bytes to be encoded may hold anything, so only text is tested. The table comes from the virtual
// SymbolTable, which lets derived formats reuse this test. An empty text or an odd number of
// digits passes.
bool TStringFormat_HEX::IsValidInput(const void* input, std::int64_t length, bool toBytes) const {
    if (!toBytes) return true;
    const std::string_view table = SymbolTable();
    const auto* text = static_cast<const char*>(input);
    for (std::int64_t i = 0; i < length; ++i)
        if (table.find(text[i]) == std::string_view::npos) return false;
    return true;
}

SecureString TStringFormat_HEX::EncodeBytes(const void* data, std::int64_t length) const {
    const std::string_view table = SymbolTable();
    const auto* bytes = static_cast<const unsigned char*>(data);
    SecureString text(static_cast<std::size_t>(length) * 2, '\0');
    for (std::int64_t i = 0; i < length; ++i) {
        text[2 * i] = table[bytes[i] >> 4];
        text[2 * i + 1] = table[bytes[i] & 15];
    }
    return text;
}

SecureString TStringFormat_HEX::DecodeText(const char* text, std::int64_t length) const {
    // Position of each byte among the first 18 table entries, regardless of case.
    int symbolOf[256];
    for (int& symbol : symbolOf)
        symbol = -1;
    const std::string_view table = SymbolTable();
    // Both cases of a letter get the same position, so "a" and "A" each read as 10 whichever table
    // is in use.
    for (int i = kDecodedSymbols - 1; i >= 0; --i) {
        const auto c = static_cast<unsigned char>(table[i]);
        for (int byte = 0; byte < 256; ++byte)
            if (AnsiUpperByte(static_cast<unsigned char>(byte)) == AnsiUpperByte(c)) symbolOf[byte] = i;
    }

    // The extra byte gives an unpaired last digit a place to be written: three digits need 3 / 2 +
    // 1 = 2 bytes.
    SecureString bytes(static_cast<std::size_t>(length / 2 + 1), '\0');
    std::size_t p = 0;
    std::int64_t nibbles = 0;
    bool markerSeen = false;
    for (std::int64_t i = 0; i < length; ++i) {
        const int symbol = symbolOf[static_cast<unsigned char>(text[i])];
        if (symbol < 0) continue;
        if (symbol >= kMarkerFirst) {
            // The first marker discards what was read before it, so the 0 of "0x1F" does not count
            // and the result is the single byte 1F. Later markers are just skipped.
            if (!markerSeen) p = 0, nibbles = 0;
            markerSeen = true;
            continue;
        }
        // An even count means a high nibble: "4A" stores 4 * 16 = 64, then adds 10 to give 74.
        if (nibbles % 2 == 0) {
            bytes[p] = static_cast<char>(symbol * 16);
        } else {
            bytes[p] = static_cast<char>(static_cast<unsigned char>(bytes[p]) + symbol);
            ++p;
        }
        ++nibbles;
    }
    // Only a low nibble advances p, so a digit left without a partner is dropped: "ABC" gives the
    // one byte AB.
    bytes.resize(p);
    return bytes;
}

SecureString HexOfBytes(const void* bytes, std::int64_t count) {
    // Tested here because EncodeBytes would convert a negative length into a huge unsigned size.
    if (count <= 0) return {};
    return TStringFormat_HEX::Class()->EncodeBytes(bytes, count);
}

}  // namespace norvane
