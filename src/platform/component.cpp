// Ownership of components.
#include "platform/component.h"

#include <algorithm>

namespace norvane {

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
    if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
    // Owned components go first, last created first.
    while (!FComponents.empty()) {
        TComponent* owned = FComponents.back();
        FComponents.pop_back();
        owned->FOwner = nullptr;
        delete owned;
    }
    if (FOwner) std::erase(FOwner->FComponents, this);
}

}  // namespace norvane
