// The root format, the format registry and the conversion entry points.
#include "norvane/core/string_format.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "norvane/core/ansi_text.h"

namespace norvane {
namespace {

// Keeps one process-wide list of format objects and sends conversions through it. Both entry
// points take the same path: dispose of the empty cases, settle the length, look up the format by
// its code, let it check the input, then convert. Registration has to come first, or a non-empty
// conversion throws. The mutex covers changing, copying and searching the list; the conversion
// itself runs on the found object after the lock is released.
struct FormatRegistry {
    std::mutex lock;
    std::vector<const TStringFormat*> classes;
};

FormatRegistry& Registry() {
    // Built on the first call, so a registration made during the static initialisation of another
    // file still finds a constructed list.
    static FormatRegistry registry;
    return registry;
}

// Resolves a negative length to the length up to the first zero byte.
std::int64_t EffectiveLength(const void* data, std::int64_t length) {
    if (length >= 0) return length;
    return static_cast<std::int64_t>(std::strlen(static_cast<const char*>(data)));
}

const TStringFormat& RequireFormat(std::int32_t code) {
    const TStringFormat* format = FindStringFormat(code);
    // The message shows the code as passed: an unregistered default is reported as -1, not as
    // 4196.
    if (format == nullptr) throw EStringFormat("String Format \"" + std::to_string(code) + "\" not exists.");
    return *format;
}

}  // namespace

const TStringFormat* TStringFormat::Class() {
    static const TStringFormat instance;
    return &instance;
}

SecureString TStringFormat::DecodeText(const char* text, std::int64_t length) const {
    return SecureString(text, static_cast<std::size_t>(length));
}

SecureString TStringFormat::EncodeBytes(const void* data, std::int64_t length) const {
    return SecureString(static_cast<const char*>(data), static_cast<std::size_t>(length));
}

std::string TStringFormat::FormatName() const {
    if (std::strcmp(ClassName(), "TStringFormat") == 0) return "copy Input to Output";
    return ClassDisplayName(ClassName());
}

bool TStringFormat::IsValidInput(const void*, std::int64_t, bool) const {
    return true;
}

void RegisterStringFormats(std::initializer_list<const TStringFormat*> classes) {
    FormatRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    for (const TStringFormat* format : classes) {
        // An entry under fcDefault could not be found, since FindStringFormat replaces that code
        // before it searches.
        if (format == nullptr || format->FormatCode() == fcDefault) continue;
        auto same = std::find_if(registry.classes.begin(), registry.classes.end(), [&](const TStringFormat* entry) {
            return entry->FormatCode() == format->FormatCode();
        });
        // Replacing in place keeps codes unique and the order stable: codes 1, 16 and then another
        // 16 leave two entries, the newer object second.
        if (same != registry.classes.end())
            *same = format;
        else
            registry.classes.push_back(format);
    }
}

std::vector<const TStringFormat*> StringFormatRegistry() {
    std::lock_guard guard(Registry().lock);
    // The copy is made before the guard unlocks, so callers can walk it while others register.
    return Registry().classes;
}

const TStringFormat* FindStringFormat(std::int32_t code) {
    if (code == fcDefault) code = DefaultStringFormat;
    std::lock_guard guard(Registry().lock);
    for (const TStringFormat* format : Registry().classes)
        if (format->FormatCode() == code) return format;
    return nullptr;
}

SecureString BytesToText(const void* data, std::int64_t length, std::int32_t code) {
    if (data == nullptr || code == fcNone) return {};
    length = EffectiveLength(data, length);
    // Empty input returns before the lookup, so even an unregistered code raises nothing here.
    if (length == 0) return {};
    const TStringFormat& format = RequireFormat(code);
    if (!format.IsValidInput(data, length, false))
        throw EStringFormat("Input can not be convert to " + format.FormatName() + " Format.");
    return format.EncodeBytes(data, length);
}

SecureString TextToBytes(const char* text, std::int64_t length, std::int32_t code) {
    if (text == nullptr || code == fcNone) return {};
    length = EffectiveLength(text, length);
    if (length == 0) return {};
    const TStringFormat& format = RequireFormat(code);
    if (!format.IsValidInput(text, length, true))
        throw EStringFormat("Input is not an valid " + format.FormatName() + " Format.");
    return format.DecodeText(text, length);
}

}  // namespace norvane
