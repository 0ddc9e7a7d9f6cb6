// The practice levels: their signs, the return of spent items, downed partners and broken props to
// their marks after the stated waits, and SEND ONE IN.
#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLProp.h"

#include "Support/GameTestWorld.h"

#include "SceneFlow/RBLGameModule.h"

#include "Physics/PhysicsModule.h"
#include "World/ActorIterator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Loads shipped practice maps into a running game and checks how the game mode behaves in them
// over world time. A test opens a map with Open, which leaves two frames already played, then
// writes straight into actor fields such as RestTime, bAlive or bBroken to stage a situation. From
// there it either presses a button by its id or polls with SecondsUntil to measure how long the
// game mode takes to put things right. The waits are world seconds, so the order matters: stage
// first, then measure.
class PracticeLevel : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        Options.CommandLine = "-RBLNoLogos";
        Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
        return Options;
    }

    void Open(const char* Map)
    {
        ASSERT_TRUE(Game().OpenMap(Map)) << Game().GetLastError();
        // The streamed Skipped.front() is evaluated only when the assertion fails, so a clean
        // report with an empty list never reaches it.
        ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << GetWorld()->GetLoadReport().Skipped.front();
        // The number of frames is part of the contract: the title message test expects 1.6 s less
        // exactly two frames of 1/90 s, about 1.578 s.
        Game().Step(2);
        ASSERT_NE(GameMode(), nullptr);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Practice);
    }

    ARBLGameMode* GameMode() const { return GetWorld()->GetAuthGameMode<ARBLGameMode>(); }
    ARBLPlayerPawn* Pawn() const { return RBLGetPlayerPawn(GetWorld()); }
    double Now() const { return GetWorld()->GetTimeSeconds(); }

    // Gives "id label" for each live button in the order of the game mode's list, so comparing the
    // whole vector checks ids, texts, count and order at once. Expired entries are left out.
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> Out;
        for (const TWeakObjectPtr<ARBLButton>& Button : GameMode()->Buttons)
        {
            if (Button.IsValid())
            {
                Out.push_back(std::to_string(Button->Id) + " " + Button->Label);
            }
        }
        return Out;
    }

    // Returns the first actor of type T whose name matches exactly, or null, which callers assert
    // against before use.
    template <class T> T* Find(const char* Name) const
    {
        for (TActorIterator<T> It(GetWorld()); It; ++It)
        {
            if (It->GetName() == Name)
            {
                return *It;
            }
        }
        return nullptr;
    }

    // The first item of the level's own table (not a pooled drop or throw item).
    ARBLWeaponPickup* TableItem() const
    {
        for (const TWeakObjectPtr<ARBLWeaponPickup>& Item : GameMode()->Pickups)
        {
            if (Item.IsValid() && !Item->bIsDrop)
            {
                return Item.Get();
            }
        }
        // Null when the level has nothing but drops, or no items at all.
        return nullptr;
    }

    // Steps until Done holds; the world seconds it took (a large value when it never did).
    template <class F> double SecondsUntil(F&& Done, double MaxSeconds)
    {
        // Done is tested before each step, so a condition that already holds gives 0. Results come
        // in whole frames of about 0.011 s, which is why callers allow 0.03 s. The 1e9 for a
        // timeout fails any EXPECT_NEAR on a wait, yet passes a check that something did not
        // happen, such as ItemWait > 1.9.
        const double Start = Now();
        while (Now() - Start < MaxSeconds)
        {
            if (Done())
            {
                return Now() - Start;
            }
            Game().Step(1);
        }
        return 1e9;
    }
};

// Compares position alone, to within 1 cm; a turned actor on its mark still counts as home.
bool IsHome(const ARBLSceneActor& Actor)
{
    return (Actor.GetActorLocation() - Actor.HomeTransform.GetLocation()).Size() < 1.0;
}
} // namespace

TEST_F(PracticeLevel, EachLevelPutsUpItsTitleAndButtons)
{
    struct FCase
    {
        const char* Map;
        std::vector<std::string> Labels;
    };
    const FCase Cases[] = {
        {"/Game/RBL/Maps/L_ShootingRange",
         {"0 SHOOTING RANGE",
          "0 Pull a gun to your hand.\nEverything downrange can be shot.\nShoot a sign to press it.", "9 EMPTY HANDS",
          "8 MAIN MENU"}},
        {"/Game/RBL/Maps/L_BattingCage",
         {"0 BATTING CAGE",
          "0 Pull something off the rack.\nSwing and let go to throw it.\nBow: hold it, draw with the other hand.",
          "9 EMPTY HANDS", "8 MAIN MENU"}},
        {"/Game/RBL/Maps/L_Dojo",
         {"0 DOJO",
          "0 Take hold of him to throw him.\nWhere you grab decides the technique.\nThe sword cuts. The bat breaks.",
          "9 EMPTY HANDS", "8 MAIN MENU", "10 SEND ONE IN", "500 1 ON 1 TRAINING", "510 UNARMED ARENA",
          "511 SWORD ARENA"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Map);
        Open(Case.Map);
        EXPECT_EQ(Labels(), Case.Labels);
        // The first label is the title, and substr(2) drops its "0 ", so "0 DOJO" must match the
        // message "DOJO". This needs a one-digit id in front.
        EXPECT_EQ(GameMode()->MessageText, Case.Labels[0].substr(2));
        EXPECT_NEAR(GameMode()->MessageSeconds, 1.6f - 2.f / 90.f, 0.001f) << "shown for 1.6 s, two frames ago";
        EXPECT_FALSE(URBLTimeSubsystem::Get(GetWorld())->bFrozen) << "time runs in practice";
    }
    // The range's signs stand back and to the left of the mark, the others ahead and to the left.
    Open("/Game/RBL/Maps/L_ShootingRange");
    // Index 0 is the title sign, as the label lists above establish. The offsets are checked along
    // the world axes and are not turned with the mark.
    const FVector Title = GameMode()->Buttons[0]->GetActorLocation();
    EXPECT_NEAR(Title.X, GameMode()->StartMark.GetLocation().X - 65.0, 0.01);
    EXPECT_NEAR(Title.Y, GameMode()->StartMark.GetLocation().Y - 180.0, 0.01);
    EXPECT_NEAR(Title.Z, GameMode()->StartMark.GetLocation().Z + 186.0, 0.01);
}

TEST_F(PracticeLevel, TheSwordArenaHandsTheLeadAKatana)
{
    // Opened directly because Open passes no options, and it is the CombatPractice option that
    // should bring this scene map up in the practice phase.
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Scene15_SwordCircle", "CombatPractice=1")) << Game().GetLastError();
    Game().Step(2);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Practice);
    EXPECT_EQ(Pawn()->Hands[1].WeaponKind, ERBLWeapon::Katana);
}

// The waits before things go home: an item at rest 1.2 s (a drop 7 s), a downed partner 3.2 s, a
// broken prop 4.5 s.
TEST_F(PracticeLevel, ThingsGoHomeAfterTheirWaits)
{
    Open("/Game/RBL/Maps/L_Dojo");
    ARBLGameMode* GM = GameMode();

    ARBLWeaponPickup* Item = TableItem();
    ASSERT_NE(Item, nullptr);
    // The condition is the item leaving home, so the expected outcome is the timeout value. Two
    // seconds is longer than the 1.2 s wait, which gives a wrongly triggered return time to show.
    const double ItemWait = SecondsUntil([&] { return !IsHome(*Item); }, 2.0);
    EXPECT_GT(ItemWait, 1.9) << "an untouched item at home stays where it is";
    Item->SetActorLocation(Item->HomeTransform.GetLocation() + FVector(0.0, 0.0, 40.0));
    // RestTime is set to the present so that the wait is measured from this moment and not from
    // when the item last came to rest.
    Item->RestTime = Now();
    EXPECT_NEAR(SecondsUntil([&] { return IsHome(*Item); }, 3.0), 1.2, 0.03);

    ARBLEnemy* Gunman = Find<ARBLEnemy>("Gunman");
    ASSERT_NE(Gunman, nullptr);
    ARBLWeaponPickup* Drop = Gunman->DropPickup.Get();
    ASSERT_NE(Drop, nullptr);
    ASSERT_TRUE(Drop->bIsDrop);
    // Copied before the move, so the goal stays fixed even if the drop's home transform were to
    // change during the wait.
    const FVector DropHome = Drop->HomeTransform.GetLocation();
    Drop->SetActorLocation(Gunman->GetActorLocation());
    Drop->RestTime = Now();
    EXPECT_NEAR(SecondsUntil([&] { return (Drop->GetActorLocation() - DropHome).Size() < 1.0; }, 9.0), 7.0, 0.03);

    ARBLEnemy* Partner = Find<ARBLEnemy>("Partner");
    ASSERT_NE(Partner, nullptr);
    Partner->bAlive = false;
    // The shift is about 85 cm, far over the 1 cm of IsHome, so the later home check proves he was
    // moved back and not merely revived.
    Partner->SetActorLocation(Partner->HomeTransform.GetLocation() + FVector(-80.0, 30.0, 0.0));
    EXPECT_NEAR(SecondsUntil([&] { return Partner->bAlive; }, 5.0), 3.2, 0.03);
    EXPECT_TRUE(IsHome(*Partner));
    EXPECT_TRUE(GM->PracticeResetTimers.empty()) << "a timer goes with its actor";

    ARBLProp* Dummy = Find<ARBLProp>("Dummy");
    ASSERT_NE(Dummy, nullptr);
    Dummy->bBroken = true;
    EXPECT_NEAR(SecondsUntil([&] { return !Dummy->bBroken; }, 6.0), 4.5, 0.03);
}

TEST_F(PracticeLevel, ADownedPartnerHeldByTheLeadWaitsAndAStandingOneForgetsHisWait)
{
    Open("/Game/RBL/Maps/L_Dojo");
    ARBLEnemy* Partner = Find<ARBLEnemy>("Partner");
    ASSERT_NE(Partner, nullptr);
    Partner->bOutOfFight = true;
    // Two seconds is short of the 3.2 s wait, so he is still down with a partly run timer. Were
    // that time kept, the second fall would end after about 1.2 s instead of the full 3.2 s.
    Game().StepSeconds(2.0);
    Partner->bOutOfFight = false; // up again by himself: the wait starts over
    Game().Step(1);
    EXPECT_TRUE(GameMode()->PracticeResetTimers.empty());
    Partner->bOutOfFight = true;
    EXPECT_NEAR(SecondsUntil([&] { return !Partner->bOutOfFight; }, 5.0), 3.2, 0.03);

    Partner->bAlive = false;
    Partner->CurrentGrabMove = ERBLGrabMove::HipToss;
    // Four seconds exceeds the wait, so a timer that ran on during the grab would have revived him
    // already. The full 3.2 s measured after the release shows that the held time does not count.
    Game().StepSeconds(4.0);
    EXPECT_FALSE(Partner->bAlive) << "not while a grab move runs";
    Partner->CurrentGrabMove = ERBLGrabMove::None;
    EXPECT_NEAR(SecondsUntil([&] { return Partner->bAlive; }, 5.0), 3.2, 0.03);
}

TEST_F(PracticeLevel, SendOneInSendsTheNearestFighterBeyondArmsReach)
{
    Open("/Game/RBL/Maps/L_Dojo");
    ARBLGameMode* GM = GameMode();
    ARBLEnemy* Partner = Find<ARBLEnemy>("Partner");
    ARBLEnemy* Gunman = Find<ARBLEnemy>("Gunman");
    ARBLEnemy* Rifleman = Find<ARBLEnemy>("Rifleman");
    ASSERT_TRUE(Partner && Gunman && Rifleman);
    const FVector Head = Pawn()->GetHeadLocation();

    // Button 10 is the dojo's SEND ONE IN sign.
    GM->OnButtonPressed(10);
    EXPECT_TRUE(Partner->bMoving) << "the nearest one comes";
    EXPECT_FALSE(Gunman->bMoving);
    // The target lies 55 cm from the head along the view direction: at yaw 0 that is Head.X + 55
    // and Head.Y.
    const double Yaw = FMath::DegreesToRadians(static_cast<double>(Pawn()->GetViewYaw()));
    EXPECT_NEAR(Partner->MoveTarget.X, Head.X + 55.0 * std::cos(Yaw), 0.5);
    EXPECT_NEAR(Partner->MoveTarget.Y, Head.Y + 55.0 * std::sin(Yaw), 0.5);
    EXPECT_EQ(GM->MessageText, "HERE HE COMES");
    EXPECT_FLOAT_EQ(GM->MessageSeconds, 1.2f);

    GM->OnButtonPressed(10);
    EXPECT_TRUE(Gunman->bMoving || Rifleman->bMoving) << "one already running is passed over";

    // Everybody within 70 cm (or out of the fight): nothing happens.
    Game().StepSeconds(0.2);
    for (ARBLEnemy* Enemy : {Partner, Gunman, Rifleman})
    {
        // The check below that nobody moves holds only if this ends the runs started by the
        // earlier presses.
        Enemy->ResetToHome();
        // Offsets of 40 and 30 put each fighter 50 cm from the head on the floor plan, inside the
        // 70 cm limit. Height is left as it was.
        Enemy->SetActorLocation(FVector(Head.X + 40.0, Head.Y + 30.0, Enemy->GetActorLocation().Z));
    }
    // Back at his mark he is no longer near the lead, so it is the cut flag that has to rule him
    // out.
    Rifleman->bCut = true;
    Rifleman->SetActorLocation(Rifleman->HomeTransform.GetLocation());
    // Cleared so that "HERE HE COMES" from the earlier presses cannot be mistaken for a message of
    // this one.
    GM->MessageText.clear();
    GM->OnButtonPressed(10);
    for (ARBLEnemy* Enemy : {Partner, Gunman, Rifleman})
    {
        EXPECT_FALSE(Enemy->bMoving) << Enemy->GetName();
    }
    EXPECT_EQ(GM->MessageText, "");
}
