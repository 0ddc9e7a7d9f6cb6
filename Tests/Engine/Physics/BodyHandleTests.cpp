#include "PhysicsTestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>

// A stale handle (its body gone) reads as no body; a handle the scene never gave out is a
// programmer error and stops the process at its check.
TEST(PhysicsBodyHandleDeathTest, HandleTheSceneNeverGaveOutStopsAtTheCheck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FPhysicsTestWorld W;
    USphereComponent* Ball = W.SpawnBall({0, 0, 0}, 10.f, true);
    const FPhysicsBodyHandle Live = Ball->GetBodyHandle();
    ASSERT_TRUE(W.Scene().IsValidBody(Live));
    ASSERT_GT(W.Scene().GetMass(Live), 0.f);

    const uint64_t SlotBits = Live.Id & 0xFFFFFFu; // the slot's index + 1
    const uint64_t Generation = Live.Id >> 24;
    struct FCase
    {
        const char* Name;
        uint64_t Id;
    };
    const FCase Cases[] = {
        {"a slot past every body", (Generation << 24) | (SlotBits + 1000)},
        {"a generation the slot never reached", ((Generation + 1) << 24) | SlotBits},
        {"no slot at all", Generation << 24},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        EXPECT_DEATH(W.Scene().GetMass(FPhysicsBodyHandle{Case.Id}), "check failed: Slot < Slots.size\\(\\)");
    }

    Ball->GetOwner()->Destroy();
    ASSERT_FALSE(W.Scene().IsValidBody(Live));
    EXPECT_EQ(W.Scene().GetMass(Live), 0.f);
    W.Scene().AddImpulse(Live, {100, 0, 0}); // does nothing
}
