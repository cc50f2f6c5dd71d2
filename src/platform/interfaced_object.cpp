// Counted-object release and explicit destruction.
#include "norvane/platform/interfaced_object.h"

#include "norvane/platform/exceptions.h"

namespace norvane {

// An object ends in one of two ways: the last counted reference releases it, or its creator
// destroys it while the count is 0.
std::int32_t TInterfacedObject::Release() {
    const std::int32_t count = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete this;
    // The count comes from the local copy, as the object may be gone by now.
    return count;
}

void TInterfacedObject::Destroy(TInterfacedObject* object) {
    if (object == nullptr) return;
    if (object->RefCount() != 0) throw EInvalidPointer();
    delete object;
}

}  // namespace norvane
