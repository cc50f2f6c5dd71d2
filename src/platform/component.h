// The component base: a named object that an owner destroys with itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/live_objects.h"

namespace norvane {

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

private:
    std::string FName;
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
};

}  // namespace norvane
