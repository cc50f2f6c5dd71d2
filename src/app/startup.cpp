// The start-up registration, in the order the layouts need it.
#include "app/startup.h"

#include "app/app_components.h"
#include "core/string_format.h"
#include "managers/algorithm_registry.h"
#include "managers/component_classes.h"

namespace norvane {

void RegisterStartup() {
    RegisterStandardStringFormats();
    RegisterStandardAlgorithms();
    RegisterManagerComponentClasses();
    RegisterApplicationComponentClasses();
}

}  // namespace norvane
