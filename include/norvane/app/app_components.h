// The non-visual parts of the windows' components that the application
// acts on: text holders (the windows' edits) and the file dialogs' state.
#pragma once

#include <string>

#include "norvane/platform/component.h"
#include "norvane/platform/file_system.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {

// A single-line edit's text, as the application reads and writes it. The
// text often holds key material, so it lives in a secret text.
class TEdit : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TEdit"; }

    const SecureString& Text() const { return FText; }
    void SetText(SecureString&& text) { FText = std::move(text); }
    void SetText(std::string_view text) { FText = SecureString(text); }

    // "Text".
    void ReadProperty(const std::string& name, const std::string& value, const TComponent& root) override;
    std::vector<TLayoutEntry> WriteProperties() const override { return {{"Text", std::string(FText.view())}}; }

private:
    SecureString FText;
};

// Whether a file dialog asks for a file to open or a name to save under.
enum class TFileDialogKind { Open, Save };

// What a file dialog keeps between uses: its kind, its title, its one filter,
// whether the file must exist, the folder it opens in and the file name last
// chosen. The kind comes from the class (TOpenDialog, TSaveDialog) and can be
// set by the layout ("Kind"); a front end shows the dialog that Kind names.
class TFileDialog : public TComponent {
public:
    TFileDialog(TComponent* owner, const char* className, TFileDialogKind kind)
        : TComponent(owner), Kind(kind), FClassName(className) {}
    const char* ClassName() const override { return FClassName; }

    TFileDialogKind Kind;
    bool FileMustExist = false;
    std::string Title;
    std::string FilterName;
    std::string FilterPattern;
    std::string InitialDir;
    std::string FileName;

    // "Kind" ("Open", "Save"), "Title", "Options" ("ofFileMustExist") and "Filter" ("name|pattern").
    void ReadProperty(const std::string& name, const std::string& value, const TComponent& root) override;
    std::vector<TLayoutEntry> WriteProperties() const override;

private:
    const char* FClassName;
};

// Makes TEdit, TOpenDialog, TSaveDialog and TMD5Component known to the layout loader.
void RegisterApplicationComponentClasses();

}  // namespace norvane
