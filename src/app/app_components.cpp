// Text holders, file dialog state and their registration with the loader.
#include "app/app_components.h"

#include "hash/md5_component.h"
#include "platform/layout.h"

namespace norvane {

void TEdit::ReadProperty(const std::string& name, const std::string& value, const TComponent& root) {
    if (name == "Text")
        SetText(value);
    else
        TComponent::ReadProperty(name, value, root);
}

void TFileDialog::ReadProperty(const std::string& name, const std::string& value, const TComponent& root) {
    if (name == "Title") {
        Title = value;
    } else if (name == "Filter") {
        const auto bar = value.find('|');
        FilterName = value.substr(0, bar);
        FilterPattern = bar == std::string::npos ? std::string() : value.substr(bar + 1);
    } else {
        TComponent::ReadProperty(name, value, root);
    }
}

std::vector<TLayoutEntry> TFileDialog::WriteProperties() const {
    std::vector<TLayoutEntry> properties;
    if (!Title.empty()) properties.push_back({"Title", Title});
    properties.push_back({"Filter", FilterName + "|" + FilterPattern});
    return properties;
}

void RegisterApplicationComponentClasses() {
    RegisterComponentClass("TEdit", [](TComponent* owner) { return new TEdit(owner); });
    RegisterComponentClass("TOpenDialog", [](TComponent* owner) { return new TFileDialog(owner, "TOpenDialog"); });
    RegisterComponentClass("TSaveDialog", [](TComponent* owner) { return new TFileDialog(owner, "TSaveDialog"); });
    RegisterComponentClass("TMD5Component", [](TComponent* owner) { return new TMD5Component(owner); });
}

}  // namespace norvane
