// A component holding one cipher class, a mode and, on demand, one keyed
// cipher object; the application keys ciphers, enciphers texts and
// transforms files only through it.
#pragma once

#include <string>

#include "norvane/cipher/cipher.h"
#include "norvane/core/progress.h"
#include "norvane/platform/component.h"

namespace norvane {

class THashManager;

class TCipherManager : public TComponent {
public:
    using TComponent::TComponent;
    ~TCipherManager() override;
    const char* ClassName() const override { return "TCipherManager"; }

    // The class; while unset, reading it stores the default class.
    const TCipherClass& AlgorithmClass();
    // Another class frees the cipher object (its key is lost); none unsets.
    void SetAlgorithmClass(const TCipherClass* cipherClass);
    // The cipher object, created unkeyed on first use in the manager's mode.
    TCipher& CipherObject();

    TCipherMode Mode() const { return FMode; }
    void SetMode(TCipherMode mode);
    THashManager* HashManager() const { return FHashManager; }
    void SetHashManager(THashManager* hashManager);
    const TProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TProgressEvent handler) { FOnProgress = std::move(handler); }

    std::string Algorithm();
    void SetAlgorithm(const std::string& text);
    // The registered description, then the maximal key length in bits.
    std::string Description();

    // Keys the cipher from a text (through the hash manager's class, when set).
    void SetKeyText(std::string_view text, const void* vector = nullptr);
    // The cipher run over a file, with the manager's progress handler in
    // ProgressCallback for the duration of the run only.
    void EncipherFile(const std::string& source, const std::string& destination);
    void DecipherFile(const std::string& source, const std::string& destination);
    // The enciphered bytes of the text in the default text format.
    SecureString EncipherText(std::string_view text);

    void Notification(TComponent* component, TOperation operation) override;
    // "Mode" (a mode name such as cmOFB) and "HashManager" (a component name).
    void ReadProperty(const std::string& name, const std::string& value, const TComponent& root) override;
    std::vector<TLayoutEntry> WriteProperties() const override;
    // The "Cipher" entry: the full class name, matched case-sensitively.
    void ReadExtraEntry(const std::string& name, const std::string& value) override;
    std::vector<TLayoutEntry> WriteExtraEntries() const override;

private:
    void RunFile(const std::string& source, const std::string& destination, TProcessAction action);

    THashManager* FHashManager = nullptr;
    const TCipherClass* FAlgorithmClass = nullptr;
    TRef<TCipher> FCipherObject;
    TCipherMode FMode = cmCTS;
    TProgressEvent FOnProgress;
};

// The names of the modes as layouts write them ("cmCTS" ... "cmCFBMAC").
const char* CipherModeName(TCipherMode mode);
// The mode a name stands for; raises for a name that is none.
TCipherMode CipherModeFromName(const std::string& name);

}  // namespace norvane
