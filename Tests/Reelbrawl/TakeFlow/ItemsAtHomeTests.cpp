// Where the items are when the director looks at the set and when the next take rolls: every
// piece at home, the pools out of sight, and an item whose table was carried or cut away lying on
// what is under it now.

#include "TakeFlowFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SceneFlow/RBLGameMode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double FloorTop = 0.0; // the stage floor's upper face
constexpr double TableTop = 80.0;
constexpr double CrateTop = 80.0;

class FItemsAtHome : public FTakeFlowTest
{
protected:
    void RollTake()
    {
        OpenTestStage();
        HoldFullMotion();
        Press(false, false, true);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    }
    // From a take into the edit through the director's CU
    void CutToTheEdit()
    {
        Game().StepSeconds(0.6);
        Press(false, false, true);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Edit);
    }
    ARBLWeaponPickup* Item(const char* Name) const { return Cast<ARBLWeaponPickup>(Piece(Name)); }
    // The lowest point of the item's model in the world.
    static double Bottom(const ARBLWeaponPickup& Item)
    {
        return Item.LocalBounds.TransformBy(Item.GetActorTransform()).Min.Z;
    }
    // The item lies on a surface at that height, straight under (or at) its home, turned as at home.
    static void ExpectLyingOn(const ARBLWeaponPickup& Item, double Surface, const std::string& What)
    {
        EXPECT_NEAR(Bottom(Item), Surface, 1.0) << Item.GetName() << ": " << What;
        const FVector At = Item.GetActorLocation();
        const FVector Home = Item.HomeTransform.GetLocation();
        EXPECT_NEAR(At.X, Home.X, 1e-6) << Item.GetName() << ": " << What;
        EXPECT_NEAR(At.Y, Home.Y, 1e-6) << Item.GetName() << ": " << What;
        EXPECT_TRUE(Item.GetActorQuat().Equals(Item.HomeTransform.GetRotation(), 1e-9))
            << Item.GetName() << ": " << What;
        EXPECT_FALSE(Item.IsHidden()) << Item.GetName() << ": " << What;
    }
};
} // namespace

// The lead's dropped gun, an enemy's knocked-out weapon and a thrown knife are pooled items: when
// the director's edit begins they are back in their pools, unseen and without collision, however
// they flew before the CUT, and they stay so through the edit.
TEST_F(FItemsAtHome, NoPooledItemShowsInTheEdit)
{
    struct FCase
    {
        const char* What;
        std::function<ARBLWeaponPickup*()> PutIntoPlay;
    };
    const std::vector<FCase> Cases = {
        {"the lead's dropped gun",
         [this]
         {
             ARBLPlayerPawn* Lead = Pawn();
             Lead->SetHandWeapon(1, ERBLWeapon::Pistol);
             EXPECT_TRUE(Lead->DropHeld(1));
             return GameMode()->PlayerDrops.empty() ? nullptr : GameMode()->PlayerDrops.back().Get();
         }},
        {"the gunman's weapon",
         [this] { return Cast<ARBLEnemy>(Piece("Gunman"))->DropWeapon(FVector(0.0, 0.0, 300.0)); }},
        {"a thrown knife",
         [this]
         {
             const FTransform From(FVector(60.0, 0.0, 150.0));
             EXPECT_TRUE(GameMode()->ThrowItem(ERBLWeapon::Knife, From, FVector(400.0, 0.0, 200.0), false));
             for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : GameMode()->ThrowPool)
             {
                 if (Weak.IsValid() && Weak->bThrown)
                 {
                     return Weak.Get();
                 }
             }
             return static_cast<ARBLWeaponPickup*>(nullptr);
         }},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        RollTake();
        ARBLWeaponPickup* Pooled = Case.PutIntoPlay();
        ASSERT_NE(Pooled, nullptr);
        Game().Step(3);
        ASSERT_FALSE(Pooled->IsHidden()) << "in play before the CUT";
        CutToTheEdit();
        for (int Frame = 0; Frame < 90; ++Frame)
        {
            ASSERT_TRUE(Pooled->IsHidden()) << "frame " << Frame << " of the edit";
            ASSERT_FALSE(Pooled->GetActorEnableCollision());
            Game().Step(1);
        }
        // Every item the director sees is a piece of the set at its home.
        for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : GameMode()->Pickups)
        {
            if (Weak.IsValid() && !Weak->IsHidden())
            {
                EXPECT_FALSE(Weak->bIsDrop) << Weak->GetName();
                EXPECT_TRUE(Weak->GetActorLocation().Equals(Weak->HomeTransform.GetLocation(), 100.0))
                    << Weak->GetName();
            }
        }
    }
}

// The director carries the table away (as a player does: trigger on its far end, pointer swept
// aside) or cuts the crate: the items that lay on them drop straight down and lie on the floor in
// the edit and through the next take; their homes, and so the edits used, do not change. Undone,
// the items lie on their support again.
TEST_F(FItemsAtHome, ItemsOnACarriedOrCutSupportLieOnTheFloor)
{
    struct FCase
    {
        const char* What;
        std::vector<const char*> Items;
        double Top;
        std::function<void()> TakeAwayTheSupport;
        int32_t EditsUsed;
    };
    const std::vector<FCase> Cases = {
        {"the table carried away",
         {"Pistol", "Katana"},
         TableTop,
         [this]
         {
             Hold(true, false, false, true, TableAim);
             Hold(true, false, false, true, TableAim);
             ASSERT_EQ(GameMode()->Grabbed.Get(), Piece("Table"));
             for (int Step = 0; Step < 240; ++Step)
             {
                 Hold(true, false, false, true, FVector(1000.0, 240.0, 40.0));
             }
             Hold(false, false, false, true, FVector(1000.0, 240.0, 40.0));
             Hold(false, false, false);
             ASSERT_GT(Piece("Table")->GetActorLocation().X, 750.0) << "carried well clear";
         },
         1},
        {"the crate cut",
         {"Bottle"},
         CrateTop,
         [this]
         {
             ASSERT_TRUE(GameMode()->ApplyCutEdit(Piece("Bottle"))) << "restored: the script cuts it";
             ASSERT_TRUE(GameMode()->ApplyCutEdit(Piece("Crate")));
             Game().Step(1);
         },
         2},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        RollTake();
        CutToTheEdit();
        ARBLGameMode* GM = GameMode();
        Case.TakeAwayTheSupport();
        EXPECT_EQ(GM->CountEditsUsed(), Case.EditsUsed);
        for (const char* Name : Case.Items)
        {
            ExpectLyingOn(*Item(Name), FloorTop, "in the edit");
            EXPECT_FALSE(Item(Name)->bMoved);
        }

        Press(false, false, true);
        ASSERT_EQ(GM->Phase, ERBLPhase::Action);
        Game().StepSeconds(1.0);
        for (const char* Name : Case.Items)
        {
            ExpectLyingOn(*Item(Name), FloorTop, "a second into the next take");
            EXPECT_TRUE(Item(Name)->CanBeGrabbed());
        }

        CutToTheEdit();
        while (!GM->EditUndo.empty())
        {
            ASSERT_TRUE(GM->UndoLastEdit());
        }
        Game().Step(1);
        for (const char* Name : Case.Items)
        {
            ExpectLyingOn(*Item(Name), Case.Top, "undone");
        }
    }
}

// An item the map hangs a little above its stand lies on the stand from the first frame.
TEST_F(FItemsAtHome, AnItemAboveItsStandLiesOnItAtTheSlate)
{
    OpenTestStage();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    const ARBLWeaponPickup* StandPistol = Item("StandPistol");
    ASSERT_GT(StandPistol->HomeTransform.GetLocation().Z, 95.0) << "the map places it above the stand";
    ExpectLyingOn(*StandPistol, 90.0, "at the slate");
}
