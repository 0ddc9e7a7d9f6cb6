/*
 * Puts items into the right hand of the flat-screen pawn and checks what a trigger click, a throw
 * or a round crossing the item leads to. Every test begins with RollTake, since items work only in
 * live play. UseOnce goes through the injected mouse button, and its result is read back from the
 * hand, the game mode's throw pool, found by Flying, or the sounds noted in the take. The shield
 * and blade tests fire no gun: they build line segments from the item's pivot and pass them
 * straight to InterceptProjectile.
 */
#include "ItemTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLTakeSound.h"

#include "Input/InputApplication.h"
#include "Input/Key.h"

#include "World/SceneComponent.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class FHeldItems : public FItemTest
{
protected:
    // The right hand takes Kind and the trigger is clicked once the take-time guard is over.
    void UseOnce(ERBLWeapon Kind)
    {
        Pawn()->SetHandWeapon(1, Kind);
        Game().StepSeconds(0.3);
        // Press and release each get a frame, so they register as one click. The use is then one
        // frame old when the caller looks, hence the 1/60 s taken off the expected cooldowns.
        FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), true);
        Game().Step(1);
        FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), false);
        Game().Step(1);
    }
    // Returns the first pool item still in flight, so the answer is clear only while at most one
    // is thrown. Null means nothing left the hand, or that it has already landed.
    ARBLWeaponPickup* Flying() const
    {
        for (const auto& Weak : GameMode()->ThrowPool)
        {
            if (Weak->bThrown)
            {
                return Weak.Get();
            }
        }
        return nullptr;
    }
};

// Every item kind in the flat-screen hand, used once with the trigger.
TEST_F(FHeldItems, EveryKindInHandDoesItsThing)
{
    // Groups the kinds by what can be observed after one click, so that one switch can check them
    // all.
    enum class EResult
    {
        Thrown,
        ThrownLeavingDetonator,
        Swung,
        Arrow,
        Tased,
        Nothing,
        Fired
    };
    struct FCase
    {
        ERBLWeapon Kind;
        EResult Result;
    };
    // An arrow held in the hand is swung like a bat; only the bow shoots it. The detonator does
    // nothing here because no satchel has been thrown in its take.
    const FCase Cases[] = {
        {ERBLWeapon::Knife, EResult::Thrown},
        {ERBLWeapon::Spear, EResult::Thrown},
        {ERBLWeapon::Star, EResult::Thrown},
        {ERBLWeapon::Bottle, EResult::Thrown},
        {ERBLWeapon::Grenade, EResult::Thrown},
        {ERBLWeapon::TNT, EResult::Thrown},
        {ERBLWeapon::Satchel, EResult::ThrownLeavingDetonator},
        {ERBLWeapon::Katana, EResult::Swung},
        {ERBLWeapon::Bat, EResult::Swung},
        {ERBLWeapon::Arrow, EResult::Swung},
        {ERBLWeapon::Bow, EResult::Arrow},
        {ERBLWeapon::ContactTaser, EResult::Tased},
        {ERBLWeapon::RangedTaser, EResult::Tased},
        {ERBLWeapon::RiotShield, EResult::Nothing},
        {ERBLWeapon::Detonator, EResult::Nothing},
        {ERBLWeapon::Pistol, EResult::Fired},
    };
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Lead = Pawn();
    for (const FCase& Case : Cases)
    {
        const std::string Name = RBLWeaponDisplayName(Case.Kind);
        // A new take per kind resets the pool, so Flying can't pick up the throw of the case
        // before. The sounds are cleared after the two steps so that only those of the use are
        // counted.
        GM->StartTake();
        Game().Step(2);
        ClearSounds();
        UseOnce(Case.Kind);
        ARBLWeaponPickup* Item = Flying();
        switch (Case.Result)
        {
        case EResult::Thrown:
        case EResult::ThrownLeavingDetonator:
            // A fatal check, because the item is dereferenced on the next lines.
            ASSERT_NE(Item, nullptr) << Name;
            EXPECT_EQ(Item->WeaponType, Case.Kind) << Name;
            EXPECT_EQ(Lead->Hands[1].WeaponKind,
                      Case.Result == EResult::Thrown ? ERBLWeapon::None : ERBLWeapon::Detonator)
                << Name;
            EXPECT_EQ(Item->bArmed, RBLIsExplosive(Case.Kind)) << Name;
            break;
        case EResult::Swung:
            EXPECT_EQ(Item, nullptr) << Name;
            EXPECT_EQ(Lead->Hands[1].WeaponKind, Case.Kind) << Name;
            EXPECT_GT(Lead->Hands[1].SwingAnim, 0.5f) << Name;
            // 0.4 s less the release frame leaves about 0.383 s.
            EXPECT_NEAR(Lead->Hands[1].UseCooldown, 0.4f - 1.f / 60.f, 1e-3f) << Name;
            // Any of the three swooshes may be the one played, so their counts are added up.
            EXPECT_GE(CountSounds(GM->SwooshSounds[0]) + CountSounds(GM->SwooshSounds[1]) +
                          CountSounds(GM->SwooshSounds[2]),
                      1)
                << Name;
            break;
        case EResult::Arrow:
            ASSERT_NE(Item, nullptr) << Name;
            EXPECT_EQ(Item->WeaponType, ERBLWeapon::Arrow);
            EXPECT_EQ(Lead->Hands[1].WeaponKind, ERBLWeapon::Bow) << "the bow stays";
            // The margin of 60 cm/s leaves room for a change of speed in the frames since the
            // shot.
            EXPECT_NEAR(Item->Velocity.Size(), 4500.0, 60.0);
            break;
        case EResult::Tased:
            EXPECT_EQ(Item, nullptr) << Name;
            // The contact taser has to snap too, although the gunman stands 6 m away.
            EXPECT_EQ(CountSounds(GM->SnapSound), 1) << Name;
            break;
        case EResult::Nothing:
            EXPECT_EQ(Item, nullptr) << Name;
            EXPECT_EQ(Lead->Hands[1].WeaponKind, Case.Kind) << Name;
            EXPECT_EQ(CountSounds(GM->PostBoomSound), 0) << Name;
            break;
        case EResult::Fired:
            EXPECT_EQ(Item, nullptr) << Name;
            // A shot takes nothing from the throw pool, so its trace is looked for in the take's
            // event log.
            EXPECT_EQ(GM->LiveLog.Events.empty(), false) << Name;
            break;
        }
    }
}

// A thrown satchel leaves its detonator in the hand, and the detonator's trigger sets it off.
TEST_F(FHeldItems, TheDetonatorSetsOffTheThrownSatchel)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    UseOnce(ERBLWeapon::Satchel);
    // Kept for the rest of the test, since Flying no longer finds the satchel once it has landed.
    ARBLWeaponPickup* Satchel = Flying();
    ASSERT_NE(Satchel, nullptr);
    // Waits for the landing, at most 240 frames or 4 s.
    StepUntil([&] { return !Satchel->bThrown; }, 240);
    EXPECT_TRUE(GM->HasArmedSatchel());
    ClearSounds();
    Game().StepSeconds(0.3);
    // Clicked by hand here, because UseOnce would first replace the detonator with a new item.
    FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), true);
    Game().Step(1);
    FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), false);
    Game().Step(1);
    EXPECT_FALSE(GM->HasArmedSatchel());
    EXPECT_EQ(CountSounds(GM->PostBoomSound), 1);
}

// The ranged taser aimed at the gunman stuns him; its cooldown is 1.2 s.
TEST_F(FHeldItems, TheRangedTaserStunsTheGunman)
{
    RollTake();
    ARBLEnemy* Gunman = Cast<ARBLEnemy>(Piece("Gunman"));
    ASSERT_NE(Gunman, nullptr);
    UseOnce(ERBLWeapon::RangedTaser);
    // 1.2 s less the release frame, about 1.183 s.
    EXPECT_NEAR(Pawn()->Hands[1].UseCooldown, 1.2f - 1.f / 60.f, 1e-3f);
    EXPECT_FALSE(Gunman->IsActiveHostile()) << "stunned";
    EXPECT_EQ(CountSounds(GameMode()->BoneSound), 1);
}

// The riot shield stops rounds through its face except through the view slot; the earliest blocking
// item along a step wins.
TEST_F(FHeldItems, TheShieldStopsRoundsButNotThroughItsSlot)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    Lead->SetHandWeapon(1, ERBLWeapon::RiotShield);
    Game().Step(1);
    // Taken after a step with the shield in hand. The shots below are all given in this frame, and
    // no further step is run that could move the shield away from it.
    const FTransform Pivot = Lead->Hands[1].ItemPivot->GetComponentTransform();
    // Sends a round straight at the shield at Y across and Z up in its own frame; Out receives the
    // point where it is stopped.
    auto Through = [&](double Y, double Z, FVector& Out)
    {
        const FVector Start = Pivot.TransformPosition(FVector(100.0, Y, Z));
        const FVector End = Pivot.TransformPosition(FVector(-50.0, Y, Z));
        // Doubling the way back from End moves the start from 100 to 250 cm ahead, so the round
        // covers 300 cm, from X 250 to X -50.
        return Lead->InterceptProjectile(End + (Start - End) * 2.0, End, Out, 1.f, false);
    };
    FVector Out;
    EXPECT_TRUE(Through(0.0, 0.0, Out));
    EXPECT_NEAR(Pivot.InverseTransformPosition(Out).X, 5.0, 1e-6) << "on the face 5 cm ahead";
    EXPECT_FALSE(Through(0.0, 20.0, Out)) << "the view slot";
    EXPECT_TRUE(Through(0.0, 14.0, Out)) << "1 cm below the slot";
    EXPECT_TRUE(Through(20.0, 20.0, Out)) << "beside the slot";
    EXPECT_FALSE(Through(31.0, 0.0, Out)) << "past the edge";
    EXPECT_FALSE(Through(0.0, -56.0, Out)) << "below the bottom";

    // A limit short of the face: the round's own hit comes first.
    const FVector Start = Pivot.TransformPosition(FVector(100.0, 0.0, 0.0));
    const FVector End = Pivot.TransformPosition(FVector(-50.0, 0.0, 0.0));
    // The limit is a fraction of the segment. From X 100 to X -50 the face at X 5 lies at 95 /
    // 150, about 0.63, so a limit of 0.5 ends before it and 0.7 reaches past it.
    EXPECT_FALSE(Lead->InterceptProjectile(Start, End, Out, 0.5f, false));
    EXPECT_TRUE(Lead->InterceptProjectile(Start, End, Out, 0.7f, false));

    // Outside live play nothing blocks.
    GameMode()->Phase = ERBLPhase::Edit;
    // Only the phase differs from the call that was blocked above; the longer limit alone would
    // still reach the face.
    EXPECT_FALSE(Lead->InterceptProjectile(Start, End, Out, 1.f, false));
}

// A held knife's blade stops a round crossing it, but not the lead's own rounds and not in its first
// frame in the hand.
TEST_F(FHeldItems, ABladeStopsACrossingRound)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    Lead->SetHandWeapon(1, ERBLWeapon::Knife);
    FVector Out;
    const FVector P = Lead->Hands[1].ItemPivot->GetComponentLocation();
    const FVector F = Lead->Hands[1].ItemPivot->GetForwardVector();
    const FVector Mid = P + F * (Lead->Hands[1].ItemReach * 0.5);
    // A level direction square to the blade. It needs a blade that doesn't point straight up or
    // down, where the cross product would vanish.
    const FVector Side = FVector::CrossProduct(F, FVector(0.0, 0.0, 1.0)).GetSafeNormal();
    // No frame has run since the knife was taken, so the blade has no earlier position to sweep
    // from.
    EXPECT_FALSE(Lead->InterceptProjectile(Mid - Side * 50.0, Mid + Side * 50.0, Out, 1.f, false))
        << "no sweep history yet";
    Game().Step(2);
    // Read again because the hand may have moved during the two steps; the directions F and Side
    // are kept.
    const FVector P2 = Lead->Hands[1].ItemPivot->GetComponentLocation();
    const FVector Mid2 = P2 + F * (Lead->Hands[1].ItemReach * 0.5);
    EXPECT_TRUE(Lead->InterceptProjectile(Mid2 - Side * 50.0, Mid2 + Side * 50.0, Out, 1.f, false));
    EXPECT_LT(FVector::Dist(Out, Mid2), 3.0);
    EXPECT_FALSE(Lead->InterceptProjectile(Mid2 - Side * 50.0, Mid2 + Side * 50.0, Out, 1.f, true))
        << "the lead's own round";
    // Mid2 is half the reach along the blade, so 40 cm more is past the tip only while the reach
    // stays under 80 cm.
    EXPECT_FALSE(
        Lead->InterceptProjectile(Mid2 + F * 40.0 - Side * 50.0, Mid2 + F * 40.0 + Side * 50.0, Out, 1.f, false))
        << "past the tip";
}

// ThrowHeldItem: speed 1.7 x the hand's, between 700 and 2600; guns and the bow refuse.
TEST_F(FHeldItems, ThrowSpeedsAreClamped)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    struct FCase
    {
        double HandSpeed;
        double Thrown;
    };
    // 200 x 1.7 = 340 is raised to 700, 1000 x 1.7 = 1700 passes unchanged, and 2000 x 1.7 = 3400
    // is cut to 2600.
    for (const FCase& Case : {FCase{200.0, 700.0}, FCase{1000.0, 1700.0}, FCase{2000.0, 2600.0}})
    {
        // Needed in each round, since a throw empties the hand.
        Lead->SetHandWeapon(1, ERBLWeapon::Spear);
        Lead->ThrowHeldItem(1, FVector(0.0, -Case.HandSpeed, 0.0)); // aside, nothing to bend onto
        ARBLWeaponPickup* Item = Flying();
        ASSERT_NE(Item, nullptr);
        EXPECT_NEAR(Item->Velocity.Size(), Case.Thrown, 1e-3);
        // Ends the flight, so that the next Flying finds the new throw and the refusals below can
        // expect null.
        Item->StopMoving();
    }
    for (const ERBLWeapon Kind : {ERBLWeapon::Pistol, ERBLWeapon::Bow})
    {
        Lead->SetHandWeapon(1, Kind);
        Lead->ThrowHeldItem(1, FVector(0.0, -1000.0, 0.0));
        EXPECT_EQ(Flying(), nullptr);
        EXPECT_EQ(Lead->Hands[1].WeaponKind, Kind);
    }
}
} // namespace
