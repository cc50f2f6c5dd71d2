// Text holders, file dialog state and their registration with the loader.
#include "norvane/app/app_components.h"

#include "norvane/hash/md5_component.h"
#include "norvane/platform/exceptions.h"
#include "platform/layout.h"

namespace norvane {

void TEdit::ReadProperty(const std::string& name, const std::string& value, const TComponent& root) {
    if (name == "Text")
        SetText(value);
    else
        TComponent::ReadProperty(name, value, root);
}

void TFileDialog::ReadProperty(const std::string& name, const std::string& value, const TComponent& root) {
    if (name == "Kind") {
        // Checked before the assignment, so a bad value throws and leaves the kind as it was.
        if (value != "Open" && value != "Save") throw Exception("Invalid file dialog kind " + value);
        Kind = value == "Open" ? TFileDialogKind::Open : TFileDialogKind::Save;
    } else if (name == "Options") {
        // Searches within the value, so other options may stand beside this one. A value without
        // it sets the flag to false.
        FileMustExist = value.find("ofFileMustExist") != std::string::npos;
    } else if (name == "Title") {
        Title = value;
    } else if (name == "Filter") {
        // Splits at the first bar: "Text|*.txt" gives the name "Text" and the pattern "*.txt", and
        // a second bar would stay in the pattern. Without a bar the whole value is the name and
        // the pattern becomes empty.
        const auto bar = value.find('|');
        FilterName = value.substr(0, bar);
        FilterPattern = bar == std::string::npos ? std::string() : value.substr(bar + 1);
    } else {
        TComponent::ReadProperty(name, value, root);
    }
}

std::vector<TLayoutEntry> TFileDialog::WriteProperties() const {
    std::vector<TLayoutEntry> properties;
    // Written only when it differs from the kind that the class is registered with: a TSaveDialog
    // of kind Save writes nothing, and one of kind Open writes "Open". The string_view makes this
    // a comparison of characters, not of pointers.
    if (Kind != (std::string_view(FClassName) == "TSaveDialog" ? TFileDialogKind::Save : TFileDialogKind::Open))
        properties.push_back({"Kind", Kind == TFileDialogKind::Open ? "Open" : "Save"});
    if (FileMustExist) properties.push_back({"Options", "ofFileMustExist"});
    if (!Title.empty()) properties.push_back({"Title", Title});
    // Written even when both parts are empty; the lone bar then reads back as two empty texts.
    properties.push_back({"Filter", FilterName + "|" + FilterPattern});
    return properties;
}

// Both dialog names create a TFileDialog, which keeps the pointer to the name it is given. String
// literals live as long as the program, so that pointer stays valid.
void RegisterApplicationComponentClasses() {
    RegisterComponentClass("TEdit", [](TComponent* owner) { return new TEdit(owner); });
    RegisterComponentClass("TOpenDialog", [](TComponent* owner) { return new TFileDialog(owner, "TOpenDialog", TFileDialogKind::Open); });
    RegisterComponentClass("TSaveDialog", [](TComponent* owner) { return new TFileDialog(owner, "TSaveDialog", TFileDialogKind::Save); });
    RegisterComponentClass("TMD5Component", [](TComponent* owner) { return new TMD5Component(owner); });
}

}  // namespace norvane
