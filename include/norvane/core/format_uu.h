// UU coding (fcUU) and XX coding (fcXX): lines of up to 45 bytes,
// each led by its count symbol; XX is UU with another symbol table.
#pragma once

#include "norvane/core/string_format.h"

namespace norvane {

class TStringFormat_UU : public TStringFormat {
public:
    static const TStringFormat* Class();
    const char* ClassName() const override { return "TStringFormat_UU"; }
    SecureString DecodeText(const char* text, std::int64_t length) const override;
    SecureString EncodeBytes(const void* data, std::int64_t length) const override;
    std::string FormatName() const override { return "UU Coding"; }
    std::int32_t FormatCode() const override { return fcUU; }
    bool IsValidInput(const void* input, std::int64_t length, bool toBytes) const override;
    std::string_view SymbolTable() const override;

protected:
    TStringFormat_UU() = default;
};

class TStringFormat_XX : public TStringFormat_UU {
public:
    static const TStringFormat* Class();
    const char* ClassName() const override { return "TStringFormat_XX"; }
    std::string FormatName() const override { return "XX Coding"; }
    std::int32_t FormatCode() const override { return fcXX; }
    std::string_view SymbolTable() const override;

protected:
    TStringFormat_XX() = default;
};

}  // namespace norvane
