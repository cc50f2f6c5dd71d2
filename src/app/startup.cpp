// The start-up registration, in the order the layouts need it.
#include "norvane/app/startup.h"

#include "norvane/app/app_components.h"
#include "norvane/core/string_format.h"
#include "norvane/managers/algorithm_registry.h"
#include "managers/component_classes.h"

namespace norvane {

void RegisterStartup() {
    RegisterStandardStringFormats();
    RegisterStandardAlgorithms();
    RegisterManagerComponentClasses();
    RegisterApplicationComponentClasses();
}

}  // namespace norvane
