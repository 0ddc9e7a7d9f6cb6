// ARBLPlayerPawn: the lead's bare-handed fighting. A fast closed VR hand (or, on a flat screen, a
// trigger press) punches; open or raised hands block a brawler's strike; a held katana parries an
// enemy's blade; and a clash of weapons steps the lead back behind a short fade. What a punch does
// is the game mode's; when an enemy strikes, parries or clashes is the cast's.
#include "Player/RBLPlayerPawn.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Render/CameraComponent.h"
#include "Render/PoseableMeshComponent.h"

#include "World/World.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
const FName TagClashStep("RBLClashStep");

constexpr double ClashCooldown = 0.65;   // s of real time between two clash steps
constexpr double ClashReach = 24.0;      // cm
constexpr double SweepBlockGap = 15.0;   // cm: a hand in the strike's sweep
constexpr double FarEndBlockGap = 18.0;  // cm: a hand across the fist's or foot's path
constexpr double ParryGapSquared = 81.0; // (9 cm)^2

// The closest points of two segments and their distance.
double Closest(const FVector& A0, const FVector& A1, const FVector& B0, const FVector& B1, FVector& OutA, FVector& OutB)
{
    FMath::SegmentDistToSegmentSafe(A0, A1, B0, B1, OutA, OutB);
    return (OutA - OutB).Size();
}

// The strike segments A-B (B the striking end) against the hand segment P-Q: in the strike's sweep
// (start, middle and end, lengthened 6 cm past B) within 15 cm, else, when the strike reaches the
// lead, the path of B within 18 cm.
bool HandMeetsStrike(const FVector& A0, const FVector& A1, const FVector& B0, const FVector& B1, bool bReachesLead,
                     const FVector& P, const FVector& Q, bool bSweep, FVector& OutPoint)
{
    if (bSweep)
    {
        double Best = 1e30;
        FVector BestPoint;
        // The swing is sampled at three poses, each end moving in a straight line, and the closest
        // counts: at C 0.5, a B going from x 0 to x 40 stands at 20.
        for (const double C : {0.0, 0.5, 1.0})
        {
            const FVector S0 = A0 + (A1 - A0) * C;
            FVector S1 = B0 + (B1 - B0) * C;
            S1 += (S1 - S0).GetSafeNormal() * 6.0;
            FVector X;
            FVector Y;
            const double D = Closest(S0, S1, P, Q, X, Y);
            if (D < Best)
            {
                Best = D;
                BestPoint = (X + Y) * 0.5;
            }
        }
        if (Best < SweepBlockGap)
        {
            OutPoint = BestPoint;
            return true;
        }
    }
    // Also reached after a missed sweep test. The hand segment goes first here, so X, the reported
    // point, lies on the hand and not midway as above.
    if (bReachesLead)
    {
        FVector X;
        FVector Y;
        if (Closest(P, Q, B0, B1, X, Y) < FarEndBlockGap)
        {
            OutPoint = X;
            return true;
        }
    }
    return false;
}
} // namespace

// True for an empty, free hand; the fist's deflect, the flat-screen guard and BlockStrike ask it.
// On a flat screen only hand 1 can pass, and a bad index is turned down before Hands is read.
bool ARBLPlayerPawn::CanStrikeWithHand(int32_t Hand) const
{
    if (Hand < 0 || Hand > 1 || (!bVRPlay && Hand == 0))
    {
        return false;
    }
    const FRBLHandRig& H = Hands[Hand];
    if (H.WeaponKind != ERBLWeapon::None || H.HeldBody.IsValid() || H.Pulling || H.GrappleEnemy.IsValid() ||
        H.bSupporting || H.bWorkingBolt)
    {
        return false;
    }
    if (bVRPlay && !bScriptedInput && H.bTrackedHand && !(H.HandMesh && H.HandMesh->IsVisible()))
    {
        return false;
    }
    return true;
}

// BlockStrike repeats these conditions and adds that the strike reaches the lead, so a change to
// one belongs in both.
bool ARBLPlayerPawn::WantsDesktopGuard() const
{
    const FRBLHandRig& H = Hands[1];
    return !bVRPlay && !bScriptedInput && Input.Hand[1].bGrip && CanStrikeWithHand(1) && !H.GrabTarget &&
           !H.TargetEnemy.IsValid();
}

// Sweeps the real hand in VR; a flat screen or scripted input punches on a button press.
// FlashTimer holds both back: above zero the hand cannot punch, and BlockStrike raises it too, so
// a hand that has just blocked must wait as well.
void ARBLPlayerPawn::TryPunch(int32_t Hand, bool bLive)
{
    UWorld* World = GetWorld();
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!bLive || !GameMode || Hand < 0 || Hand > 1)
    {
        return;
    }
    FRBLHandRig& H = Hands[Hand];
    if (H.FlashTimer > 0.f || H.Pulling || H.TargetEnemy.IsValid() || H.HeldBody.IsValid())
    {
        return;
    }

    if (bVRPlay && !bScriptedInput)
    {
        // A fast closed hand.
        const double Speed = H.HandVelocity.Size();
        const bool bClosed = H.bTrackedHand ? bFist[Hand] : Input.Hand[Hand].bGrip;
        // The sweep starts at the last grip point, so that must be valid. The speed must lie
        // strictly between PunchSpeed and 900; the negated test also turns down a NaN.
        if (!H.bPrevGripValid || !bClosed || !(Speed > PunchSpeed && Speed < 900.0))
        {
            return;
        }
        const FVector From = H.PrevGripPoint;
        const FVector To = GetHandGripPoint(Hand);
        // The deflect comes first and needs an empty hand; if it counts, HandlePunch is not
        // called, so one swing does not do both. A miss leaves FlashTimer alone, and the next call
        // may try again.
        const bool bCounts = (CanStrikeWithHand(Hand) && GameMode->TryHandDeflect(From, To, FistRadius, Hand)) ||
                             GameMode->HandlePunch(From, To, FistRadius, H.HandVelocity);
        if (bCounts)
        {
            H.FlashTimer = 0.35f;
            Rumble(1.f, 0.14f, false, Hand);
        }
        return;
    }

    // A button punch along the view.
    if (H.WeaponKind != ERBLWeapon::None || H.GrabTarget || !Input.Hand[Hand].bTriggerPressed || bTriggerLatch)
    {
        return;
    }
    const FVector Eye = Camera->GetComponentLocation();
    FVector D = Camera->GetForwardVector();
    if (bScriptedInput && bScriptedAim)
    {
        const FVector ToAim = (ScriptedAimPoint - Eye).GetSafeNormal();
        D = ToAim.IsZero() ? D : ToAim;
    }
    H.SwingAnim = 1.f;
    // Set before the hit is known, so a miss also delays the next punch; a hit raises it to 0.35
    // below.
    H.FlashTimer = 0.3f;
    // Stands in for a moving hand: a path of 115 cm, from 20 to 135 cm ahead of the eye, with a
    // speed of 420 along it.
    const bool bHit = GameMode->HandlePunch(Eye + D * 20.0, Eye + D * 135.0, FistRadius + 6.f, D * 420.0);
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->PulseMotion(0.18f, 0.8f);
    }
    if (bHit)
    {
        H.FlashTimer = 0.35f;
        Rumble(1.f, 0.14f, false, Hand);
    }
}

// The hands are tried in order and the first to meet the strike takes the block, even if the other
// is nearer. OutPoint and OutHand are written only when the result is true.
bool ARBLPlayerPawn::BlockStrike(const FVector& A0, const FVector& A1, const FVector& B0, const FVector& B1,
                                 bool bReachesLead, FVector& OutPoint, int32_t& OutHand)
{
    const auto Block = [&](int32_t Hand, const FVector& Point)
    {
        OutHand = Hand;
        OutPoint = Point;
        Hands[Hand].FlashTimer = std::max(Hands[Hand].FlashTimer, 0.35f);
        Rumble(1.f, 0.12f, false, Hand);
        return true;
    };
    if (bScriptedInput)
    {
        return false;
    }
    if (!bVRPlay)
    {
        // The raised guard.
        const FRBLHandRig& H = Hands[1];
        if (bReachesLead && Input.Hand[1].bGrip && CanStrikeWithHand(1) && !H.GrabTarget && !H.TargetEnemy.IsValid())
        {
            return Block(1, B1);
        }
        return false;
    }
    const UWorld* World = GetWorld();
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        if (!CanStrikeWithHand(Hand))
        {
            continue;
        }
        const FRBLHandRig& H = Hands[Hand];
        const FVector Grip = GetHandGripPoint(Hand);
        FVector P = Grip;
        FVector Q = Grip;
        // The hand runs from the wrist to the fourth grip bone, or to the third where the fourth
        // has no name. Without these bones P and Q stay at the grip, and the hand counts as a
        // point.
        const FName Far = !H.GripBones[3].IsNone() ? H.GripBones[3] : H.GripBones[2];
        if (H.HandMesh && !H.WristBone.IsNone() && !Far.IsNone())
        {
            P = H.HandMesh->GetBoneLocationByName(H.WristBone, EBoneSpaces::WorldSpace);
            Q = H.HandMesh->GetBoneLocationByName(Far, EBoneSpaces::WorldSpace);
        }
        const bool bClosed = H.bTrackedHand ? bFist[Hand] : Input.Hand[Hand].bGrip;
        // A closed hand faster than PunchSpeed is punching, not guarding: it skips the sweep tests
        // and can block only across the path of B.
        const bool bPassive = !(bClosed && H.HandVelocity.Size() > PunchSpeed);
        FVector Point;
        if (HandMeetsStrike(A0, A1, B0, B1, bReachesLead, P, Q, bPassive, Point))
        {
            return Block(Hand, Point);
        }
        if (bPassive && H.bPrevGripValid && World)
        {
            // A quick open hand can pass through the strike between frames, so the way it came is
            // tested too. At 600 cm/s and 0.02 s that is 12 cm; 3000 cm/s would give 60 and is cut
            // to 40.
            FVector V = H.HandVelocity * static_cast<double>(World->GetDeltaSeconds());
            if (V.Size() > 40.0)
            {
                V = V.GetSafeNormal() * 40.0;
            }
            if (HandMeetsStrike(A0, A1, B0, B1, bReachesLead, Grip - V, Grip, true, Point))
            {
                return Block(Hand, Point);
            }
        }
    }
    return false;
}

bool ARBLPlayerPawn::ParryWithHeldItem(const FVector& From, const FVector& To)
{
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        const FRBLHandRig& H = Hands[Hand];
        // SetHandWeapon clears bSweepValid, so a katana just taken cannot parry with blade points
        // left from an earlier weapon.
        if (H.WeaponKind != ERBLWeapon::Katana || !H.bSweepValid)
        {
            continue;
        }
        FVector X;
        FVector Y;
        FMath::SegmentDistToSegmentSafe(H.PrevPivot, H.PrevTip, From, To, X, Y);
        if ((X - Y).SizeSquared() < ParryGapSquared)
        {
            Rumble(0.85f, 0.1f, false, Hand);
            return true;
        }
    }
    return false;
}

// Only plans the step: it stores the target and start time, and later calls of UpdateClashStep
// fade the view and move the pawn.
void ARBLPlayerPawn::StartClashStep(const FVector& Direction)
{
    UWorld* World = GetWorld();
    if (!World)
    {
        return;
    }
    const double Now = World->GetRealTimeSeconds();
    if (Now - LastClashStepTime < ClashCooldown)
    {
        return;
    }
    // The cooldown starts even if a wall or missing ground cancels the move below; the fade still
    // plays, with the lead left in place.
    LastClashStepTime = Now;
    Rumble(0.9f, 0.12f, true);

    const FVector D = FVector(Direction.X, Direction.Y, 0.0).GetSafeNormal();
    FVector Offset = D * ClashReach;
    const FVector Start = GetHeadLocation() - FVector(0.0, 0.0, 65.0);
    FCollisionQueryParams Params(TagClashStep, false, this);
    FHitResult Hit;
    if (!Offset.IsZero() && World->SweepSingleByChannel(Hit, Start, Start + Offset, FQuat::Identity, ECC_WorldStatic,
                                                        FCollisionShape::MakeCapsule(20.f, 55.f), Params))
    {
        // Stops a tenth of the path short of the hit: Time 0.6 leaves half of 24 cm, so 12 cm, and
        // a hit at 0.1 or sooner leaves nothing.
        Offset *= std::max(static_cast<double>(Hit.Time) - 0.1, 0.0);
    }
    const FVector Stepped = Start + Offset;
    const double Floor = GetFloorZ();
    FHitResult Ground;
    // Looks for ground from 20 cm above the floor to 25 cm below it at the new spot, so the step
    // does not end over a drop.
    if (!World->LineTraceSingleByChannel(Ground, FVector(Stepped.X, Stepped.Y, Floor + 20.0),
                                         FVector(Stepped.X, Stepped.Y, Floor - 25.0), ECC_WorldStatic, Params))
    {
        Offset = FVector::ZeroVector;
    }
    ClashTarget = GetActorLocation() + FVector(Offset.X, Offset.Y, 0.0);
    ClashStepStart = Now;
    bClashStepMoved = false;
}

// Runs on real time since the start, so the fade keeps its length whatever the frame rate. A
// negative ClashStepStart means no step is running.
void ARBLPlayerPawn::UpdateClashStep(float DeltaSeconds)
{
    (void)DeltaSeconds;
    const UWorld* World = GetWorld();
    if (!World || ClashStepStart < 0.0)
    {
        return;
    }
    const double T = World->GetRealTimeSeconds() - ClashStepStart;
    if (T < 0.0)
    {
        return;
    }
    if (T < 0.06)
    {
        // The factor is 1 / 0.06: the flash climbs from 0 to 1 in 0.06 s and is 0.5 at 0.03 s.
        ClashFlash = static_cast<float>(T * 16.666668);
        return;
    }
    // The step happens in the dark (also when a long frame skipped the dark part).
    if (!bClashStepMoved)
    {
        SetActorLocation(ClashTarget);
        bClashStepMoved = true;
    }
    if (T < 0.22)
    {
        // Full until 0.1 s, then down to 0 over 0.12 s; at 0.16 s it is 0.5.
        ClashFlash = T <= 0.1 ? 1.f : std::max(static_cast<float>(1.0 - (T - 0.1) * 8.333334), 0.f);
        return;
    }
    ClashFlash = 0.f;
    ClashStepStart = -100.0;
}
