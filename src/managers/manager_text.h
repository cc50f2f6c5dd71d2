// What the two managers share: the description text and the exact lookup of
// a layout entry's class name.
#pragma once

#include <string>

#include "norvane/core/ansi_text.h"
#include "norvane/managers/algorithm_registry.h"

namespace norvane {

// The entry's description (text after the first "=", the whole entry trimmed
// first), ", " when it is not empty, then the number and the unit.
template <class Entry>
std::string ManagerDescription(const Entry* entry, std::int32_t bits, const char* unit) {
    std::string text;
    if (entry != nullptr) {
        const std::string_view trimmed = TrimBlanks(entry->text);
        const auto equals = trimmed.find('=');
        text = std::string(equals == std::string_view::npos ? trimmed : trimmed.substr(equals + 1));
    }
    if (!text.empty()) text += ", ";
    return text + std::to_string(bits) + unit;
}

// The first registered class whose full class name equals the text byte for byte.
template <class Registry>
auto ClassNamedExactly(const Registry& registry, const std::string& text)
    -> decltype(registry.Entries().front().algorithmClass) {
    for (const auto& entry : registry.Entries())
        if (text == entry.algorithmClass->Name) return entry.algorithmClass;
    return nullptr;
}

}  // namespace norvane
