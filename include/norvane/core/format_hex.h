// Hexadecimal text formats, upper case (fcHex) and lower case (fcHexLower),
// and HexOfBytes.
#pragma once

#include "norvane/core/string_format.h"

namespace norvane {

class TStringFormat_HEX : public TStringFormat {
public:
    static const TStringFormat* Class();
    const char* ClassName() const override { return "TStringFormat_HEX"; }
    SecureString DecodeText(const char* text, std::int64_t length) const override;
    SecureString EncodeBytes(const void* data, std::int64_t length) const override;
    std::string FormatName() const override { return "Hexadecimal"; }
    std::int32_t FormatCode() const override { return fcHex; }
    // For text: every character must stand in the full symbol table.
    bool IsValidInput(const void* input, std::int64_t length, bool toBytes) const override;
    std::string_view SymbolTable() const override;

protected:
    TStringFormat_HEX() = default;
};

class TStringFormat_HEXL : public TStringFormat_HEX {
public:
    static const TStringFormat* Class();
    const char* ClassName() const override { return "TStringFormat_HEXL"; }
    std::string FormatName() const override { return "Hexadecimal lowercase"; }
    std::int32_t FormatCode() const override { return fcHexLower; }
    std::string_view SymbolTable() const override;

protected:
    TStringFormat_HEXL() = default;
};

// Two upper-case hexadecimal digits per byte, high nibble first; the empty
// text for a count of 0 or less. Needs no registered format.
SecureString HexOfBytes(const void* bytes, std::int64_t count);

}  // namespace norvane
