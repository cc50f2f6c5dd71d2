// The chain of protections: cycle check, counted ownership, stale links, and
// the order in which a chain's steps run.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace norvane {
namespace {

using test::TRecordingProtection;

TEST(ProtectionChain, CyclesAreRefusedAndTheOldLinkKept) {
    auto a = MakeRef<TProtection>();
    auto b = MakeRef<TProtection>();
    auto c = MakeRef<TProtection>();
    EXPECT_THROW(a->SetChainedProtection(a.Get()), EProtection);
    EXPECT_EQ(a->ChainedProtection(), nullptr);

    a->SetChainedProtection(b.Get());
    b->SetChainedProtection(c.Get());
    try {
        c->SetChainedProtection(a.Get());
        FAIL() << "no exception";
    } catch (const EProtection& e) {
        EXPECT_STREQ(e.what(), "Circular Protection detected, Protection Object is invalid.");
    }
    EXPECT_THROW(b->SetChainedProtection(a.Get()), EProtection);
    EXPECT_EQ(b->ChainedProtection(), c.Get());
    EXPECT_EQ(a->ChainedProtection(), b.Get());
}

TEST(ProtectionChain, AChainedObjectLivesWhileSomebodyHoldsIt) {
    auto a = MakeRef<TProtection>();
    TProtection* b = new TProtection;
    EXPECT_EQ(b->RefCount(), 0);
    a->SetChainedProtection(b);
    EXPECT_EQ(b->RefCount(), 1);
    EXPECT_THROW(TInterfacedObject::Destroy(b), EInvalidPointer);  // refused while chained
    EXPECT_TRUE(IsLiveInstance<TProtection>(b));

    a->SetChainedProtection(nullptr);  // the last holder lets go
    EXPECT_FALSE(IsLiveInstance<TProtection>(b));
}

TEST(ProtectionChain, DestroyingTheHolderReleasesTheChain) {
    auto* a = new TProtection;
    auto* b = new TProtection(nullptr);
    TProtection c(b);  // c, owned by the stack, chains b
    a->SetChainedProtection(b);
    EXPECT_EQ(b->RefCount(), 2);
    TInterfacedObject::Destroy(a);
    EXPECT_EQ(b->RefCount(), 1);
    c.SetChainedProtection(nullptr);
    EXPECT_FALSE(IsLiveInstance<TProtection>(b));
}

TEST(ProtectionChain, AStaleLinkReadsAsNullAndIsNeverUsed) {
    TProtection holder;
    {
        TProtection chained;  // destroyed by its owner while chained
        holder.SetChainedProtection(&chained);
    }
    EXPECT_EQ(holder.ChainedProtection(), nullptr);
    // A new object at a possibly reused address is not mistaken for the old one.
    TProtection other;
    EXPECT_EQ(other.RefCount(), 0);
    std::string buffer = "abc";
    EXPECT_EQ(holder.ProcessBuffer(buffer.data(), 3, actEncipher), 3);
}

TEST(ProtectionChain, IsLiveInstanceChecksTheClass) {
    TProtection protection;
    TObject plain;
    EXPECT_TRUE(IsLiveInstance<TObject>(&protection));
    EXPECT_TRUE(IsLiveInstance<TProtection>(&protection));
    EXPECT_FALSE(IsLiveInstance<TProtection>(&plain));
    EXPECT_FALSE(IsLiveInstance<TProtection>(nullptr));
}

TEST(ProtectionChain, StepsRunInChainOrder) {
    struct Case {
        TProcessAction action;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        // Encipher: B's chunk before A's; preparation A then B; finishing B then A.
        {actEncipher, {"AB0", "BB0", "BC3", "AC3", "BE0", "AE0"}},
        // Decipher: A's inverse first, then B's.
        {actDecipher, {"AB1", "BB1", "AC3", "BC3", "BE1", "AE1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        auto b = MakeRef<TRecordingProtection>(&log, "B");
        auto a = MakeRef<TRecordingProtection>(&log, "A", b.Get());
        std::string data = "xyz";
        a->ProcessBuffer(data.data(), 3, c.action);
        EXPECT_EQ(log, c.log) << int(c.action);
    }
}

TEST(ProtectionChain, EnabledActionsAreTheFive) {
    TProtection protection;
    EXPECT_EQ(protection.EnabledActions(), 31);
    EXPECT_TRUE(protection.IsEnabled(actWipe));
    EXPECT_FALSE(protection.IsEnabled(static_cast<TProcessAction>(5)));
    EXPECT_FALSE(protection.IsEnabled(static_cast<TProcessAction>(200)));
}

}  // namespace
}  // namespace norvane
