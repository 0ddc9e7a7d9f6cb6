/*
 * Checks which states of an enemy, or of the take, keep him from being knocked down by a leg hit
 * and from queuing return fire. Each test stages one plain gunman and walks a table of bars: a
 * bar's callback spoils one condition, the call under test must refuse, and the callback then puts
 * the condition back. The cases share one enemy and one game mode, so a bar must be fully undone
 * before the next is tried. The unspoiled gunman comes last and must succeed, which shows that the
 * refusals came from the bars.
 */
#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using FEnemyEligibility = FCastTest;

// One thing about an enemy or the take that rules a reaction out, and its undoing.
struct FBar
{
    const char* Name;
    // Called with true to impose the bar, then with false to lift it. A case about the enemy alone
    // ignores the game mode, and the other way round.
    std::function<void(ARBLEnemy&, ARBLGameMode&, bool)> Set;
};

// A member set for the case and put back after it.
template <class C, class T> FBar Flag(const char* Name, T C::*Member, T On)
{
    return {Name, [Member, On](ARBLEnemy& E, ARBLGameMode&, bool bOn)
            {
                // There is one saved value per pair of C and T, not per bar, so flags on members
                // of the same type share it. This works because a bar is lifted before the next is
                // imposed; two in a row would overwrite the first one's saved value.
                static T Off;
                // Going through C lets Member belong to a base class of ARBLEnemy, since the
                // member pointer then carries the base's type.
                C& Target = E;
                if (bOn)
                {
                    Off = Target.*Member;
                    Target.*Member = On;
                }
                else
                {
                    Target.*Member = Off;
                }
            }};
}

// A round to the legs knocks a plain gunman down; none of these does.
TEST_F(FEnemyEligibility, WhoCanBeKnockedDown)
{
    OpenStage(EnemyJson("Gunman", FVector(900, 0, 0), 180, R"("MaxHealth": 50)"));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Gunman");
    ARBLGameMode* GM = GameMode();
    const FBar Bars[] = {
        Flag("knocked down already", &ARBLEnemy::KnockdownTime, 0.2f),
        Flag("knocked down this frame", &ARBLEnemy::KnockdownTime, 0.f),
        Flag("rolling", &ARBLEnemy::RollTime, 0.1f),
        Flag("starting a roll", &ARBLEnemy::RollTime, 0.f),
        Flag("dead", &ARBLEnemy::bAlive, false),
        Flag("cut", &ARBLEnemy::bCut, true),
        Flag("waiting to enter", &ARBLEnemy::bWaitingToEnter, true),
        Flag("walking", &ARBLEnemy::bMoving, true),
        Flag("out of the fight", &ARBLEnemy::bOutOfFight, true),
        Flag("in a grab move", &ARBLEnemy::CurrentGrabMove, ERBLGrabMove::ArmBar),
        {"held",
         [](ARBLEnemy& E, ARBLGameMode&, bool bOn)
         {
             if (bOn)
             {
                 // His own body serves as the holder, because the case only needs the handle to be
                 // set.
                 E.HoldingHand = E.Body;
             }
             else
             {
                 E.HoldingHand.Reset();
             }
         }},
        Flag("recovering", &ARBLEnemy::RecoverTime, 0.3f),
        Flag("boss", &ARBLEnemy::bBoss, true),
        Flag("armoured", &ARBLEnemy::bArmored, true),
        Flag("civilian", &ARBLEnemy::bCivilian, true),
        Flag("VIP", &ARBLEnemy::bVIP, true),
        Flag("seated", &ARBLEnemy::bSeated, true),
        Flag("passive", &ARBLEnemy::bPassive, true),
        Flag("brawler", &ARBLEnemy::bCloseCombat, true),
        Flag("unarmed", &ARBLEnemy::bUnarmed, true),
        Flag("no weapon", &ARBLEnemy::WeaponType, ERBLWeapon::None),
        Flag("sniper", &ARBLEnemy::WeaponType, ERBLWeapon::Sniper),
        Flag("stunt fall", &ARBLEnemy::StuntFall, FVector(0, 0, 1)),
        {"no get-up from the back",
         [](ARBLEnemy& E, ARBLGameMode&, bool bOn)
         {
             static UAnimSequence* Kept = nullptr;
             // The clip is saved before the next line clears it; on the undoing call Kept still
             // has what the first call stored.
             Kept = bOn ? E.GetUpAnims[0] : Kept;
             E.GetUpAnims[0] = bOn ? nullptr : Kept;
         }},
        {"no get-up from the front",
         [](ARBLEnemy& E, ARBLGameMode&, bool bOn)
         {
             static UAnimSequence* Kept = nullptr;
             Kept = bOn ? E.GetUpAnims[1] : Kept;
             E.GetUpAnims[1] = bOn ? nullptr : Kept;
         }},
        {"before the action", [](ARBLEnemy&, ARBLGameMode& G, bool bOn) { G.bActionStarted = !bOn; }},
        {"the take is ending", [](ARBLEnemy&, ARBLGameMode& G, bool bOn) { G.TakeEndKind = bOn ? 1 : 0; }},
        {"outside live play",
         [](ARBLEnemy&, ARBLGameMode& G, bool bOn) { G.Phase = bOn ? ERBLPhase::Wrapped : ERBLPhase::Action; }},
    };
    for (const FBar& Bar : Bars)
    {
        SCOPED_TRACE(Bar.Name);
        Bar.Set(*E, *GM, true);
        EXPECT_FALSE(E->TryKnockdown(FVector(1, 0, 0), "thigh_l"));
        Bar.Set(*E, *GM, false);
    }
    // No bar is set by now, so the bone alone decides.
    EXPECT_FALSE(E->TryKnockdown(FVector(1, 0, 0), "upperarm_l")) << "only the legs";
    EXPECT_FALSE(E->TryKnockdown(FVector(1, 0, 0), "spine_03"));
    // Below zero means not knocked down. Zero already counts as down, as the "knocked down this
    // frame" case relies on.
    EXPECT_LT(E->KnockdownTime, 0.f);
    EXPECT_TRUE(E->TryKnockdown(FVector(1, 0, 0), "calf_r")) << "the plain gunman";
    EXPECT_FLOAT_EQ(E->KnockdownTime, 0.f);
}

// A hit queues quick return fire only from a gunman in the fight.
TEST_F(FEnemyEligibility, WhoReturnsFire)
{
    OpenStage(EnemyJson("Gunman", FVector(900, 0, 0), 180, R"("MaxHealth": 50, "FirstShotDelay": 60)"));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Gunman");
    ARBLGameMode* GM = GameMode();
    const FBar Bars[] = {
        Flag("dead", &ARBLEnemy::bAlive, false),
        Flag("waiting to enter", &ARBLEnemy::bWaitingToEnter, true),
        Flag("brawler", &ARBLEnemy::bCloseCombat, true),
        Flag("passive", &ARBLEnemy::bPassive, true),
        Flag("civilian", &ARBLEnemy::bCivilian, true),
        Flag("unarmed", &ARBLEnemy::bUnarmed, true),
        Flag("no weapon", &ARBLEnemy::WeaponType, ERBLWeapon::None),
        {"before the action", [](ARBLEnemy&, ARBLGameMode& G, bool bOn) { G.bActionStarted = !bOn; }},
    };
    // Forty tries each: 65 % of them would queue rounds.
    const auto Queued = [E]
    {
        int32_t Total = 0;
        for (int Try = 0; Try < 40; ++Try)
        {
            // Emptied before each try, so that Total adds only what this one call queued and not
            // rounds left from the try before.
            E->ReturnShotsQueued = 0;
            E->QueueReturnFire();
            Total += E->ReturnShotsQueued;
        }
        E->ReturnShotsQueued = 0;
        return Total;
    };
    for (const FBar& Bar : Bars)
    {
        SCOPED_TRACE(Bar.Name);
        Bar.Set(*E, *GM, true);
        // One call may queue nothing by chance even with no bar, but forty such calls in a row
        // have a probability of 0.35 to the 40th, so zero means that the bar works.
        EXPECT_EQ(Queued(), 0);
        Bar.Set(*E, *GM, false);
    }
    // About 40 x 0.65 = 26 tries should queue at least one round each, which leaves room above 20.
    EXPECT_GT(Queued(), 20) << "the gunman in the fight";
}
} // namespace
