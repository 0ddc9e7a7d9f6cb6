/*
 * Applies the limits a scene puts on a take: a number of rounds, a time limit on the VIP, and cuts
 * for hitting a bystander or letting the VIP's car through. The numbers come from the scene's
 * table row. StartTake resets the counters through InitSceneRounds, ConsumeRound spends rounds,
 * and TickAction polls CheckVipRules. A broken rule goes to CallCut, which starts the wind-down
 * instead of failing the take on the spot.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLSceneTable.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLGameOptions.h"

#include "Core/MathUtil.h"

namespace
{
const FColor Amber(255, 176, 32, 255);
const FColor Red(255, 48, 40, 255);

constexpr float RuleMessageSeconds = 1.6f;
constexpr float OutOfRoundsCutAfter = 1.2f; // scaled seconds with no round left while a VIP stands

const char* const BystanderCut = "You hit a bystander";
const char* const VipCarCut = "The VIP's car got through";
const char* const VipCoverCut = "The VIP got to cover";
const char* const OutOfRoundsCut = "Out of rounds - the VIP is still standing";
} // namespace

// StartTake calls this after the pawn's own reset, so the start weapon is put in the hand last.
// With a null Pawn the counters are still reset.
void ARBLGameMode::InitSceneRounds(ARBLPlayerPawn* Pawn)
{
    const FRBLSceneInfo& Row = RBLGetSceneInfo(SceneIndex);
    RoundsLeft = Row.Rounds;
    BossPhase = 0;
    VipClock = 0.f;
    OutOfRoundsTime = 0.f;
    if (LevelKind == ERBLLevelKind::Scene && Row.StartWeapon != ERBLWeapon::None && Pawn)
    {
        // The main hand; a flat screen shows and fires only the right hand, left-handed or not.
        const bool bLeftHand = RBLGetGameOptions().bLeftHanded && Pawn->bVRPlay;
        Pawn->SetHandWeapon(bLeftHand ? 0 : 1, Row.StartWeapon);
    }
}

// A row with Rounds below 1 means no limit. Outside the Action phase, practice included, rounds
// are not limited either.
bool ARBLGameMode::IsRoundLimited() const
{
    return Phase == ERBLPhase::Action && LevelKind == ERBLLevelKind::Scene && RBLGetSceneInfo(SceneIndex).Rounds >= 1;
}

bool ARBLGameMode::HasRoundsLeft() const
{
    // The limit is asked first, because RoundsLeft is 0 in a scene without one.
    return !IsRoundLimited() || RoundsLeft > 0;
}

void ARBLGameMode::ConsumeRound()
{
    if (IsRoundLimited())
    {
        RoundsLeft = FMath::Max(RoundsLeft - 1, 0);
    }
}

void ARBLGameMode::SetBossCall(int32_t NewPhase)
{
    BossPhase = NewPhase;
    ShowMessage(NewPhase == 1 ? "HE'S CALLING FOR HELP" : "HE'S HURT - AND HE'S NOT ALONE", RuleMessageSeconds, Red);
}

// A hit during the wind-down changes nothing, as CallCut ignores calls once an ending is set.
void ARBLGameMode::NotifyBystanderHit(ARBLEnemy* Enemy)
{
    (void)Enemy;
    if (Phase == ERBLPhase::Action)
    {
        CallCut(BystanderCut, nullptr);
    }
}

void ARBLGameMode::NotifyVipCarThrough(ARBLVehicle* Car)
{
    (void)Car;
    if (Phase == ERBLPhase::Action)
    {
        // With no culprit passed, FailTake adds no " by ..." to the reason.
        CallCut(VipCarCut, nullptr);
    }
}

// Returns true only when it has called a cut, which tells TickAction to stop. ScaledDelta is film
// time, so slow motion stretches both limits.
bool ARBLGameMode::CheckVipRules(float ScaledDelta)
{
    bool bVipStands = false;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        const ARBLEnemy* Enemy = Weak.Get();
        if (Enemy && Enemy->bVIP && Enemy->IsActiveHostile())
        {
            bVipStands = true;
            break;
        }
    }
    if (!bVipStands)
    {
        return false;
    }

    const FRBLSceneInfo& Row = RBLGetSceneInfo(SceneIndex);
    if (bActionStarted)
    {
        VipClock += ScaledDelta;
        // VipSeconds of 0 means the VIP has no time limit.
        if (Row.VipSeconds > 0.f && VipClock >= Row.VipSeconds)
        {
            CallCut(VipCoverCut, nullptr);
            return true;
        }
    }
    if (Row.Rounds < 1 || RoundsLeft > 0)
    {
        return false;
    }
    // The 1.2 s delay gives a last shot time to land. At half speed it lasts 2.4 real seconds.
    OutOfRoundsTime += ScaledDelta;
    if (OutOfRoundsTime > OutOfRoundsCutAfter)
    {
        CallCut(OutOfRoundsCut, nullptr);
        return true;
    }
    return false;
}

void ARBLGameMode::NotifyFriendlyFire(ARBLEnemy* Shooter, ARBLEnemy* Victim)
{
    (void)Shooter;
    (void)Victim;
    if (Phase == ERBLPhase::Action || Phase == ERBLPhase::Practice)
    {
        ShowMessage("FRIENDLY FIRE - they're turning on each other!", RuleMessageSeconds, Amber);
    }
    // Counted in every phase, whereas the message needs Action or Practice.
    ++Infighting;
}
