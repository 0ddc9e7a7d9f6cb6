/*
 * Checks the questions other code asks of the running scene: which item a hand would reach for,
 * who the player pawn is, which barrel or prop is still usable, which enemies a trace should
 * ignore and whether a shot can be made. The hand score is a pure function and is tested with
 * plain numbers. The rest open the test stage, change the state of its actors directly and ask
 * again, mostly without a step between, so the answers must come from the current state.
 */
#include "SceneFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModeRules.h"
#include "SceneFlow/RBLStatics.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"

#include "World/PhysicsTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A point Distance cm from the origin, Degrees off the +X ray in the XY plane.
FVector OffRay(double Distance, double Degrees)
{
    const double R = Degrees * 3.14159265358979323846 / 180.0;
    return FVector(Distance * std::cos(R), Distance * std::sin(R), 0.0);
}

// Lower scores win. An item close to the hand scores its distance minus 1000, whatever its
// direction. Any other must lie within 20 degrees of the ray and 300 cm, and scores its angle in
// degrees plus 0.002 per cm: 250 cm at 19 degrees gives 0.5 + 19 = 19.5.
TEST(HandTarget, ScoresAndLimits)
{
    const FVector Origin(0.0, 0.0, 0.0);
    const FVector Dir(2.0, 0.0, 0.0); // any length
    const FVector Hand(0.0, 0.0, 0.0);
    struct FCase
    {
        const char* Name;
        FVector Item;
        bool bFound;
        float Score;
    };
    const FCase Cases[] = {
        {"TouchingTheHand", FVector(15.0, 0.0, 0.0) + FVector(0.0, 0.0, 0.0), true, 15.f - 1000.f},
        {"TouchingBehind", FVector(-12.0, 0.0, 0.0), true, 12.f - 1000.f},
        {"OnTheRayAt50", FVector(50.0, 0.0, 0.0), true, 0.1f},
        {"OnTheRayAt100", FVector(100.0, 0.0, 0.0), true, 0.2f},
        {"OnTheRayAt200", FVector(200.0, 0.0, 0.0), true, 0.4f},
        {"At250And19Degrees", OffRay(250.0, 19.0), true, 0.5f + 19.f},
        {"At250And21Degrees", OffRay(250.0, 21.0), false, 0.f},
        {"At310", FVector(310.0, 0.0, 0.0), false, 0.f},
        {"Behind", FVector(-100.0, 0.0, 0.0), false, 0.f},
    };
    for (const FCase& Case : Cases)
    {
        float Score = 12345.f;
        const bool bFound = RBLScoreHandTarget(Origin, Dir, Hand, 20.f, 300.f, Case.Item, Score);
        EXPECT_EQ(bFound, Case.bFound) << Case.Name;
        if (Case.bFound)
        {
            EXPECT_NEAR(Score, Case.Score, 1e-3f) << Case.Name;
        }
    }
    // An item 15 cm from the hand beats one exactly on the ray 50 cm away.
    float Near = 0.f;
    float OnRay = 0.f;
    ASSERT_TRUE(RBLScoreHandTarget(Origin, Dir, Hand, 20.f, 300.f, FVector(0.0, 15.0, 0.0), Near));
    // The near item scores 15 - 1000 = -985 and the one on the ray 0.1.
    ASSERT_TRUE(RBLScoreHandTarget(Origin, Dir, Hand, 20.f, 300.f, FVector(50.0, 0.0, 0.0), OnRay));
    EXPECT_LT(Near, OnRay);
    // The item's distance from the hand also limits the reach.
    float Far = 0.f;
    // The item is 250 cm from the ray's origin, within reach, but 350 cm from the hand at -100.
    EXPECT_FALSE(
        RBLScoreHandTarget(Origin, Dir, FVector(-100.0, 0.0, 0.0), 20.f, 300.f, FVector(250.0, 0.0, 0.0), Far));
}

using FQueries = FSceneFlowTest;

TEST_F(FQueries, PlayerPawnOfTheWorld)
{
    // No object and an object that belongs to no world both give null. Any object of a running
    // world will do as the context, as the game mode shows below.
    EXPECT_EQ(RBLGetPlayerPawn(nullptr), nullptr);
    EXPECT_EQ(RBLGetPlayerPawn(GetTransientPackage()), nullptr);
    OpenTestStage();
    ARBLPlayerPawn* P = RBLGetPlayerPawn(GetWorld());
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(RBLGetPlayerPawn(GameMode()), P);
    EXPECT_EQ(P->GetActorLocation(), FVector(0.0, 0.0, 30.0)) << "spawned at the player start";
}

TEST_F(FQueries, IntactBarrelAndGlassProp)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLBarrel* Barrel = GM->FindIntactBarrel();
    ASSERT_NE(Barrel, nullptr);
    Barrel->bExploded = true;
    EXPECT_EQ(GM->FindIntactBarrel(), nullptr);
    // Undone so that the cut alone accounts for the next null result. The pane below is put back
    // between its checks for the same reason.
    Barrel->bExploded = false;
    Barrel->SetCut(true);
    EXPECT_EQ(GM->FindIntactBarrel(), nullptr);

    // The crate comes first in the map; once broken, the pane is the first intact one.
    ARBLProp* Crate = GM->FindIntactGlassProp();
    ASSERT_NE(Crate, nullptr);
    EXPECT_EQ(Crate->DisplayName, "CRATE");
    Crate->bBroken = true;
    ARBLProp* Pane = GM->FindIntactGlassProp();
    ASSERT_NE(Pane, nullptr);
    EXPECT_EQ(Pane->DisplayName, "GLASS PANE");
    Pane->bBroken = true;
    EXPECT_EQ(GM->FindIntactGlassProp(), nullptr);
    Pane->bBroken = false;
    Pane->SetCut(true);
    EXPECT_EQ(GM->FindIntactGlassProp(), nullptr);
    Pane->SetCut(false);
    Pane->bCuttable = false;
    EXPECT_EQ(GM->FindIntactGlassProp(), nullptr) << "only a cuttable pane counts";
}

TEST_F(FQueries, EnemiesAreIgnoredAndDestroyedOnesSkipped)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    FCollisionQueryParams Params;
    GM->ForEachEnemy(Params);
    EXPECT_EQ(Params.GetIgnoredActors().size(), 2u);

    // No step follows, so the query itself has to leave out an enemy that is already destroyed.
    GM->Enemies[0]->Destroy();
    FCollisionQueryParams After;
    GM->ForEachEnemy(After);
    EXPECT_EQ(After.GetIgnoredActors().size(), 1u);
}

TEST_F(FQueries, NoFreeProjectileMeansNoShot)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    GM->Phase = ERBLPhase::Action;
    const FVector Up(0.0, 0.0, 1.0);
    // No frame passes between the shots, so no projectile can finish its flight and become free
    // again. The pool is therefore empty after exactly ProjectilePoolSize shots.
    for (int32_t Shot = 0; Shot < GM->ProjectilePoolSize; ++Shot)
    {
        EXPECT_TRUE(GM->FireProjectile(FVector(0.0, 0.0, 200.0), Up, 9000.f, 1, nullptr, true, false, false)) << Shot;
    }
    EXPECT_TRUE(GM->bActionStarted);
    // The successful shots set this flag, so it is cleared to show whether the refused one sets it
    // again.
    GM->bActionStarted = false;
    EXPECT_FALSE(GM->FireProjectile(FVector(0.0, 0.0, 200.0), Up, 9000.f, 1, nullptr, true, false, false));
    EXPECT_FALSE(GM->bActionStarted) << "a shot that is not made starts nothing";
}

TEST_F(FQueries, NoItemToReachFor)
{
    OpenTestStage();
    Game().Step(1);
    EXPECT_EQ(GameMode()->FindPickupForHand(FVector::ZeroVector, FVector(1.0, 0.0, 0.0), FVector::ZeroVector, 20.f,
                                            300.f, nullptr),
              nullptr);
}
} // namespace
