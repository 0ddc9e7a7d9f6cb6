/*
 * Checks the pool of spent casings: its size, its reuse of slots, its repeatable randomness, and
 * how casings bounce, click and come to rest. Eject fills the slot at NextShell and moves on,
 * wrapping round at the end; States holds the motion and Meshes the visible casing under the same
 * index. Starting a take clears the pool and restarts its random sequence, so the tests can count
 * on which slot a shot lands in.
 */
#include "CombatTestFixture.h"

#include "Player/RBLShellPool.h"
#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLTakeData.h"

#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

namespace
{
using FShellPool = FCombatTest;

TEST_F(FShellPool, EveryTakeDropsTheSameCasingsFromTheSameShots)
{
    RollTake(1.f);
    ARBLShellPool* Pool = Shells();
    ASSERT_EQ(Pool->Meshes.size(), 40u);
    const FVector From(0.0, 0.0, 120.0);
    const FVector Base(0.0, 150.0, 190.0);
    Pool->Eject(From, Base, false, 0.f);
    // A copy, because the new take and the repeated shot below overwrite slot 0.
    const FRBLShellState First = Pool->States[0];
    const FRotator FirstTurn = Pool->Meshes[0]->GetComponentRotation();
    EXPECT_TRUE(First.bActive);
    // Whatever its direction, the random part added to the base velocity is 35 cm/s long.
    EXPECT_NEAR((First.Velocity - Base).Size(), 35.0, 1e-6) << "a random share of 35 cm/s";
    EXPECT_GE(First.Spin.Roll, 400.0);
    EXPECT_LT(First.Spin.Roll, 900.0);
    EXPECT_GE(First.Spin.Yaw, -300.0);
    EXPECT_LT(First.Spin.Yaw, 300.0);
    EXPECT_GE(First.Spin.Pitch, 500.0);
    EXPECT_LT(First.Spin.Pitch, 1100.0);
    EXPECT_NEAR(Pool->Meshes[0]->GetComponentScale().Z, 0.021, 1e-9) << "pistol brass";
    Pool->Eject(From, Base, true, 0.f);
    EXPECT_NEAR(Pool->Meshes[1]->GetComponentScale().Z, 0.042, 1e-9) << "rifle brass";
    EXPECT_NE(Pool->States[1].Velocity, First.Velocity);

    GameMode()->StartTake();
    EXPECT_FALSE(Pool->States[0].bActive);
    EXPECT_FALSE(Pool->Meshes[0]->IsVisible());
    // The same first shot of a new take must draw the same random numbers, hence the exact
    // comparisons with no tolerance.
    Pool->Eject(From, Base, false, 0.f);
    EXPECT_EQ(Pool->States[0].Velocity, First.Velocity);
    EXPECT_EQ(Pool->States[0].Spin, First.Spin);
    EXPECT_EQ(Pool->Meshes[0]->GetComponentRotation(), FirstTurn);
}

TEST_F(FShellPool, TheFortyFirstCasingReusesTheFirstInFlight)
{
    RollTake(1.f);
    ARBLShellPool* Pool = Shells();
    // No step runs between the shots, so all 40 casings are still in flight when the next one
    // needs a slot.
    for (int32_t Shot = 0; Shot < 40; ++Shot)
    {
        Pool->Eject(FVector(0.0, 0.0, 500.0), FVector(0.0, 0.0, 100.0), false, 0.f);
    }
    EXPECT_EQ(Pool->NextShell, 0);
    const FVector Far(300.0, 0.0, 400.0);
    Pool->Eject(Far, FVector::ZeroVector, false, 0.f);
    EXPECT_EQ(Pool->Meshes[0]->GetComponentLocation(), Far);
    EXPECT_EQ(Pool->NextShell, 1);
}

TEST_F(FShellPool, CasingsBounceAtMostFourTimesAndClickTwice)
{
    RollTake(1.f);
    ARBLShellPool* Pool = Shells();
    ClearSounds();
    // Thrown hard at the floor: it bounces until its fourth contact.
    Pool->Eject(FVector(0.0, 0.0, 50.0), FVector(0.0, 0.0, -2000.0), false, 10.f);
    Game().StepSeconds(3.0);
    const FRBLShellState& State = Pool->States[0];
    EXPECT_FALSE(State.bActive);
    EXPECT_EQ(State.Bounces, 4);
    // The last argument of Eject is the floor's height: 10 plus 0.6 for the lying casing gives
    // 10.6.
    EXPECT_NEAR(Pool->Meshes[0]->GetComponentLocation().Z, 10.6, 1e-6) << "it rests on the shooter's floor";
    int32_t Clicks = 0;
    for (const FRBLTakeSound& Sound : Sounds())
    {
        Clicks += Sound.Sound == GameMode()->ShellSound ? 1 : 0;
    }
    // Four contacts but two clicks: the later bounces are silent.
    EXPECT_EQ(Clicks, 2);

    // Dropped from just above the floor it lands slower than 90 cm/s and lies on its side at once.
    Pool->Eject(FVector(100.0, 0.0, 12.0), FVector(0.0, 0.0, 20.0), false, 10.f);
    // Replaces the velocity that Eject gave, random part included, so the landing is slow on every
    // run. The casing falls only 1.4 cm, from 12 to its resting height of 10.6.
    Pool->States[1].Velocity = FVector(0.0, 0.0, -20.0);
    Game().StepSeconds(0.5);
    EXPECT_FALSE(Pool->States[1].bActive);
    EXPECT_EQ(Pool->States[1].Bounces, 1);
    // Pitched 90 degrees: the cylinder's axis lies flat.
    EXPECT_NEAR(Pool->Meshes[1]->GetComponentRotation().Pitch, 90.0, 1e-3);
    EXPECT_NEAR(Pool->Meshes[1]->GetUpVector().Z, 0.0, 1e-6);
}

TEST_F(FShellPool, APoolSizeFromAMapIsKeptInRange)
{
    RollTake(1.f);
    // Negative sizes count as 0, and 1 << 30, over a thousand million, is cut to MaxPoolSize.
    const struct
    {
        int32_t Asked;
        size_t Made;
    } Cases[] = {{-5, 0u}, {0, 0u}, {7, 7u}, {1 << 30, static_cast<size_t>(ARBLShellPool::MaxPoolSize)}};
    for (const auto& Case : Cases)
    {
        // Spawning is deferred because the casings are made from PoolSize as it finishes; a size
        // set after that would come too late.
        ARBLShellPool* Pool =
            GetWorld()->SpawnActorDeferred<ARBLShellPool>(StaticClass<ARBLShellPool>(), FTransform::Identity, nullptr,
                                                          nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
        ASSERT_NE(Pool, nullptr);
        Pool->PoolSize = Case.Asked;
        Pool->FinishSpawning(FTransform::Identity);
        EXPECT_EQ(Pool->Meshes.size(), Case.Made) << Case.Asked;
        EXPECT_EQ(Pool->States.size(), Case.Made) << Case.Asked;
        Pool->Eject(FVector::ZeroVector, FVector::ZeroVector, false, 0.f); // nothing without casings
    }
}
} // namespace
