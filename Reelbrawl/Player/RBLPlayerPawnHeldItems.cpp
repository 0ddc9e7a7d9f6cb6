// Held items that are no guns: blades, the bat and the bottle strike when swung, throwables fly
// when released in a throw, the detonator and the tasers work on the trigger, the bow is drawn by
// the other hand, and a held shield or blade stops rounds that cross it.

#include "Player/RBLPlayerPawn.h"

#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Render/CameraComponent.h"

#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <cmath>

namespace
{
constexpr double JumpSquared = 10000.0; // a pivot moving 100 cm in a frame is not swept
constexpr float SwingMin = 230.f;       // cm/s of the tip
constexpr float SwingMax = 4500.f;
// Compared with the smoothed hand speed: letting go more slowly than this leaves the item in the
// hand.
constexpr float ThrowRelease = 115.f; // cm/s of the hand
constexpr float MinThrowSpeed = 700.f;
constexpr float MaxThrowSpeed = 2600.f;

// These leave the hand on a flat-screen trigger press and get the quicker release tests in VR. The
// swing items can still be thrown in VR by letting go.
bool IsThrowable(ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::Knife:
    case ERBLWeapon::Spear:
    case ERBLWeapon::Star:
    case ERBLWeapon::Bottle:
    case ERBLWeapon::Grenade:
    case ERBLWeapon::Satchel:
    case ERBLWeapon::TNT:
        return true;
    default:
        return false;
    }
}

bool IsSwingItem(ERBLWeapon Kind)
{
    return Kind == ERBLWeapon::Katana || Kind == ERBLWeapon::Bat || Kind == ERBLWeapon::Arrow;
}

// ThrowHeldItem refuses the guns and the bow.
bool MayBeThrown(ERBLWeapon Kind)
{
    return Kind != ERBLWeapon::None && Kind != ERBLWeapon::Bow && !RBLIsFirearm(Kind) &&
           static_cast<uint8_t>(Kind) < static_cast<uint8_t>(ERBLWeapon::Count);
}

void PulseTime(const UObject* Context, float Seconds, float Motion)
{
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(Context))
    {
        Time->PulseMotion(Seconds, Motion);
    }
}

// The point of segment A..B nearest to P.
FVector ClosestOnSegment(const FVector& P, const FVector& A, const FVector& B)
{
    const FVector AB = B - A;
    const double Length = AB.SizeSquared();
    // A segment of no length would divide by zero below, so its start stands for the whole.
    if (Length < 1e-12)
    {
        return A;
    }
    const double T = FMath::Clamp(FVector::DotProduct(P - A, AB) / Length, 0.0, 1.0);
    return A + AB * T;
}
} // namespace

// Runs the item in one hand for a frame. The motion tracking comes first and runs even when bLive
// is false; then each kind takes its own branch and returns. Blades, the bat and throwables reach
// the end, where VR reads the hand's motion and a flat screen or scripted input reads the trigger.
void ARBLPlayerPawn::UseHeldItem(int32_t Hand, float DeltaSeconds, bool bLive)
{
    FRBLHandRig& H = Hands[Hand];
    const ERBLWeapon K = H.WeaponKind;
    const float Dt = DeltaSeconds;
    ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;

    if (bVRPlay)
    {
        // The pivot has to follow the grip before its position and tip are read below, or the
        // sweep would lag behind the hand.
        H.ItemPivot->SetWorldLocation(H.Grip->GetComponentLocation());
        if (K == ERBLWeapon::Detonator || K == ERBLWeapon::RiotShield)
        {
            H.ItemPivot->SetWorldRotation(H.Aim->GetComponentQuat());
        }
        GripItemInBareHand(Hand);
    }

    // Tracking: the swept segment of the item, the tip's speed and the hand's smoothed speed.
    const FVector P = H.ItemPivot->GetComponentLocation();
    const FVector T = P + H.ItemPivot->GetForwardVector() * H.ItemReach;
    // Without a valid previous frame the sweep starts where it ends, so a newly tracked item
    // sweeps nothing.
    H.SweepStartPivot = H.bSweepValid ? H.PrevPivot : P;
    H.SweepStartTip = H.bSweepValid ? H.PrevTip : T;
    if (FVector::DistSquared(P, H.SweepStartPivot) > JumpSquared)
    {
        H.SweepStartPivot = P;
        H.SweepStartTip = T;
    }
    // The cooldowns run down before the bLive test, so they also expire while the item may not
    // act.
    H.UseCooldown = FMath::Max(H.UseCooldown - Dt, 0.f);
    H.SwooshCooldown = FMath::Max(H.SwooshCooldown - Dt, 0.f);
    H.HeldTime += Dt;
    H.bSweepValid = true;
    // From here on PrevPivot and PrevTip hold this frame's ends, while SweepStartPivot and
    // SweepStartTip hold where the sweep began. InterceptProjectile relies on that pairing.
    H.PrevPivot = P;
    H.PrevTip = T;
    const FVector PreviousTip = H.VelocityTip;
    const FVector TipVelocity =
        H.bVelocityTipValid && Dt > 1e-8f ? (T - PreviousTip) / static_cast<double>(Dt) : FVector::ZeroVector;
    H.VelocityTip = T;
    H.bVelocityTipValid = true;
    // The blend is per call, not per second: from rest with a steady 200 cm/s hand, the smoothed
    // speed goes 90, 139.5 and so on.
    H.SmoothVelocity += (H.HandVelocity - H.SmoothVelocity) * 0.45;
    const float S = static_cast<float>(H.SmoothVelocity.Size());
    if (S > H.PeakSpeed)
    {
        H.PeakSpeed = S;
        H.PeakVelocity = H.SmoothVelocity;
    }
    else
    {
        // The peak speed fades by 900 cm/s each second so that an old swing does not count for
        // long. PeakVelocity is left as it was, since a throw uses it for the direction.
        H.PeakSpeed = FMath::Max(H.PeakSpeed - 900.f * Dt, 0.f);
    }

    if (!bLive || !GameMode)
    {
        return;
    }
    const FRBLHandInput& Buttons = Input.Hand[Hand];

    if (K == ERBLWeapon::Detonator)
    {
        // A press made while bTriggerLatch is set does nothing, and neither does one with no armed
        // satchel.
        if (Buttons.bTriggerPressed && !bTriggerLatch && GameMode->HasArmedSatchel())
        {
            GameMode->DetonateSatchels();
            Rumble(0.8f, 0.12f, false, Hand);
        }
        return;
    }
    // A shield has no action of its own; InterceptProjectile does its work.
    if (K == ERBLWeapon::RiotShield)
    {
        return;
    }
    if (K == ERBLWeapon::ContactTaser || K == ERBLWeapon::RangedTaser)
    {
        // This reads the held trigger, not the press, so holding it fires again whenever the
        // cooldown ends: every 1.2 s ranged, 0.35 s by contact, hit or miss.
        if (Buttons.bTrigger && !bTriggerLatch && H.UseCooldown <= 0.f)
        {
            FVector O;
            FVector D;
            GetHandRay(Hand, O, D);
            const bool bRanged = K == ERBLWeapon::RangedTaser;
            // The ranged taser starts at a fixed point of the pivot and reaches 1200 cm along the
            // hand ray; the contact one starts at the item's tip and reaches 14 cm.
            const FVector From =
                bRanged ? H.ItemPivot->GetComponentTransform().TransformPosition(FVector(12.0, 0.0, 4.4)) : T;
            const FVector To = From + D * (bRanged ? 1200.0 : 14.0);
            const bool bHit = GameMode->FireTaser(From, To, bRanged);
            H.UseCooldown = bRanged ? 1.2f : 0.35f;
            Rumble(bHit ? 0.75f : 0.25f, bHit ? 0.16f : 0.05f, false, Hand);
        }
        return;
    }
    if (K == ERBLWeapon::Bow)
    {
        UpdateBow(Hand, Dt, bLive);
        return;
    }
    if (!IsThrowable(K) && !IsSwingItem(K))
    {
        return;
    }

    if (bVRPlay && !bScriptedInput)
    {
        // A fast swing whooshes and strikes.
        const double TipSpeed = TipVelocity.Size();
        // The upper limit drops tracking jumps: 100 cm within a 90th of a second would read as
        // 9000 cm/s.
        if (TipSpeed > SwingMin && TipSpeed < SwingMax)
        {
            if (H.SwooshCooldown <= 0.f)
            {
                H.SwooshCooldown = 0.4f;
                GameMode->PlaySwooshAt(T);
                PulseTime(this, 0.15f, 0.8f);
            }
            // The cooldown starts only when the game mode reports a hit, so a fast swing that has
            // met nothing is tested again on the next frame.
            if (H.UseCooldown <= 0.f && GameMode->HandleMeleeSwing(K, P, T, PreviousTip, TipVelocity))
            {
                if (K == ERBLWeapon::Katana)
                {
                    H.UseCooldown = 0.18f;
                    Rumble(0.65f, 0.09f, false, Hand);
                }
                else if (K == ERBLWeapon::Bat)
                {
                    H.UseCooldown = 0.32f;
                    Rumble(1.f, 0.17f, false, Hand);
                }
                else
                {
                    H.UseCooldown = 0.32f;
                    Rumble(0.65f, 0.09f, false, Hand);
                    if (K == ERBLWeapon::Bottle)
                    {
                        GameMode->PlayGlassBreak(T);
                        SetHandWeapon(Hand, ERBLWeapon::None);
                        // The bottle is gone from the hand, so the release tests below must not go
                        // on with the old kind.
                        return;
                    }
                }
            }
        }

        if (H.bTrackedHand)
        {
            // A bare hand opens to let go.
            H.OpenHandTime = bPinch[Hand] || bFist[Hand] ? 0.f : H.OpenHandTime + Dt;
            // Throwables leave after a shorter opening than swing items, which have to survive a
            // brief loss of the fist in a swing.
            const float OpenFor = IsThrowable(K) ? 0.04f : 0.14f;
            if (H.OpenHandTime > OpenFor && H.HeldTime > 0.45f && S > ThrowRelease)
            {
                ThrowHeldItem(Hand, H.SmoothVelocity);
            }
            else if (IsThrowable(K) && H.HeldTime > 0.45f && H.PeakSpeed > 250.f && S < 0.72f * H.PeakSpeed)
            {
                ThrowHeldItem(Hand, H.PeakVelocity);
            }
            return;
        }
        // A controller lets go when its button is released.
        const bool bHeld = Buttons.bGrip || Buttons.bTrigger;
        // bUseLatch remembers that a button was down last frame, so this is the moment of release.
        // A slow release keeps the item, and a button must be pressed and released again to throw
        // it.
        if (H.bUseLatch && !bHeld && S > ThrowRelease)
        {
            H.bUseLatch = false;
            ThrowHeldItem(Hand, S >= H.PeakSpeed ? H.SmoothVelocity : H.PeakVelocity);
        }
        H.bUseLatch = bHeld;
        return;
    }

    // A flat screen (or scripted play): the trigger throws or swings along the view.
    const FVector Head = GetHeadLocation();
    const FVector A = bScriptedAim ? (ScriptedAimPoint - Head).GetSafeNormal() : Camera->GetForwardVector();
    if (Buttons.bTriggerPressed && !bTriggerLatch && H.UseCooldown <= 0.f)
    {
        if (IsThrowable(K))
        {
            // ThrowHeldItem multiplies by 1.7, so this flies at 1530 cm/s.
            ThrowHeldItem(Hand, A * 900.0);
            return;
        }
        const FVector R = Camera->GetRightVector();
        H.SwingAnim = 1.f;
        H.UseCooldown = 0.4f;
        GameMode->PlaySwooshAt(Head + A * 80.0);
        // A made-up swing stands in for hand motion: a blade from 25 to 150 cm ahead of the head
        // whose tip came from 70 cm further left, moving right at 800 cm/s.
        GameMode->HandleMeleeSwing(K, Head + A * 25.0, Head + A * 150.0, Head + A * 150.0 - R * 70.0, R * 800.0);
        PulseTime(this, 0.22f, 0.85f);
    }
}

void ARBLPlayerPawn::ThrowHeldItem(int32_t Hand, const FVector& Velocity)
{
    FRBLHandRig& H = Hands[Hand];
    ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    const ERBLWeapon Kind = H.WeaponKind;
    if (!GameMode || !MayBeThrown(Kind))
    {
        return;
    }
    const double Length = Velocity.Size();
    const FVector U = Length < 1e-4 ? FVector::ZeroVector : Velocity / Length;
    const double Speed =
        FMath::Clamp(1.7 * Length, static_cast<double>(MinThrowSpeed), static_cast<double>(MaxThrowSpeed));
    const FTransform From(U.Rotation(), H.ItemPivot->GetComponentLocation() + U * 12.0);
    if (!GameMode->ThrowItem(Kind, From, U * Speed, true))
    {
        return; // all throw slots in flight: the item stays in the hand
    }
    // A thrown satchel leaves its detonator in the same hand.
    SetHandWeapon(Hand, Kind == ERBLWeapon::Satchel ? ERBLWeapon::Detonator : ERBLWeapon::None);
    H.FlashTimer = 0.5f;
    // Without the latch, the trigger press that threw a satchel could go on to count for the
    // detonator.
    bTriggerLatch = true;
    Rumble(0.7f, 0.08f, false, Hand);
    PulseTime(this, 0.3f, 0.9f);
}

// Hand is the one that holds the bow. In VR the other hand draws: a press near the string sets
// bBowDrawing, later calls move the nock with that hand, and letting go shoots. On a flat screen
// the trigger shoots at once and the string stays at rest.
void ARBLPlayerPawn::UpdateBow(int32_t Hand, float DeltaSeconds, bool bLive)
{
    (void)DeltaSeconds;
    FRBLHandRig& H = Hands[Hand];
    ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!bLive || !GameMode)
    {
        return;
    }

    // The string's geometry by which bow model is loaded.
    const UStaticMesh* BowModel = ItemMeshes[static_cast<size_t>(ERBLWeapon::Bow)];
    const bool bPropsBow = BowModel && FStringUtil::Contains(BowModel->GetPathName(), "/Meshes/Props/", true);
    const FVector TopLocal = bPropsBow ? FVector(-15.2, 1.5, 56.7) : FVector(-14.0, 0.0, 62.0);
    const FVector BottomLocal = bPropsBow ? FVector(-15.2, 1.5, -48.6) : FVector(-14.0, 0.0, -62.0);
    const FVector RestLocal = bPropsBow ? FVector(-15.2, 1.5, 0.0) : FVector(-14.0, 0.0, 0.0);
    // This is the string's own x, added to the distance between bow and drawing hand so that a
    // hand on the resting string counts as no draw: 15.2 - 15.2 = 0, and 50 cm gives 34.8.
    const double StringOffset = bPropsBow ? -15.2 : -14.0;
    const FTransform Pivot = H.ItemPivot->GetComponentTransform();
    const FVector Top = Pivot.TransformPosition(TopLocal);
    const FVector Bottom = Pivot.TransformPosition(BottomLocal);
    const FVector Rest = Pivot.TransformPosition(RestLocal);
    FVector Nock = Rest;

    if (bVRPlay)
    {
        const int32_t DrawHand = 1 - Hand;
        FRBLHandRig& Drawer = Hands[DrawHand];
        const FVector G = GetHandGripPoint(DrawHand);
        const FRBLHandInput& DrawButtons = Input.Hand[DrawHand];
        const bool bHolding = DrawButtons.bGrip || DrawButtons.bTrigger;
        if (H.bBowDrawing)
        {
            Drawer.FlashTimer = FMath::Max(Drawer.FlashTimer, 0.3f);
            // The trigger may be what holds the string, so the latch is set on each drawing frame
            // to keep it from acting elsewhere.
            bTriggerLatch = true;
            Nock = G;
            const FVector U = (H.ItemPivot->GetComponentLocation() - G).GetSafeNormal();
            NockedArrow->SetWorldLocationAndRotation(G, U.Rotation());
            NockedArrow->SetVisibility(true);
            const double Draw =
                FMath::Clamp(FVector::Dist(H.ItemPivot->GetComponentLocation(), G) + StringOffset, 0.0, 58.0);
            // A weapon appearing in the drawing hand ends the draw just as letting go does, and
            // also shoots if the string is drawn far enough.
            if (!bHolding || Drawer.WeaponKind != ERBLWeapon::None)
            {
                H.bBowDrawing = false;
                NockedArrow->SetVisibility(false);
                const bool bAimed = FMath::Abs(U.X) > 1e-4 || FMath::Abs(U.Y) > 1e-4 || FMath::Abs(U.Z) > 1e-4;
                if (Draw > 10.0 && bAimed)
                {
                    // A full draw of 58 cm gives 6200 cm/s; just over the 10 cm minimum gives
                    // about 2559.
                    const double Speed = Draw * 75.86207 + 1800.0;
                    GameMode->ThrowItem(ERBLWeapon::Arrow, FTransform(U.Rotation(), G), U * Speed, true);
                    Rumble(1.f, 0.1f, true, 1);
                    PulseTime(this, 0.3f, 0.9f);
                }
                // The string snaps straight in the same frame, since Nock had already been moved
                // to the hand.
                Nock = Rest;
            }
            else if (Draw > 4.0)
            {
                Rumble(static_cast<float>(Draw * 0.0077586207 + 0.15), 0.03f, true, 1);
            }
        }
        else
        {
            // Starting a draw takes an empty hand and a fresh press within 30 cm of the resting
            // string. The arrow first shows on the next call.
            if (Drawer.WeaponKind == ERBLWeapon::None && (DrawButtons.bGripPressed || DrawButtons.bTriggerPressed) &&
                FVector::DistSquared(G, Rest) < 900.0)
            {
                H.bBowDrawing = true;
                Rumble(0.4f, 0.05f, false, DrawHand);
            }
            NockedArrow->SetVisibility(false);
        }
    }
    else if (Input.Hand[Hand].bTriggerPressed && !bTriggerLatch && H.UseCooldown <= 0.f)
    {
        const FVector Head = GetHeadLocation();
        const FVector A = bScriptedAim ? (ScriptedAimPoint - Head).GetSafeNormal() : Camera->GetForwardVector();
        GameMode->ThrowItem(ERBLWeapon::Arrow, FTransform(A.Rotation(), Head + A * 40.0), A * 4500.0, true);
        H.UseCooldown = 0.45f;
        PulseTime(this, 0.3f, 0.9f);
    }

    DrawBeam(BowString[0], Top, Nock, 0.22f);
    DrawBeam(BowString[1], Bottom, Nock, 0.22f);
}

// Finds the earliest point of Start to End that meets a held shield or blade, as a fraction of the
// path no greater than Limit. OutPoint is written only on a hit. bSkipBlades leaves just the
// shield in play.
bool ARBLPlayerPawn::InterceptProjectile(const FVector& Start, const FVector& End, FVector& OutPoint, float Limit,
                                         bool bSkipBlades)
{
    const ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!GameMode || (GameMode->Phase != ERBLPhase::Action && GameMode->Phase != ERBLPhase::Practice))
    {
        return false;
    }
    // Fractions end at 1, so 2 means nothing found yet. Both hands compare against it and the
    // smaller fraction wins.
    double Best = 2.0;
    int32_t Winner = -1;
    const FBox Round = FBox(Start, Start) + End;
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        // Outside VR only hand 1 can block.
        if (!bVRPlay && Hand == 0)
        {
            continue;
        }
        const FRBLHandRig& H = Hands[Hand];
        if (H.WeaponKind == ERBLWeapon::RiotShield)
        {
            const FTransform Pivot = H.ItemPivot->GetComponentTransform();
            // In the pivot's space the shield is an upright rectangle at x 5, so the test is one
            // plane crossing: a round from x 105 to x -95 crosses at F 0.5.
            const FVector S = Pivot.InverseTransformPosition(Start);
            const FVector E = Pivot.InverseTransformPosition(End);
            if (FMath::Abs(E.X - S.X) > 1e-8)
            {
                const double F = (5.0 - S.X) / (E.X - S.X); // where the round crosses the face
                const double Y = FMath::Abs(S.Y + (E.Y - S.Y) * F);
                const double Z = S.Z + (E.Z - S.Z) * F;
                // Rounds through this window in the shield are let pass.
                const bool bSlot = Y < 18.0 && Z > 15.0 && Z < 28.0;
                if (F >= 0.0 && F <= 1.0 && F <= Limit && F < Best && Y <= 30.0 && Z >= -55.0 && Z <= 45.0 && !bSlot)
                {
                    Best = F;
                    OutPoint = Start + (End - Start) * F;
                    Winner = Hand;
                }
            }
            continue;
        }
        double Radius = 0.0;
        double Density = 0.0;
        switch (H.WeaponKind)
        {
        case ERBLWeapon::Katana:
        case ERBLWeapon::Knife:
        case ERBLWeapon::Spear:
            Radius = 2.0;
            Density = 1.0;
            break;
        case ERBLWeapon::Bat:
            Radius = 3.6;
            Density = 0.5555556;
            break;
        default:
            continue;
        }
        if (bSkipBlades || !H.bSweepValid)
        {
            continue;
        }
        const FVector& Ps = H.SweepStartPivot;
        const FVector& Ts = H.SweepStartTip;
        const FVector& Pn = H.PrevPivot; // this frame's pivot and tip
        const FVector& Tn = H.PrevTip;
        // A box around all four blade ends, widened by the radius, rules out most misses before
        // the costly sampling.
        FBox Blade = FBox(Ps, Ps) + Ts;
        Blade += Pn;
        Blade += Tn;
        Blade = Blade.ExpandBy(Radius);
        if (!Blade.Intersect(Round))
        {
            continue;
        }
        // The samples follow the combined motion of blade and round, about one per cm for blades
        // and one per 1.8 cm for the bat, half the radius in both cases. A tip moving 40 cm
        // against a round moving 200 takes 240 samples, or 134 with the bat.
        const double Travel = FMath::Max(FVector::Dist(Pn, Ps), FVector::Dist(Tn, Ts)) + FVector::Dist(End, Start);
        const int32_t Samples = FMath::Clamp(static_cast<int32_t>(std::ceil(Travel * Density)), 1, 2048);
        for (int32_t J = 0; J <= Samples; ++J)
        {
            const double N = static_cast<double>(J) / Samples;
            // N only grows, so past the other hand's hit or Limit nothing later can count.
            if (N >= Best || N > Limit)
            {
                break;
            }
            const FVector Q = Start + (End - Start) * N;
            // The blade moves in step with the round, so a hit needs both in the same place at the
            // same moment of the frame, not just crossing paths.
            const FVector Base = Ps + (Pn - Ps) * N;
            const FVector Tip = Ts + (Tn - Ts) * N;
            if (FVector::DistSquared(ClosestOnSegment(Q, Base, Tip), Q) <= Radius * Radius)
            {
                Best = N;
                OutPoint = Q;
                Winner = Hand;
                break;
            }
        }
    }
    if (Winner < 0)
    {
        return false;
    }
    const_cast<ARBLGameMode*>(GameMode)->PlayBladeImpact(OutPoint, Hands[Winner].WeaponKind == ERBLWeapon::Bat);
    Rumble(0.8f, 0.08f, false, Winner);
    return true;
}
