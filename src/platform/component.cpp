// Ownership, removal notification and the default layout hooks.
#include "norvane/platform/component.h"

#include <algorithm>

#include "norvane/platform/exceptions.h"

namespace norvane {

// Links components in two ways: an owner destroys what is in its list, and free-notification links
// sit in both partners' lists, so the destruction of either reaches the other. The destructor
// serves those links first, then owned components, then its own owner, and takes each entry out of
// its list before calling out.
TComponent::TComponent(TComponent* owner) : FOwner(owner) {
    if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
    // Everyone who asked is told first, while this object is still whole.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // Drops the partner's half of the link, or its destructor would later call this destroyed
        // object.
        std::erase(other->FFreeNotifies, this);
        other->Notification(this, TOperation::opRemove);
    }
    // Owned components go next, last created first.
    while (!FComponents.empty()) {
        TComponent* owned = FComponents.back();
        FComponents.pop_back();
        // With no owner set, the child's destructor skips its erase and notification on this
        // object.
        owned->FOwner = nullptr;
        delete owned;
    }
    if (FOwner) {
        std::erase(FOwner->FComponents, this);
        FOwner->Notification(this, TOperation::opRemove);
    }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* component : FComponents)
        if (!name.empty() && component->Name() == name) return component;
    return nullptr;
}

void TComponent::FreeNotification(TComponent* other) {
    if (other == nullptr || other == this) return;
    // Links are added and removed in pairs, so checking one side rules out duplicates on both.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(other);
        other->FFreeNotifies.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* other) {
    if (other == nullptr) return;
    std::erase(FFreeNotifies, other);
    std::erase(other->FFreeNotifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::ReadProperty(const std::string& name, const std::string&, const TComponent&) {
    throw Exception("Property " + name + " does not exist");
}

void TComponent::ReadExtraEntry(const std::string&, const std::string&) {}

}  // namespace norvane
