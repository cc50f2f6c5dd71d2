// Hexadecimal text formats, upper case (code 16) and lower case (code 1016).
#pragma once

#include "core/string_format.h"

namespace norvane {

class TStringFormat_HEX : public TStringFormat {
public:
    static const TStringFormat* Class();
    const char* ClassName() const override { return "TStringFormat_HEX"; }
    SecureString DecodeText(const char* text, std::int64_t length) const override;
    SecureString EncodeBytes(const void* data, std::int64_t length) const override;
    std::string FormatName() const override { return "Hexadecimal"; }
    std::int32_t FormatCode() const override { return 16; }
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
    std::int32_t FormatCode() const override { return 1016; }
    std::string_view SymbolTable() const override;

protected:
    TStringFormat_HEXL() = default;
};

}  // namespace norvane
