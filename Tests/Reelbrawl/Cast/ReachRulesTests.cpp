/*
 * Pins down how far a landing body and a closing hand reach, by testing points just inside and
 * just outside each limit. The targets stand in rows with wide gaps, so an impact meant for one
 * does not touch its neighbours and a single stage serves a whole table of cases. The tests call
 * the game mode directly with a computed point instead of throwing a body or moving a hand, then
 * read the result from the target or from the returned move.
 */
#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLGrabMove.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"

#include "World/World.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using FReachRules = FCastTest;

// A case just inside or just outside a reach: the point an impact or a hand is at, from the
// target's own point.
struct FReachCase
{
    const char* Name;
    // Measured from the actor's location for enemies and barrels, from a face of the box for
    // props, and from the head point for grabs.
    FVector Offset;
    bool bReached;
};

// A flung body landing near the cast knocks over each enemy within 95 cm across and 150 cm up or
// down of it; one lying or cut is left alone.
TEST_F(FReachRules, ALandingBodyKnocksOverTheEnemiesItReaches)
{
    // The slanted rows show that the reach across is a circle and not a square: (67, 67) is 94.8
    // cm away and (68, 68) is 96.2, though both are under 95 on each axis. The last outside rows
    // are only 10 cm off across, so height alone rules them out.
    const FReachCase Cases[] = {
        {"ahead, inside", FVector(94, 0, 0), true},    {"ahead, outside", FVector(96, 0, 0), false},
        {"aslant, inside", FVector(-67, 67, 0), true}, {"aslant, outside", FVector(-68, 68, 0), false},
        {"above, inside", FVector(0, 0, 149), true},   {"above, outside", FVector(10, 0, 151), false},
        {"below, inside", FVector(0, 0, -149), true},  {"below, outside", FVector(0, 10, -151), false},
    };
    std::string Actors;
    for (size_t I = 0; I < std::size(Cases); ++I)
    {
        // The enemies stand 600 cm apart, from X -2400 to 1800. The farthest offset along the row
        // is 96 cm, which leaves more than 500 cm to the next one.
        Actors += (I ? ",\n" : "") + EnemyJson(FStringUtil::Printf("E%zu", I), FVector(-2400.0 + 600.0 * I, 900, 0),
                                               180, R"("WeaponType": "None")");
    }
    OpenStage(Actors);
    RollTake();
    for (size_t I = 0; I < std::size(Cases); ++I)
    {
        SCOPED_TRACE(Cases[I].Name);
        ARBLEnemy* E = Enemy(FStringUtil::Printf("E%zu", I));
        // Also shows that no earlier impact in the row reached this enemy.
        ASSERT_TRUE(E->bAlive);
        GameMode()->HandleBodyImpact(nullptr, E->GetActorLocation() + Cases[I].Offset, FVector(1, 0, 0));
        EXPECT_EQ(!E->bAlive, Cases[I].bReached);
    }
    // The body itself is not knocked over by its own landing.
    ARBLEnemy* Last = Enemy(FStringUtil::Printf("E%zu", std::size(Cases) - 1));
    ASSERT_TRUE(Last->bAlive);
    // The last case was an outside one, so he is still standing. The point is his own location, at
    // distance zero, so only being named as the landing body spares him.
    GameMode()->HandleBodyImpact(Last, Last->GetActorLocation(), FVector(1, 0, 0));
    EXPECT_TRUE(Last->bAlive);
}

// It sets off an intact barrel within 90 cm of where it lands and breaks a breakable prop it lands
// in or within 35 cm of.
TEST_F(FReachRules, ALandingBodySetsOffBarrelsAndBreaksPropsItReaches)
{
    // Here height counts toward one straight distance: (63, 63) across and up is 89.1 cm, inside
    // 90, and (64, 64) is 90.5, outside.
    const FReachCase BarrelCases[] = {
        {"beside, inside", FVector(89, 0, 0), true},
        {"beside, outside", FVector(91, 0, 0), false},
        {"aslant, inside", FVector(0, 63, 63), true},
        {"aslant, outside", FVector(0, -64, 64), false},
    };
    const FReachCase PropCases[] = {
        {"in it", FVector(0, 0, 0), true},
        {"beside, inside", FVector(34, 0, 0), true},
        {"beside, outside", FVector(36, 0, 0), false},
        {"above, inside", FVector(0, 0, 34), true},
        {"above, outside", FVector(0, 0, 36), false},
        {"aside, outside", FVector(0, -36, 0), false},
    };
    std::string Actors;
    for (size_t I = 0; I < std::size(BarrelCases); ++I)
    {
        // Barrels need wider gaps than enemies, 1500 cm, because one that goes off must not set
        // off the next before its own case is run. The props stand 2000 cm away in Y for the same
        // reason.
        Actors += FStringUtil::Printf(R"(%s{ "class": "RBLBarrel", "name": "B%zu", "location": [%g, -1000, 45],
              "properties": { "bStartsCut": false } })",
                                      I ? ",\n" : "", I, -2700.0 + 1500.0 * I);
    }
    for (size_t I = 0; I < std::size(PropCases); ++I)
    {
        // The comma leads every entry because the barrels already come before them in the list.
        Actors += FStringUtil::Printf(R"(,
            { "class": "RBLProp", "name": "P%zu", "location": [%g, 1000, 25], "scale": [0.5, 0.5, 0.5],
              "properties": { "Surface": "Wood" },
              "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })",
                                      I, -2500.0 + 900.0 * I);
    }
    OpenStage(Actors);
    RollTake();
    for (size_t I = 0; I < std::size(BarrelCases); ++I)
    {
        SCOPED_TRACE(BarrelCases[I].Name);
        ARBLBarrel* B = Cast<ARBLBarrel>(GetWorld()->FindActorByName(FName(FStringUtil::Printf("B%zu", I))));
        ASSERT_NE(B, nullptr);
        ASSERT_FALSE(B->bExploded);
        GameMode()->HandleBodyImpact(nullptr, B->GetActorLocation() + BarrelCases[I].Offset, FVector(1, 0, 0));
        EXPECT_EQ(B->bExploded, BarrelCases[I].bReached);
    }
    for (size_t I = 0; I < std::size(PropCases); ++I)
    {
        SCOPED_TRACE(PropCases[I].Name);
        ARBLProp* P = Cast<ARBLProp>(GetWorld()->FindActorByName(FName(FStringUtil::Printf("P%zu", I))));
        ASSERT_NE(P, nullptr);
        ASSERT_TRUE(P->bBreakable);
        const FBox Box = P->GetEditBounds();
        // The cube at scale 0.5 must measure 50 cm, or the faces worked out below would be wrong.
        ASSERT_NEAR(Box.Max.X - Box.Min.X, 50.0, 1.0);
        // From the face the offset points at (the centre for none).
        const FVector Center = Box.GetCenter();
        const FVector Half = Box.GetExtent();
        const FVector O = PropCases[I].Offset;
        // Half is 25 on each axis, so the offset (34, 0, 0) lands 59 cm from the centre but 34
        // from the face, and the prop breaks. The 35 cm is thus measured from the surface of the
        // box; a zero offset lands in its middle.
        const FVector Face(O.X > 0 ? Half.X : (O.X < 0 ? -Half.X : 0.0), O.Y > 0 ? Half.Y : (O.Y < 0 ? -Half.Y : 0.0),
                           O.Z > 0 ? Half.Z : (O.Z < 0 ? -Half.Z : 0.0));
        GameMode()->HandleBodyImpact(nullptr, Center + Face + O, FVector(1, 0, 0));
        EXPECT_EQ(P->bBroken, PropCases[I].bReached);
    }
}

// A closing hand finds a grab move only within 24 cm of its zone.
TEST_F(FReachRules, AClosingHandFindsAGrabMoveWithinItsRadius)
{
    // The enemies face -X, so +X is behind the head. The slanted points are 22.6 and 24.7 cm from
    // the head point, either side of the 24 cm limit.
    const FReachCase Cases[] = {
        {"over the head, inside", FVector(0, 0, 23), true},
        {"over the head, outside", FVector(0, 0, 25), false},
        {"behind the head, inside", FVector(16, 0, 16), true},
        {"behind the head, outside", FVector(17.5, 0, 17.5), false},
    };
    std::string Actors;
    for (size_t I = 0; I < std::size(Cases); ++I)
    {
        Actors += (I ? ",\n" : "") + EnemyJson(FStringUtil::Printf("G%zu", I), FVector(300, -900.0 + 600.0 * I, 0), 180,
                                               R"("WeaponType": "None")");
    }
    OpenStage(Actors);
    RollTake();
    for (size_t I = 0; I < std::size(Cases); ++I)
    {
        SCOPED_TRACE(Cases[I].Name);
        ARBLEnemy* E = Enemy(FStringUtil::Printf("G%zu", I));
        // Cleared for each case, so that a miss must leave it null and cannot pass on the enemy
        // found before.
        ARBLEnemy* Found = nullptr;
        const ERBLGrabMove Move = GameMode()->TryGrabMove(E->GetHeadPoint() + Cases[I].Offset, FVector(1, 0, 0), Found);
        EXPECT_EQ(Move, Cases[I].bReached ? ERBLGrabMove::HeadLock : ERBLGrabMove::None);
        EXPECT_EQ(Found, Cases[I].bReached ? E : nullptr);
    }
}
} // namespace
