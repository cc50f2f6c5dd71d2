// Counted objects, counted references and weak references.
#include "norvane/platform/interfaced_object.h"

#include <gtest/gtest.h>

#include "norvane/platform/exceptions.h"

namespace norvane {
namespace {

// An object starts with no references; each TRef adds one, and the last to go destroys it. Weak
// references do not count and give null afterwards. Destroying by hand is refused while references
// exist.
TEST(InterfacedObject, CountedReferencesOwnTheObject) {
    auto* object = new TInterfacedObject;
    TWeakRef<TInterfacedObject> weak(object);
    EXPECT_EQ(object->RefCount(), 0);
    {
        TRef<TInterfacedObject> first(object);
        TRef<TInterfacedObject> second = first;
        EXPECT_EQ(object->RefCount(), 2);
        EXPECT_THROW(TInterfacedObject::Destroy(object), EInvalidPointer);
    }
    EXPECT_EQ(weak.Get(), nullptr);  // the last release destroyed it
    // Stored still gives the old address, which must not be dereferenced now.
    EXPECT_NE(weak.Stored(), nullptr);
}

TEST(InterfacedObject, DestroyWithoutReferences) {
    auto* object = new TInterfacedObject;
    TWeakRef<TObject> weak(object);
    TInterfacedObject::Destroy(object);
    EXPECT_EQ(weak.Get(), nullptr);
    // Null is accepted and does nothing.
    TInterfacedObject::Destroy(nullptr);
}

}  // namespace
}  // namespace norvane
