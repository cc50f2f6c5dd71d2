// A component holding one hash class, chosen by name through the hash registry.
#pragma once

#include <string>

#include "norvane/hash/hash.h"
#include "norvane/platform/component.h"

namespace norvane {

class THashManager : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "THashManager"; }

    // The class; while unset, reading it stores the default class.
    const THashClass& AlgorithmClass();
    void SetAlgorithmClass(const THashClass* hashClass);
    // The registered name of the class; writing selects the class a text names.
    std::string Algorithm();
    void SetAlgorithm(const std::string& text);
    // The registered description, then the digest size in bits.
    std::string Description();

    // The "Hash" entry: the full class name, matched case-sensitively.
    void ReadExtraEntry(const std::string& name, const std::string& value) override;
    std::vector<TLayoutEntry> WriteExtraEntries() const override;

private:
    const THashClass* FAlgorithmClass = nullptr;
};

}  // namespace norvane
