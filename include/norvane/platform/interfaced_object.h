// Reference-counted object base and the counted reference that holds one.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "norvane/platform/live_objects.h"

namespace norvane {

// An object with an atomic reference count, 0 after construction. The release
// that brings the count to 0 destroys the object.
class TInterfacedObject : public TObject {
public:
    const char* ClassName() const override { return "TInterfacedObject"; }

    std::int32_t RefCount() const { return FRefCount.load(std::memory_order_acquire); }
    std::int32_t AddRef() { return FRefCount.fetch_add(1, std::memory_order_acq_rel) + 1; }
    // Decrements the count; destroys the object when it reaches 0.
    std::int32_t Release();

    // Destroys an object its creator owns. Refused with EInvalidPointer while
    // counted references to it exist.
    static void Destroy(TInterfacedObject* object);

private:
    std::atomic<std::int32_t> FRefCount{0};
};

// A counted reference: holds one count on its target while it points at it.
template <class T>
class TRef {
public:
    TRef() = default;
    TRef(T* target) : FTarget(target) {
        if (FTarget) FTarget->AddRef();
    }  // NOLINT
    TRef(const TRef& other) : TRef(other.FTarget) {}
    TRef(TRef&& other) noexcept : FTarget(std::exchange(other.FTarget, nullptr)) {}
    template <class U>
    TRef(const TRef<U>& other) : TRef(other.Get()) {}  // NOLINT
    ~TRef() { Reset(); }

    TRef& operator=(TRef other) noexcept {
        std::swap(FTarget, other.FTarget);
        return *this;
    }

    void Reset() {
        if (T* target = std::exchange(FTarget, nullptr)) target->Release();
    }
    T* Get() const { return FTarget; }
    T* operator->() const { return FTarget; }
    T& operator*() const { return *FTarget; }
    explicit operator bool() const { return FTarget != nullptr; }

private:
    T* FTarget = nullptr;
};

// Creates a counted object held by the returned reference.
template <class T, class... Args>
TRef<T> MakeRef(Args&&... args) {
    return TRef<T>(new T(std::forward<Args>(args)...));
}

}  // namespace norvane
