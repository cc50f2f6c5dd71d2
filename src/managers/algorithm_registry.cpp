// The registries, the start-up registration tables and the two default
// classes. Classes that the system names but never runs are not registered:
// they do not exist here.
#include "norvane/managers/algorithm_registry.h"

#include <algorithm>

#include "norvane/cipher/blowfish.h"
#include "norvane/cipher/idea.h"
#include "norvane/core/ansi_text.h"
#include "norvane/hash/md5_hash.h"
#include "norvane/hash/ripemd256.h"
#include "norvane/hash/sapphire.h"
#include "norvane/hash/snefru.h"

namespace norvane {
namespace {

// The name derived from a class name: without a leading "T", then without
// everything up to and including the first underscore.
std::string DerivedName(std::string_view className) {
    // The order gives "THash_MD5", then "Hash_MD5", then "MD5". A name without an underscore loses
    // only its leading T.
    if (!className.empty() && className.front() == 'T') className.remove_prefix(1);
    if (const auto underscore = className.find('_'); underscore != std::string_view::npos)
        className.remove_prefix(underscore + 1);
    return std::string(className);
}

// Holds a function instead of a descriptor reference, so the descriptor is first asked for when
// registration runs, not while static objects are being initialized.
template <class AlgorithmClass>
struct RegistrationRow {
    const AlgorithmClass& (*algorithmClass)();
    const char* name;
    const char* description;
};

// Row order becomes entry order in the registry, which is also the order FindAlgorithm searches.
const RegistrationRow<THashClass> kHashRows[] = {
    {&THash_MD5::ClassDescriptor, "Message Digest 5", "Hash"},
    {&THash_RipeMD256::ClassDescriptor, "Ripe Message Digest 256", "Hash"},
    {&THash_Sapphire128::ClassDescriptor, "Sapphire II-128", "Hash"},
    {&THash_Sapphire160::ClassDescriptor, "Sapphire II-160", "Hash"},
    {&THash_Sapphire192::ClassDescriptor, "Sapphire II-192", "Hash"},
    {&THash_Sapphire224::ClassDescriptor, "Sapphire II-224", "Hash"},
    {&THash_Sapphire256::ClassDescriptor, "Sapphire II-256", "Hash"},
    {&THash_Sapphire288::ClassDescriptor, "Sapphire II-288", "Hash"},
    {&THash_Sapphire320::ClassDescriptor, "Sapphire II-320", "Hash"},
    {&THash_Snefru::ClassDescriptor, "Snefru-256", "Hash"},
};

// An empty name makes RegisterAlgorithm derive one from the class name.
const RegistrationRow<TCipherClass> kCipherRows[] = {
    {&TCipher_Blowfish::ClassDescriptor, "", ""},
    {&TCipher_IDEA::ClassDescriptor, "", "free for non-commercial"},
};

}  // namespace

// An entry is identified by its class pointer, not its name, so two classes may share a name and
// the earlier entry is then found first. The name must not contain "=", since NamePart cuts the
// text at the first one.
template <class AlgorithmClass>
bool TAlgorithmRegistry<AlgorithmClass>::RegisterAlgorithm(const AlgorithmClass* algorithmClass, std::string_view name,
                                                           std::string_view description) {
    if (algorithmClass == nullptr) return false;
    std::string n(TrimBlanks(name));
    if (n.empty()) n = DerivedName(algorithmClass->Name);
    std::string text = n + "=" + std::string(description);
    // Registering a class again changes its text but keeps its position. Adding a new class may
    // move the vector's storage, so pointers obtained from EntryOf must not be kept across a
    // registration.
    auto existing = std::find_if(FEntries.begin(), FEntries.end(),
                                 [&](const Entry& entry) { return entry.algorithmClass == algorithmClass; });
    if (existing != FEntries.end())
        existing->text = std::move(text);
    else
        FEntries.push_back({std::move(text), algorithmClass});
    return true;
}

template <class AlgorithmClass>
const AlgorithmClass* TAlgorithmRegistry<AlgorithmClass>::FindAlgorithm(std::string_view text) const {
    // Allows a full class name as well: "THash_MD5" is searched as "MD5". Text without an
    // underscore is used whole.
    if (const auto underscore = text.find('_'); underscore != std::string_view::npos)
        text.remove_prefix(underscore + 1);
    // This pass finishes before registered names are tried, so a display name in a later entry
    // wins over a registered name in an earlier one. "Sapphire128" matches here, "Sapphire II-128"
    // only in the second pass.
    for (const Entry& entry : FEntries)
        if (AnsiSameText(ClassDisplayName(entry.algorithmClass->Name), text)) return entry.algorithmClass;
    for (const Entry& entry : FEntries)
        if (AnsiSameText(entry.NamePart(), text)) return entry.algorithmClass;
    return nullptr;
}

template <class AlgorithmClass>
std::string TAlgorithmRegistry<AlgorithmClass>::AlgorithmName(const AlgorithmClass* algorithmClass) const {
    // EntryOf returns null for a null class, which then ends as an empty string below.
    if (const Entry* entry = EntryOf(algorithmClass)) return entry->NamePart();
    return algorithmClass ? ClassDisplayName(algorithmClass->Name) : std::string();
}

template <class AlgorithmClass>
const typename TAlgorithmRegistry<AlgorithmClass>::Entry* TAlgorithmRegistry<AlgorithmClass>::EntryOf(
    const AlgorithmClass* algorithmClass) const {
    for (const Entry& entry : FEntries)
        if (algorithmClass != nullptr && entry.algorithmClass == algorithmClass) return &entry;
    return nullptr;
}

// The member definitions are in this source file, so a registry for another class type needs its
// own instantiation here or it will not link.
template class TAlgorithmRegistry<THashClass>;
template class TAlgorithmRegistry<TCipherClass>;

THashRegistry& HashRegistry() {
    // Constructed on the first call, so the registry exists however early it is asked for.
    static THashRegistry registry;
    return registry;
}

TCipherRegistry& CipherRegistry() {
    static TCipherRegistry registry;
    return registry;
}

// Calling this again adds no duplicates, since each class finds its existing entry, but it resets
// the texts and both defaults.
void RegisterStandardAlgorithms() {
    // The registry stores the address of the returned descriptor, which must therefore live as
    // long as the registry.
    for (const auto& row : kHashRows)
        HashRegistry().RegisterAlgorithm(&row.algorithmClass(), row.name, row.description);
    for (const auto& row : kCipherRows)
        CipherRegistry().RegisterAlgorithm(&row.algorithmClass(), row.name, row.description);
    // A cipher manager with no class of its own takes the default at first use and keeps it, so
    // the defaults should be set before managers are used.
    SetDefaultHashClass(THash_RipeMD256::ClassDescriptor());
    SetDefaultCipherClass(TCipher_Blowfish::ClassDescriptor());
}

std::string ClassDisplayName(const THashClass* hashClass) {
    return hashClass ? ClassDisplayName(hashClass->Name) : std::string();
}

std::string ClassDisplayName(const TCipherClass* cipherClass) {
    return cipherClass ? ClassDisplayName(cipherClass->Name) : std::string();
}

}  // namespace norvane
