// MIME Base 64 (fcMime64), the default text format; it shares the hex
// family's validity test with its own symbol table.
#pragma once

#include "norvane/core/format_hex.h"

namespace norvane {

class TStringFormat_MIME64 : public TStringFormat_HEX {
public:
    static const TStringFormat* Class();
    const char* ClassName() const override { return "TStringFormat_MIME64"; }
    SecureString DecodeText(const char* text, std::int64_t length) const override;
    SecureString EncodeBytes(const void* data, std::int64_t length) const override;
    std::string FormatName() const override { return "MIME Base 64"; }
    std::int32_t FormatCode() const override { return fcMime64; }
    std::string_view SymbolTable() const override;

protected:
    TStringFormat_MIME64() = default;
};

}  // namespace norvane
