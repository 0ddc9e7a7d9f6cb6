/*
 * Makes the run bot's small decisions from plain values passed in, without globals. What must last
 * between steps sits with the caller: the taken car bits, BlockedSince and an FRBLBotSequence. For
 * a sequence, Begin comes before the step function, which returns where to aim and which
 * screenshot to take and moves the state on by itself.
 */
#include "Runs/RBLRunBotRules.h"

#include <cmath>

int32_t RBLRunBotGunScore(ERBLWeapon Kind, bool bHardTargets)
{
    switch (Kind)
    {
    case ERBLWeapon::Sniper:
        // Without hard targets the sniper rifle ranks even below the pistol's 2.
        return bHardTargets ? 9 : 1;
    case ERBLWeapon::Rifle:
    case ERBLWeapon::MP5:
    case ERBLWeapon::ScopedRifle:
        return 5;
    case ERBLWeapon::Uzi:
        return 4;
    case ERBLWeapon::Shotgun:
        return 3;
    case ERBLWeapon::Pistol:
        return 2;
    default:
        return 0;
    }
}

float RBLRunBotTargetScore(bool bBoss, bool bArmored, double DistanceSquared)
{
    // 28900 is 170 squared: a plain target at 100 cm (10000) goes before a boss, one at 200 cm
    // (40000) after. The boss test comes first, so armour doesn't push a boss back.
    return static_cast<float>(bBoss ? 28900.0 : DistanceSquared + (bArmored ? 1e12 : 0.0));
}

bool RBLRunBotGlintShows(double GlintScaleX, double Distance)
{
    // A scale of 0.22 gives 22, so the glint shows at distances below 2000.
    return GlintScaleX * 100.0 > 0.011 * Distance;
}

const char* RBLRunBotUpperLevelWord(ERBLSetShape Shape, const FVector& BoundsMax, const FVector& Root)
{
    if (Shape == ERBLSetShape::Atrium && Root.Z > 160.0 && Root.Z < 320.0 && Root.X < BoundsMax.X)
    {
        return "Stairs";
    }
    if (Shape == ERBLSetShape::Towers && Root.X > BoundsMax.X + 160.0 && Root.Z < 150.0)
    {
        return "Gangway";
    }
    return nullptr;
}

int32_t RBLRunBotCarEvent(const FRBLBotCarView& Car, int32_t TakenBits)
{
    // The caller has to add each returned bit to TakenBits, or the same moment is reported again.
    const auto Open = [TakenBits](int32_t Bit) { return (TakenBits & Bit) == 0; };
    const bool bAlongside = std::fabs(Car.OffsetY) < 230.0;
    if (Open(1) && !Car.bStopped && bAlongside)
    {
        return 1;
    }
    if (Open(2) && Car.BrokenPanels > 0 && !Car.bWrecked)
    {
        return 2;
    }
    if (Open(4) && Car.bWrecked)
    {
        return 4;
    }
    if (Open(8) && Car.bStopped && !Car.bWrecked && !Car.bDisturbed && Car.ShatteredPanes + Car.Passes > 0)
    {
        return 8;
    }
    // Reached only once bit 1 is taken, since a moving car alongside satisfies that test first.
    if (Open(16) && !Car.bStopped && Car.Passes >= 1 && bAlongside)
    {
        return 16;
    }
    return 0;
}

const char* RBLRunBotCarEventWord(int32_t Bit)
{
    switch (Bit)
    {
    case 1:
        return "CarPass";
    case 2:
        return "CarPanel";
    case 4:
        return "CarWreck";
    case 8:
        return "CarStopped";
    case 16:
        return "CarSecondPass";
    default:
        return "";
    }
}

bool RBLRunBotCarShootable(const FRBLBotCarView& Car)
{
    return !Car.bWrecked && !(Car.bStopped && Car.BrokenPanels > 0);
}

FVector RBLRunBotCarPoint(const FVector& Location, const FVector& Forward, const FVector& Right, const FVector& Head,
                          bool bPanelBroken)
{
    // The sign of the dot product tells which side the head is on; a head exactly in line counts
    // as left.
    const FVector Side = FVector::DotProduct(Head - Location, Right) <= 0.0 ? -Right : Right;
    if (!bPanelBroken)
    {
        return Location + Forward * 15.0 + Side * 70.0 + FVector(0.0, 0.0, 66.0);
    }
    return Location + Forward * 140.0 + Side * 80.0 + FVector(0.0, 0.0, 30.0);
}

bool RBLRunBotDoorMoment(bool bBroken, float OpenFraction, float ActionTime, const FVector& DoorRoot,
                         const FVector& Fighter)
{
    // A broken door ignores OpenFraction and instead needs more than 1 s of action.
    const bool bOpen = bBroken ? ActionTime > 1.f : OpenFraction > 0.85f;
    const double X = Fighter.X - DoorRoot.X;
    const double Y = Fighter.Y - DoorRoot.Y;
    return bOpen && X * X + Y * Y < 150.0 * 150.0 && std::fabs(Fighter.Z - DoorRoot.Z) < 220.0;
}

bool RBLRunBotHoldsFire(float HoldSeconds, bool bActionStarted, float ActionTime, bool bFirearm)
{
    return HoldSeconds > 0.f && bActionStarted && ActionTime < HoldSeconds && bFirearm;
}

bool RBLRunBotHoldForBystander(float& BlockedSince, float ActionTime)
{
    // Only the start is recorded here; the caller must set it below zero again when the line
    // clears. Blocked first at 3 s, the bot holds until 10 s.
    if (BlockedSince < 0.f)
    {
        BlockedSince = ActionTime;
    }
    return ActionTime - BlockedSince < 7.f;
}

int32_t RBLRunBotTourIndex(float BotTimer, float HoldSeconds, int32_t Count)
{
    if (HoldSeconds <= 0.f)
    {
        return -1;
    }
    // With 3 s holds, a timer of 5.5 gives 3.3 / 3 = 1.1, entrance 1. The floor matters before 2.2
    // s: -0.07 becomes -1, where a bare cast would give 0 and start the tour early.
    const int32_t Index = static_cast<int32_t>(std::floor((BotTimer - 2.2f) / HoldSeconds));
    return Index >= 0 && Index < Count ? Index : -1;
}

void FRBLBotSequence::Begin(int32_t TakeKey, float ActionTime, bool bFirearm)
{
    if (TakeKey != Key)
    {
        Key = TakeKey;
        State = 0;
        StateTime = ActionTime;
    }
    // Without a gun the start keeps moving to now, so the first look is timed from when the gun is
    // in hand.
    if (State == 0 && !bFirearm)
    {
        StateTime = ActionTime;
    }
}

void FRBLBotSequence::Enter(int32_t NextState, float ActionTime)
{
    State = NextState;
    StateTime = ActionTime;
}

namespace
{
// Looks at the sequence's look point; once the state has lasted Seconds, takes the shot and goes
// on to the next state. True on that step.
bool LookThenShoot(FRBLBotSequence& Sequence, FRBLBotSequenceStep& Step, float ActionTime, float Seconds,
                   const char* Shot)
{
    Step.Aim = ERBLBotLook::Look;
    if (!Sequence.After(ActionTime, Seconds))
    {
        return false;
    }
    Step.Shot = Shot;
    // Entering the next state restarts the clock, so the shot is asked for once and each state
    // times itself.
    Sequence.Enter(Sequence.State + 1, ActionTime);
    return true;
}
} // namespace

FRBLBotSequenceStep RBLRunBotSkylightStep(FRBLBotSequence& Sequence, float ActionTime, int32_t Broken, bool bIntactLeft)
{
    FRBLBotSequenceStep Step;
    switch (Sequence.State)
    {
    case 0:
        LookThenShoot(Sequence, Step, ActionTime, 1.2f, "_2_Skylight");
        break;
    case 1:
        Step.Aim = bIntactLeft ? ERBLBotLook::Target : ERBLBotLook::None;
        // Has no time limit: it ends at three broken panes, or with fewer when no intact one is
        // left.
        if (Broken >= 3 || !bIntactLeft)
        {
            Sequence.Enter(2, ActionTime);
        }
        break;
    case 2:
        LookThenShoot(Sequence, Step, ActionTime, 0.3f, "_2_SkylightShot");
        break;
    case 3:
        LookThenShoot(Sequence, Step, ActionTime, 1.4f, "_2_SkylightFall");
        break;
    default:
        break;
    }
    return Step;
}

FRBLBotSequenceStep RBLRunBotShutDoorStep(FRBLBotSequence& Sequence, float ActionTime, bool bDoorBroken, bool& bDone)
{
    FRBLBotSequenceStep Step;
    switch (Sequence.State)
    {
    case 0:
        LookThenShoot(Sequence, Step, ActionTime, 1.2f, "_2_ShutDoor");
        break;
    case 1:
        Step.Aim = ERBLBotLook::Target;
        // The 10 s limit keeps a door that won't break from stalling the sequence.
        if (bDoorBroken || Sequence.After(ActionTime, 10.f))
        {
            Sequence.Enter(2, ActionTime);
        }
        break;
    case 2:
        if (LookThenShoot(Sequence, Step, ActionTime, 0.9f, "_2_ShutDoorShot"))
        {
            // Only ever set here, so clearing it is up to the caller.
            bDone = true;
        }
        break;
    default:
        break;
    }
    return Step;
}

int32_t RBLRunBotGunAim(const FRBLBotGunAims& Aims, bool& bOutFires)
{
    bOutFires = false;
    for (int32_t Index = 0; Index < RBLBotAimCount; ++Index)
    {
        if (Aims[static_cast<size_t>(Index)])
        {
            // Look points take their place in the order but hold fire: with only the sky look and
            // the target present, the result is index 3 and false.
            bOutFires = Index != RBLBotAimShutDoorLook && Index != RBLBotAimSkyLook;
            return Index;
        }
    }
    return -1;
}
