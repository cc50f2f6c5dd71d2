// Values checked and named through the hash, cipher and format registries.
#include "cli/value_kinds.h"

#include <charconv>
#include <climits>
#include <optional>

#include "app/key_stream_budget.h"
#include "norvane/core/string_format.h"
#include "norvane/managers/algorithm_registry.h"
#include "norvane/managers/cipher_manager.h"

namespace norvane::cli {
namespace {

// A whole decimal number from `low` to INT_MAX, or none.
std::optional<int> Number(const std::string& text, int low) {
    int value = 0;
    // from_chars takes neither leading blanks nor a plus sign. Text left over is refused through
    // `end`: "12x" stops at the x. A number too large for int comes back as an error, not as a
    // wrapped value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low) return std::nullopt;
    return value;
}

// Works for any registry whose Entries() yield items with an algorithmClass; the names keep the
// order of the entries.
template <class Registry>
std::vector<std::string> DisplayNames(const Registry& registry) {
    std::vector<std::string> names;
    for (const auto& entry : registry.Entries())
        names.push_back(ClassDisplayName(entry.algorithmClass));
    return names;
}

}  // namespace

const std::vector<TFormatName>& FormatNames() {
    static const std::vector<TFormatName> names = {{"copy", fcCopy},     {"hex", fcHex}, {"hexl", fcHexLower},
                                                   {"base64", fcMime64}, {"uu", fcUU},   {"xx", fcXX}};
    return names;
}

std::int32_t FormatCode(const std::string& text) {
    for (const TFormatName& format : FormatNames())
        if (text == format.name) return format.code;
    // Names go first and must match in exact case: "hex" gives 16 from the table, while "Hex" is
    // neither name nor number and gives 0. INT_MIN as the bound lets negative codes through to the
    // registry, which alone decides. Since 0 reports failure, it cannot serve as a format's code.
    const std::optional<int> code = Number(text, INT_MIN);
    return code && FindStringFormat(*code) != nullptr ? *code : 0;
}

const char* FormatShortName(std::int32_t code) {
    for (const TFormatName& format : FormatNames())
        if (format.code == code) return format.name;
    return "";
}

std::string CheckValue(TValueKind kind, const std::string& text) {
    if (text.empty()) return kind == TValueKind::Path || kind == TValueKind::Directory ? "an empty name" : "an empty value";
    switch (kind) {
        case TValueKind::Flag:
        case TValueKind::Path:
        case TValueKind::Directory:
            return "";
        case TValueKind::Descriptor:
            return Number(text, 0) ? "" : "'" + text + "' is no descriptor number";
        case TValueKind::Hash:
            return HashRegistry().FindAlgorithm(text) ? "" : "unknown hash '" + text + "' (see norvane-cli list)";
        case TValueKind::Cipher:
            return CipherRegistry().FindAlgorithm(text) ? "" : "unknown cipher '" + text + "' (see norvane-cli list)";
        case TValueKind::Mode:
            for (const std::string& mode : ValueNames(TValueKind::Mode))
                if (text == mode) return "";
            return "unknown mode '" + text + "'";
        case TValueKind::Format:
            return FormatCode(text) != 0 ? "" : "unknown format '" + text + "' (see norvane-cli list)";
        case TValueKind::Size:
            return ParseByteSize(text) ? "" : "'" + text + "' is no size (a number of bytes, or with K, M or G after it)";
        case TValueKind::Variable:
            return text.find('=') == std::string::npos ? "" : "'" + text + "' is no variable's name (it holds '=')";
    }
    return "";
}

std::vector<std::string> ValueNames(TValueKind kind) {
    std::vector<std::string> names;
    switch (kind) {
        case TValueKind::Hash:
            return DisplayNames(HashRegistry());
        case TValueKind::Cipher:
            return DisplayNames(CipherRegistry());
        case TValueKind::Mode:
            for (const TCipherModeEntry& mode : kCipherModes)
                names.emplace_back(mode.name);
            return names;
        case TValueKind::Format:
            for (const TFormatName& format : FormatNames())
                names.emplace_back(format.name);
            return names;
        default:
            return names;
    }
}

}  // namespace norvane::cli
