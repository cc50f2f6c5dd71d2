// The component base: a name, an owner that destroys what it owns, removal
// notification, and the hooks through which a window's layout sets a
// component's properties and extra entries.
#pragma once

#include <string>
#include <vector>

#include "norvane/platform/live_objects.h"

namespace norvane {

enum class TOperation { opInsert, opRemove };

// One "name = value" line of a layout.
struct TLayoutEntry {
    std::string name;
    std::string value;
    bool operator==(const TLayoutEntry&) const = default;
};

class TComponent : public TObject {
public:
    // An owner takes the component into its list and destroys it with itself.
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;
    const char* ClassName() const override { return "TComponent"; }

    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }
    TComponent* Owner() const { return FOwner; }
    const std::vector<TComponent*>& Components() const { return FComponents; }
    // The owned component with this name, or null.
    TComponent* FindComponent(const std::string& name) const;

    // Asks `this` to tell `other` (through Notification) when it is destroyed.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);
    // Told that `component` is being inserted or removed.
    virtual void Notification(TComponent* component, TOperation operation);

    // A published property read from a layout; `root` resolves references by
    // component name. Raises for a name the component does not publish.
    virtual void ReadProperty(const std::string& name, const std::string& value, const TComponent& root);
    // The published properties a layout stores, in order.
    virtual std::vector<TLayoutEntry> WriteProperties() const { return {}; }
    // An extra entry read from a layout; entries a component does not define are ignored.
    virtual void ReadExtraEntry(const std::string& name, const std::string& value);
    virtual std::vector<TLayoutEntry> WriteExtraEntries() const { return {}; }

private:
    std::string FName;
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;  // told when this one is destroyed, and vice versa
};

}  // namespace norvane
