// Registration of the manager classes with the layout loader.
#include "managers/component_classes.h"

#include "norvane/managers/cipher_manager.h"
#include "norvane/managers/hash_manager.h"
#include "platform/layout.h"

namespace norvane {

void RegisterManagerComponentClasses() {
    RegisterComponentClass("TCipherManager", [](TComponent* owner) { return new TCipherManager(owner); });
    RegisterComponentClass("THashManager", [](TComponent* owner) { return new THashManager(owner); });
}

}  // namespace norvane
