// The layout loader and writer, and the registry of component classes.
#include "platform/layout.h"

#include <map>

#include "norvane/platform/exceptions.h"

namespace norvane {
namespace {

// Turns layout data into components and back. Factories registered by class name sit in one map
// that is made on first use, LoadLayout looks each entry's class up there, and SaveLayout asks the
// components themselves for the same four parts. A class must be registered before a layout that
// uses it is loaded.
std::map<std::string, TComponentFactory>& Factories() {
    static std::map<std::string, TComponentFactory> factories;
    return factories;
}

}  // namespace

void RegisterComponentClass(const std::string& className, TComponentFactory factory) {
    // A later registration under the same name replaces the earlier one.
    Factories()[className] = std::move(factory);
}

void LoadLayout(TComponent& owner, const TWindowLayout& layout) {
    std::vector<TComponent*> created;
    for (const TComponentLayout& entry : layout) {
        const auto factory = Factories().find(entry.className);
        if (factory == Factories().end()) throw Exception("Class " + entry.className + " not found");
        TComponent* component = factory->second(&owner);
        component->SetName(entry.name);
        created.push_back(component);
    }
    // A second pass, so that `owner` already has the later components of the layout when an
    // earlier one reads its properties.
    for (std::size_t i = 0; i < layout.size(); ++i) {
        for (const TLayoutEntry& property : layout[i].properties)
            created[i]->ReadProperty(property.name, property.value, owner);
        for (const TLayoutEntry& extra : layout[i].extraEntries)
            created[i]->ReadExtraEntry(extra.name, extra.value);
    }
}

TWindowLayout SaveLayout(const TComponent& owner) {
    TWindowLayout layout;
    for (const TComponent* component : owner.Components())
        layout.push_back(
            {component->Name(), component->ClassName(), component->WriteProperties(), component->WriteExtraEntries()});
    return layout;
}

}  // namespace norvane
