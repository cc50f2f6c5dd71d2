// Window layouts as data: per component its name, class, published
// properties and extra entries; a loader that builds the components under
// an owner, and a writer that gives the layout back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "norvane/platform/component.h"

namespace norvane {

struct TComponentLayout {
    std::string name;
    std::string className;
    std::vector<TLayoutEntry> properties;    // in the order they are set
    std::vector<TLayoutEntry> extraEntries;  // read after the properties
};

using TWindowLayout = std::vector<TComponentLayout>;

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Makes a component class known to the loader by its class name.
void RegisterComponentClass(const std::string& className, TComponentFactory factory);

// Creates every component of the layout under `owner` (in layout order),
// then sets each one's properties and then its extra entries. A class the
// loader does not know raises "Class %s not found".
void LoadLayout(TComponent& owner, const TWindowLayout& layout);

// The layout of the components `owner` holds.
TWindowLayout SaveLayout(const TComponent& owner);

}  // namespace norvane
