// The root object class and the registry of live objects, so that a stale
// reference can be recognised without ever being dereferenced.
#pragma once

#include <cstdint>

namespace norvane {

// Root of every object that can be the target of a weak reference
// (protection objects, progress receivers, components).
class TObject {
public:
    TObject();
    virtual ~TObject();
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    virtual const char* ClassName() const { return "TObject"; }
    // A number that no other object of this process ever carries.
    std::uint64_t Serial() const { return FSerial; }

private:
    std::uint64_t FSerial;
};

// True when `object` is the address of an object that is alive now.
bool IsLiveObject(const TObject* object);
// True when `object` is alive and still the object that carried `serial`.
bool IsLiveObject(const TObject* object, std::uint64_t serial);

// True when the reference is non-null and designates a live object of class T
// or of a class derived from it. Never dereferences a dead object.
template <class T>
bool IsLiveInstance(const TObject* reference) {
    return reference != nullptr && IsLiveObject(reference) && dynamic_cast<const T*>(reference) != nullptr;
}

// A reference that does not keep its target alive and reads as null once the
// target is gone, even if another object later takes the same address.
template <class T>
class TWeakRef {
public:
    TWeakRef() = default;
    TWeakRef(T* target) : FTarget(target), FSerial(target ? target->Serial() : 0) {}  // NOLINT

    T* Get() const { return FTarget != nullptr && IsLiveObject(FTarget, FSerial) ? FTarget : nullptr; }
    // The stored address, live or not; only for identity comparisons.
    T* Stored() const { return FTarget; }
    void Reset() { *this = TWeakRef(); }

private:
    T* FTarget = nullptr;
    std::uint64_t FSerial = 0;
};

}  // namespace norvane
