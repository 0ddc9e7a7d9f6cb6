#include "ItemTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeSound.h"

#include "World/SkeletalMeshComponent.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const FTransform DropPoint(FRotator(10.0, 35.0, 0.0), FVector(200.0, -150.0, 140.0));

class FItems : public FItemTest
{
protected:
    // Drops a pooled item and steps until it rests; the frames it took.
    int32_t DropAndSettle(ARBLWeaponPickup* Item, ERBLWeapon Kind, const FVector& Velocity)
    {
        EXPECT_TRUE(Item->Drop(Kind, DropPoint, Velocity, 0.f));
        return StepUntil([Item] { return !Item->bTumbling; }, 60 * 14);
    }
};

TEST(TumbleSeed, IsTheNearestIntegerOfTheWeightedSumAndSaturates)
{
    struct FCase
    {
        FVector Location;
        FVector Velocity;
        int32_t Seed;
    };
    const FCase Cases[] = {
        {FVector(1.0, 1.0, 1.0), FVector(1.0, 1.0, 5.0), 3 + 7 + 13 + 17 + 29}, // vz takes no part
        {FVector(0.5 / 3.0, 0.0, 0.0), FVector::ZeroVector, 1},                 // a half goes up
        {FVector(-0.5 / 3.0, 0.0, 0.0), FVector::ZeroVector, 0},                // so does a negative half
        {FVector(-100.0, 0.0, 0.0), FVector(0.0, -2.0, 0.0), -358},
        {FVector(1e12, 0.0, 0.0), FVector::ZeroVector, std::numeric_limits<int32_t>::max()},
        {FVector(0.0, -1e12, 0.0), FVector::ZeroVector, std::numeric_limits<int32_t>::min()},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLTumbleSeed(Case.Location, Case.Velocity), Case.Seed) << Case.Location.X << " " << Case.Location.Y;
    }
}

// A dropped gun tumbles, bounces and comes to rest lying flat on the floor, at the same place and
// turned the same way in every take.
TEST_F(FItems, ADroppedItemSettlesAtTheSamePlaceEveryTake)
{
    RollTake();
    ARBLWeaponPickup* Item = FreeThrowItem();
    ASSERT_NE(Item, nullptr);
    const FVector Toss(120.0, 60.0, 80.0);
    const int32_t Frames = DropAndSettle(Item, ERBLWeapon::Pistol, Toss);
    ASSERT_TRUE(Item->bResting) << "rested after " << Frames << " frames";
    EXPECT_LT(Frames, 60 * 12) << "rested by its own rules, not the 12 s limit";
    const FTransform First = Item->GetActorTransform();
    // Lying on its thinnest side: that axis points straight up or down.
    const FVector Thin = First.GetRotation().RotateVector(
        FVector(Item->ThinAxis == 0 ? 1.0 : 0.0, Item->ThinAxis == 1 ? 1.0 : 0.0, Item->ThinAxis == 2 ? 1.0 : 0.0));
    EXPECT_NEAR(std::abs(Thin.Z), 1.0, 1e-3);
    // Resting on the floor: the lowest corner of its bounds a few millimetres above it.
    const FBox World = Item->LocalBounds.TransformBy(First);
    EXPECT_NEAR(World.Min.Z, 0.4, 0.05);
    EXPECT_GT(FVector::Dist2D(First.GetLocation(), DropPoint.GetLocation()), 5.0) << "it travelled";

    // The next take: the same drop gives the same rest, to the micrometre.
    GameMode()->StartTake();
    Game().Step(2);
    ASSERT_FALSE(Item->bTumbling);
    DropAndSettle(Item, ERBLWeapon::Pistol, Toss);
    ASSERT_TRUE(Item->bResting);
    EXPECT_LT(FVector::Dist(Item->GetActorLocation(), First.GetLocation()), 1e-4);
    EXPECT_LT(Item->GetActorQuat().AngularDistance(First.GetRotation()), 1e-6);

    // Another toss lands elsewhere.
    DropAndSettle(Item, ERBLWeapon::Pistol, Toss + FVector(0.0, 40.0, 0.0));
    EXPECT_GT(FVector::Dist(Item->GetActorLocation(), First.GetLocation()), 1.0);
}

// Only firearms clatter, on impacts of 45 cm/s or more, at most every 0.07 s.
TEST_F(FItems, AFallingGunClattersAndAKnifeDoesNot)
{
    RollTake();
    ARBLWeaponPickup* Item = FreeThrowItem();
    ASSERT_NE(Item, nullptr);
    ClearSounds();
    DropAndSettle(Item, ERBLWeapon::Rifle, FVector(0.0, 0.0, -300.0));
    const int32_t Clatters = CountSounds(GameMode()->CutSound);
    EXPECT_GE(Clatters, 2) << "it bounced more than once";
    float Last = -1.f;
    for (const FRBLTakeSound& Sound : Sounds())
    {
        if (Sound.Sound == GameMode()->CutSound)
        {
            EXPECT_TRUE(Last < 0.f || Sound.Time - Last >= 0.07f - 1e-4f);
            Last = Sound.Time;
            // A rifle is large: the low pitch at full speed.
            EXPECT_NEAR(Sound.Pitch, 0.62f, 1e-4f);
        }
    }
    EXPECT_EQ(CountSounds(GameMode()->ShellSound), Clatters);

    ClearSounds();
    DropAndSettle(Item, ERBLWeapon::Knife, FVector(0.0, 0.0, -300.0));
    EXPECT_EQ(CountSounds(GameMode()->CutSound), 0);
}

// A hard first impact bounces again (up to six hard bounces); a soft one settles at once.
TEST_F(FItems, HardImpactsBounceAndSoftOnesSettle)
{
    RollTake();
    ARBLWeaponPickup* Item = FreeThrowItem();
    ASSERT_NE(Item, nullptr);
    Item->Drop(ERBLWeapon::Knife, FTransform(FVector(200.0, 0.0, 60.0)), FVector(0.0, 0.0, -400.0), 0.f);
    StepUntil([&] { return Item->Bounces > 0 || !Item->bTumbling; }, 120);
    EXPECT_EQ(Item->Bounces, 1);
    EXPECT_FALSE(Item->bSettling);
    EXPECT_GT(Item->Velocity.Z, 0.0) << "rebounding";

    Item->Drop(ERBLWeapon::Knife, FTransform(FVector(200.0, 0.0, 8.0)), FVector(0.0, 0.0, -60.0), 0.f);
    StepUntil([&] { return Item->bSettling || !Item->bTumbling; }, 120);
    EXPECT_TRUE(Item->bSettling);
    EXPECT_EQ(Item->Bounces, 0);
}

// An item on a table falls within 0.15 s of the table going away.
TEST_F(FItems, AnItemWhoseTableGoesStartsFalling)
{
    RollTake();
    ARBLWeaponPickup* Item = FreeThrowItem();
    ASSERT_NE(Item, nullptr);
    Item->Drop(ERBLWeapon::Grenade, FTransform(FVector(300.0, 0.0, 95.0)), FVector::ZeroVector, 0.f);
    StepUntil([&] { return !Item->bTumbling; }, 60 * 13);
    ASSERT_TRUE(Item->bResting);
    EXPECT_GT(Item->GetActorLocation().Z, 75.0) << "on the table top";
    Piece("Table")->Destroy();
    const int32_t Frames = StepUntil([&] { return Item->bTumbling; }, 60);
    EXPECT_TRUE(Item->bTumbling);
    EXPECT_LE(Frames, 10) << "0.15 s at 60 Hz";
    StepUntil([&] { return !Item->bTumbling; }, 60 * 13);
    EXPECT_LT(Item->GetActorLocation().Z, 20.0) << "on the floor";
}

// With no floor under it at all the item bounces and rests on the plane at its floor height.
TEST_F(FItems, WithoutAnyFloorTheItemRestsOnItsFloorHeight)
{
    RollTake();
    ARBLWeaponPickup* Item = FreeThrowItem();
    ASSERT_NE(Item, nullptr);
    Item->Drop(ERBLWeapon::Knife, FTransform(FVector(5000.0, 0.0, 300.0)), FVector::ZeroVector, 250.f);
    StepUntil([&] { return !Item->bTumbling; }, 60 * 13);
    EXPECT_TRUE(Item->bNoFloor);
    EXPECT_TRUE(Item->bResting);
    EXPECT_NEAR(Item->LocalBounds.TransformBy(Item->GetActorTransform()).Min.Z, 250.4, 0.05);
}

// A thrown item that reaches its floor height without hitting anything (here beside the stage's
// floor) stops dead 4 cm above it.
TEST_F(FItems, AThrownItemLandsDeadOnItsFloorHeight)
{
    RollTake();
    ARBLWeaponPickup* Item = FreeThrowItem();
    ASSERT_NE(Item, nullptr);
    ASSERT_TRUE(
        Item->Launch(ERBLWeapon::Bottle, FTransform(FVector(0.0, -1500.0, 150.0)), FVector(0.0, 0.0, 100.0), 0.f));
    EXPECT_TRUE(Item->bThrown);
    EXPECT_FALSE(Item->CanBeGrabbed());
    StepUntil([&] { return !Item->bThrown; }, 240);
    EXPECT_FALSE(Item->bTumbling);
    EXPECT_NEAR(Item->GetActorLocation().Z, 4.0, 1e-6);
    EXPECT_TRUE(Item->CanBeGrabbed());
    EXPECT_GE(Item->RestTime, 0.0);
}

// A kind outside the table is refused everywhere and changes nothing.
TEST_F(FItems, AKindOutsideTheTableIsRefused)
{
    RollTake();
    ARBLWeaponPickup* Knife = Item("Knife");
    ASSERT_NE(Knife, nullptr);
    const FVector Before = Knife->GetActorLocation();
    Knife->SetWeapon(ERBLWeapon::Count);
    EXPECT_EQ(Knife->WeaponType, ERBLWeapon::Knife);
    EXPECT_FALSE(Knife->Drop(static_cast<ERBLWeapon>(200), DropPoint, FVector::ZeroVector, 0.f));
    EXPECT_FALSE(Knife->Launch(ERBLWeapon::Count, DropPoint, FVector(100.0, 0.0, 0.0), 0.f));
    EXPECT_FALSE(Knife->bTumbling);
    EXPECT_FALSE(Knife->bThrown);
    EXPECT_EQ(Knife->GetActorLocation(), Before);
}

// What a hand may take: not an arrow, an armed or thrown item, a hidden drop or a cut piece.
TEST_F(FItems, WhatAHandMayTake)
{
    RollTake();
    ARBLWeaponPickup* Knife = Item("Knife");
    ASSERT_NE(Knife, nullptr);
    EXPECT_TRUE(Knife->CanBeGrabbed());
    ARBLWeaponPickup* Pooled = FreeThrowItem();
    ASSERT_NE(Pooled, nullptr);
    EXPECT_FALSE(Pooled->CanBeGrabbed()) << "a hidden drop";
    EXPECT_TRUE(Pooled->IsHidden());

    Pooled->Drop(ERBLWeapon::Arrow, DropPoint, FVector::ZeroVector, 0.f);
    EXPECT_FALSE(Pooled->CanBeGrabbed()) << "an arrow never";
    Pooled->Drop(ERBLWeapon::Bat, DropPoint, FVector::ZeroVector, 0.f);
    EXPECT_TRUE(Pooled->CanBeGrabbed()) << "a tumbling item can be taken";
    EXPECT_FALSE(Pooled->IsHidden());
    Pooled->Launch(ERBLWeapon::Satchel, DropPoint, FVector::ZeroVector, 0.f);
    EXPECT_FALSE(Pooled->CanBeGrabbed()) << "armed";
    Knife->TakeIntoHand();
    EXPECT_FALSE(Knife->CanBeGrabbed()) << "held";
    EXPECT_TRUE(Knife->IsHidden());

    // The take reset brings the pooled item back hidden and the placed one back home.
    GameMode()->StartTake();
    Game().Step(1);
    EXPECT_TRUE(Pooled->IsHidden());
    EXPECT_FALSE(Pooled->bArmed);
    EXPECT_TRUE(Knife->CanBeGrabbed());
}

// A gun shows its skeletal model, an item its static model at the grip; the bounds follow.
TEST_F(FItems, TheShownModelFollowsTheKind)
{
    RollTake();
    ARBLWeaponPickup* Knife = Item("Knife");
    ASSERT_NE(Knife, nullptr);
    EXPECT_EQ(Knife->Mesh->GetSkeletalMeshAsset(), nullptr);
    EXPECT_EQ(Knife->Item->GetStaticMesh(), Knife->ItemMeshes[static_cast<size_t>(ERBLWeapon::Knife)]);
    EXPECT_GT(Knife->Reach, 10.f);
    Knife->SetWeapon(ERBLWeapon::Shotgun);
    EXPECT_NE(Knife->Mesh->GetSkeletalMeshAsset(), nullptr);
    EXPECT_EQ(Knife->Item->GetStaticMesh(), nullptr);
    EXPECT_EQ(Knife->Reach, 0.f);
    EXPECT_GT(Knife->LocalBounds.GetSize().GetMax(), 45.0) << "a long gun";
    Knife->SetWeapon(ERBLWeapon::MP5);
    EXPECT_EQ(Knife->Mesh->GetSkeletalMeshAsset(), nullptr) << "the compact SMG is an item model";
}

// A dropped gun keeps the bolt state its hand wrote; a new drop clears it.
TEST_F(FItems, ADroppedGunKeepsItsBoltUntilDroppedAnew)
{
    RollTake();
    ARBLWeaponPickup* Item = FreeThrowItem();
    ASSERT_NE(Item, nullptr);
    Item->Drop(ERBLWeapon::Sniper, DropPoint, FVector::ZeroVector, 0.f);
    Item->BoltState.bBoltBack = true;
    Item->BoltState.BoltPull = 0.7f;
    Game().Step(5);
    EXPECT_TRUE(Item->BoltState.bBoltBack);
    Item->Drop(ERBLWeapon::Sniper, DropPoint, FVector::ZeroVector, 0.f);
    EXPECT_FALSE(Item->BoltState.bBoltBack);
    EXPECT_EQ(Item->BoltState.BoltPull, 0.f);
}
} // namespace
