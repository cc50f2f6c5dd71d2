// The process-wide registries of hash and cipher classes: each entry is the
// text "name=description" and a class; classes are found by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "norvane/cipher/cipher.h"
#include "norvane/hash/hash.h"

namespace norvane {

template <class AlgorithmClass>
class TAlgorithmRegistry {
public:
    struct Entry {
        std::string text;  // name, "=", description
        const AlgorithmClass* algorithmClass;
        std::string NamePart() const { return text.substr(0, text.find('=')); }
    };

    // Adds or replaces (in place) the entry of the class; false for no class.
    // A name of blanks only is derived from the class name.
    bool RegisterAlgorithm(const AlgorithmClass* algorithmClass, std::string_view name,
                           std::string_view description = {});
    // The class a text names: by class display name first, then by registered
    // name, both regardless of case; null when none.
    const AlgorithmClass* FindAlgorithm(std::string_view text) const;
    // The registered name, or the class display name of an unregistered class.
    std::string AlgorithmName(const AlgorithmClass* algorithmClass) const;
    // The entry of a class, or null.
    const Entry* EntryOf(const AlgorithmClass* algorithmClass) const;
    const std::vector<Entry>& Entries() const { return FEntries; }

private:
    std::vector<Entry> FEntries;
};

using THashRegistry = TAlgorithmRegistry<THashClass>;
using TCipherRegistry = TAlgorithmRegistry<TCipherClass>;

THashRegistry& HashRegistry();
TCipherRegistry& CipherRegistry();

// The start-up registration: the hash classes, then the cipher classes, in
// their fixed order; then the default classes, RIPEMD-256 and Blowfish.
void RegisterStandardAlgorithms();

// The display name of a class: the class name after its first underscore.
std::string ClassDisplayName(const THashClass* hashClass);
std::string ClassDisplayName(const TCipherClass* cipherClass);

}  // namespace norvane
