// The cipher manager.
#include "norvane/managers/cipher_manager.h"

#include "norvane/managers/algorithm_registry.h"
#include "norvane/managers/hash_manager.h"
#include "managers/manager_text.h"
#include "platform/cleanup.h"

namespace norvane {
const char* CipherModeName(TCipherMode mode) {
    return mode < std::size(kCipherModes) ? kCipherModes[mode].name : "";
}

TCipherMode CipherModeFromName(const std::string& name) {
    for (const TCipherModeEntry& entry : kCipherModes)
        if (name == entry.name) return entry.mode;
    throw Exception("Invalid property value " + name);
}

TCipherManager::~TCipherManager() {
    // Withdraws the free notification, so the hash manager does not later notify a destroyed
    // object.
    SetHashManager(nullptr);
}

const TCipherClass& TCipherManager::AlgorithmClass() {
    // The default is remembered, so later changes of the default do not affect this manager, and
    // WriteExtraEntries will then save it.
    if (FAlgorithmClass == nullptr) FAlgorithmClass = &DefaultCipherClass();
    return *FAlgorithmClass;
}

// Choosing the current class again keeps the cipher and its key. Null drops the cipher and makes
// the next AlgorithmClass call take the default.
void TCipherManager::SetAlgorithmClass(const TCipherClass* cipherClass) {
    if (cipherClass == &AlgorithmClass()) return;
    FCipherObject.Reset();  // the cipher wipes its key as it goes
    FAlgorithmClass = cipherClass;
}

TCipher& TCipherManager::CipherObject() {
    if (!FCipherObject) {
        FCipherObject = TRef<TCipher>(AlgorithmClass().Create("", nullptr));
        // A new cipher has to be given the mode here, because SetMode may have run before it
        // existed. It still needs a key.
        FCipherObject->SetMode(FMode);
    }
    return *FCipherObject;
}

void TCipherManager::SetMode(TCipherMode mode) {
    FMode = mode;
    if (FCipherObject) FCipherObject->SetMode(mode);
}

// Each attached manager holds one notification request, so the old one is withdrawn before the
// pointer changes.
void TCipherManager::SetHashManager(THashManager* hashManager) {
    if (hashManager == FHashManager) return;
    if (FHashManager) FHashManager->RemoveFreeNotification(this);
    FHashManager = hashManager;
    if (FHashManager) FHashManager->FreeNotification(this);
}

void TCipherManager::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // The hash manager is going away, so the pointer is simply dropped; a later SetKeyText then
    // leaves the cipher's hash class as it is.
    if (operation == TOperation::opRemove && component == FHashManager) FHashManager = nullptr;
}

std::string TCipherManager::Algorithm() {
    return CipherRegistry().AlgorithmName(&AlgorithmClass());
}

void TCipherManager::SetAlgorithm(const std::string& text) {
    // A text that matches nothing yields null, so the manager falls back to the default class
    // without an error.
    SetAlgorithmClass(CipherRegistry().FindAlgorithm(text));
}

std::string TCipherManager::Description() {
    const TCipherClass& cipherClass = AlgorithmClass();
    // The length is in bytes, so a 16-byte maximum appears as 128.
    return ManagerDescription(CipherRegistry().EntryOf(&cipherClass), cipherClass.MaxKeyLength() * 8, "bit Key");
}

void TCipherManager::SetKeyText(std::string_view text, const void* vector) {
    // Must precede InitKey, so that the key is set up with the attached manager's current hash
    // class.
    if (FHashManager) CipherObject().SetKeyHashClass(&FHashManager->AlgorithmClass());
    CipherObject().InitKey(text, vector);
}

void TCipherManager::RunFile(const std::string& source, const std::string& destination, TProcessAction action) {
    // The callback is shared beyond this object, so it is set for one run and cleared afterwards;
    // otherwise a later run could report to this manager's handler.
    ProgressCallback = FOnProgress;
    RunWithCleanup([&] { CipherObject().ProcessFile(source, destination, action); },
                   [] { ProgressCallback = TProgressEvent(); });
}

void TCipherManager::EncipherFile(const std::string& source, const std::string& destination) {
    RunFile(source, destination, actEncipher);
}

void TCipherManager::DecipherFile(const std::string& source, const std::string& destination) {
    RunFile(source, destination, actDecipher);
}

SecureString TCipherManager::EncipherText(std::string_view text) {
    return CipherObject().ProcessText(text, actEncipher, -1);
}

void TCipherManager::ReadProperty(const std::string& name, const std::string& value, const TComponent& root) {
    if (name == "Mode") {
        SetMode(CipherModeFromName(value));
    } else if (name == "HashManager") {
        // The name is looked up under root, so the hash manager must already be there. A missing
        // component and one of another type both end in the exception.
        auto* hashManager = dynamic_cast<THashManager*>(root.FindComponent(value));
        if (hashManager == nullptr) throw Exception("Invalid property value " + value);
        SetHashManager(hashManager);
    } else {
        TComponent::ReadProperty(name, value, root);
    }
}

std::vector<TLayoutEntry> TCipherManager::WriteProperties() const {
    std::vector<TLayoutEntry> properties;
    // cmCBC is treated as the default and left out, so a layout without a Mode entry stands for
    // it.
    if (FMode != cmCBC) properties.push_back({"Mode", CipherModeName(FMode)});
    if (FHashManager) properties.push_back({"HashManager", FHashManager->Name()});
    return properties;
}

void TCipherManager::ReadExtraEntry(const std::string& name, const std::string& value) {
    if (name != "Cipher") return;
    // An unknown class name leaves the current class in place, unlike SetAlgorithm, which falls
    // back to the default.
    if (const TCipherClass* found = ClassNamedExactly(CipherRegistry(), value)) SetAlgorithmClass(found);
}

std::vector<TLayoutEntry> TCipherManager::WriteExtraEntries() const {
    if (FAlgorithmClass == nullptr) return {};
    return {{"Cipher", FAlgorithmClass->Name}};
}

}  // namespace norvane
