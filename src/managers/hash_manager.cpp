// The hash manager.
#include "norvane/managers/hash_manager.h"

#include "norvane/managers/algorithm_registry.h"
#include "managers/manager_text.h"

namespace norvane {

// Keeps a pointer to one hash class and converts it to and from text through the hash registry.
// The name and description are read through AlgorithmClass, which stores the default when none is
// set, so after such a read WriteExtraEntries has an entry to write.
const THashClass& THashManager::AlgorithmClass() {
    if (FAlgorithmClass == nullptr) SetAlgorithmClass(&DefaultHashClass());
    return *FAlgorithmClass;
}

void THashManager::SetAlgorithmClass(const THashClass* hashClass) {
    // Null on an unset manager returns here and leaves it unset; null after a choice selects the
    // default.
    if (hashClass == FAlgorithmClass) return;
    FAlgorithmClass = hashClass != nullptr ? hashClass : &DefaultHashClass();
}

std::string THashManager::Algorithm() {
    return HashRegistry().AlgorithmName(&AlgorithmClass());
}

void THashManager::SetAlgorithm(const std::string& text) {
    SetAlgorithmClass(HashRegistry().FindAlgorithm(text));
}

std::string THashManager::Description() {
    const THashClass& hashClass = AlgorithmClass();
    return ManagerDescription(HashRegistry().EntryOf(&hashClass), hashClass.DigestSize * 8, "bit Digestsize");
}

void THashManager::ReadExtraEntry(const std::string& name, const std::string& value) {
    if (name != "Hash") return;
    // A name no registered class has leaves the current class as it was.
    if (const THashClass* found = ClassNamedExactly(HashRegistry(), value)) SetAlgorithmClass(found);
}

std::vector<TLayoutEntry> THashManager::WriteExtraEntries() const {
    if (FAlgorithmClass == nullptr) return {};
    return {{"Hash", FAlgorithmClass->Name}};
}

}  // namespace norvane
