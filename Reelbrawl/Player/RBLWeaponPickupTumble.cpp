// The free tumbling, bouncing and settling of a loose item: its own gravity, sphere sweeps,
// bounces, a sliding and rolling phase on the floor and a final alignment onto the thinnest side.

#include "Player/RBLWeaponPickup.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "Render/ScreenshotRequest.h"

#include "World/Pawn.h"
#include "World/PhysicsTypes.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"

#include <cmath>

namespace
{
// In cm/s², taken off Velocity.Z over time, so half a second of free fall adds 490 cm/s.
constexpr double Gravity = 980.0;
constexpr float SweepRadius = 6.f;
// Bounds the retries of one sweep, as each pass-through body that is hit costs another query.
constexpr int32_t MostIgnored = 8;
// In cm. It is the depth to which ground is searched for, and also how far below its start a
// tumbling item may fall before it is spent.
constexpr double FallOutDepth = 20000.0;
// Least upward part of a unit normal that still counts as floor. An arc cosine of 0.65 is about 49
// degrees, so steeper faces bounce an item but never let it settle.
constexpr double WalkableZ = 0.65;
constexpr int32_t MostHardBounces = 6;
constexpr double HardImpact = 110.0; // cm/s
constexpr int32_t MostGunDropShots = 24;
constexpr double SupportProbeLift = 2.0; // cm above the item where the search for its support starts
constexpr double RestLift = 0.4;         // cm between a settled item and what it rests on
constexpr double SettleTolerance = 1.0;  // cm of air under an item that is left as it is

int32_t GGunDropShots = 0;

const FVector Up(0.0, 0.0, 1.0);

// Debugging pictures of falling guns, only with the switch RBLGunDropShots.
void RBLSaveGunDropShot(const char* Label)
{
    // Read from the command line once, on the first call, and kept for the rest of the run.
    static const bool bWanted = FParse::Param(FCommandLine::Get(), "RBLGunDropShots");
    if (!bWanted || GGunDropShots >= MostGunDropShots)
    {
        return;
    }
    FScreenshotRequest::RequestScreenshot(FStringUtil::Printf("RBL_Gun_%02d_%s.png", GGunDropShots, Label), false,
                                          false);
    ++GGunDropShots;
}

double AxisOf(const FVector& V, int32_t Axis)
{
    return Axis == 0 ? V.X : (Axis == 1 ? V.Y : V.Z);
}

FVector UnitAxis(int32_t Axis)
{
    return FVector(Axis == 0 ? 1.0 : 0.0, Axis == 1 ? 1.0 : 0.0, Axis == 2 ? 1.0 : 0.0);
}

bool IsNearlyZero(const FVector& V, double Tolerance)
{
    return FMath::Abs(V.X) <= Tolerance && FMath::Abs(V.Y) <= Tolerance && FMath::Abs(V.Z) <= Tolerance;
}
} // namespace

// The item model wins over the gun model. Its box is carried through the component's relative
// transform to reach actor space, while the gun mesh is the root and needs no such step. Tumbling,
// resting height and support checks build on this box, so it has to be recomputed whenever the
// shown model changes.
void ARBLWeaponPickup::ComputeLocalBounds()
{
    if (const UStaticMesh* Model = Item->GetStaticMesh())
    {
        LocalBounds = Model->GetBoundingBox().TransformBy(Item->GetRelativeTransform());
    }
    else if (const USkeletalMesh* Gun = Mesh->GetSkeletalMeshAsset())
    {
        const FBoxSphereBounds Bounds = Gun->GetBounds();
        LocalBounds = FBox(Bounds.Origin - Bounds.BoxExtent, Bounds.Origin + Bounds.BoxExtent);
    }
    else
    {
        // Without a model the sides are 24, 6 and 12 cm, which makes Y the thin axis.
        LocalBounds = FBox(FVector(-12.0, -3.0, -6.0), FVector(12.0, 3.0, 6.0));
    }
    const FVector Size = LocalBounds.GetSize();
    ThinAxis = 0;
    for (int32_t Axis = 1; Axis < 3; ++Axis)
    {
        // The strict comparison keeps the lower axis on a tie, so a cube rests on X.
        if (AxisOf(Size, Axis) < AxisOf(Size, ThinAxis))
        {
            ThinAxis = Axis;
        }
    }
}

FVector ARBLWeaponPickup::GetBoundsCentre() const
{
    return GetRootComponent()->GetComponentTransform().TransformPosition(LocalBounds.GetCenter());
}

// Distance from the floor to the bounds' centre when the item lies flat: half the scaled thin side
// plus a 0.4 cm gap. A side of 6 cm at scale 1 gives 3.4 cm.
float ARBLWeaponPickup::GetRestHalfHeight() const
{
    return static_cast<float>(0.5 * AxisOf(GetActorScale3D(), ThinAxis) * AxisOf(LocalBounds.GetSize(), ThinAxis) +
                              0.4);
}

FQuat ARBLWeaponPickup::ComputeRestRotation(const FQuat& Q, const FVector& N) const
{
    const FVector W = Q.RotateVector(UnitAxis(ThinAxis));
    // Either flat side will do, so the thin axis is turned towards whichever of N and -N is
    // nearer. The correction is therefore never more than 90 degrees and the item does not flip
    // over.
    const FVector T = FVector::DotProduct(N, W) >= 0.0 ? N : -N;
    return (FQuat::FindBetweenNormals(W, T) * Q).GetNormalized();
}

void ARBLWeaponPickup::PlaceBoundsCentre(const FVector& Point, const FQuat& Q)
{
    // The inverse of GetBoundsCentre: the actor's origin may lie far from the middle of the model
    // (a gun's is at its grip), so the scaled and turned offset is taken off. The scale itself is
    // left as it is.
    SetActorLocationAndRotation(Point - Q.RotateVector(GetActorScale3D() * LocalBounds.GetCenter()), Q);
}

bool ARBLWeaponPickup::SweepLoose(const FVector& Start, const FVector& End, float Radius, FHitResult& OutHit)
{
    return SweepLooseShape(Start, End, FCollisionShape::MakeSphere(Radius), OutHit);
}

bool ARBLWeaponPickup::SweepLooseShape(const FVector& Start, const FVector& End, const FCollisionShape& Shape,
                                       FHitResult& OutHit)
{
    UWorld* World = GetWorld();
    FCollisionQueryParams Params(FName("RBLLooseGun"), false, this);
    Params.AddIgnoredActor(RBLGetPlayerPawn(this));
    for (const TWeakObjectPtr<AActor>& Weak : IgnoredActors)
    {
        Params.AddIgnoredActor(Weak.Get());
    }
    // Each round either ends with an answer or adds one more actor to the ignored list and sweeps
    // again. That list outlives the call, so a body passed once stays passable until the list is
    // cleared.
    for (int32_t Try = 0; Try < MostIgnored; ++Try)
    {
        // A zero-sized shape cannot be swept, so it becomes a line trace.
        const bool bHit = World && (!Shape.IsNearlyZero()
                                        ? World->SweepSingleByChannel(OutHit, Start, End, FQuat::Identity,
                                                                      ECC_Visibility, Shape, Params)
                                        : World->LineTraceSingleByChannel(OutHit, Start, End, ECC_Visibility, Params));
        if (!bHit)
        {
            return false;
        }
        AActor* Actor = OutHit.GetActor();
        if (!Actor)
        {
            // A hit that names no actor counts as solid.
            return true;
        }
        if (!Cast<ARBLEnemy>(Actor) && !Cast<APawn>(Actor) && !Cast<ARBLWeaponPickup>(Actor))
        {
            return true;
        }
        // Loose items pass through bodies and other items.
        IgnoredActors.emplace_back(Actor);
        Params.AddIgnoredActor(Actor);
    }
    // Eight bodies in a row were passed through. The last hit belongs to one of them, so it is
    // wiped and the call reports nothing.
    OutHit.Reset();
    return false;
}

bool ARBLWeaponPickup::FindFloor(const FVector& Center, float HalfHeight, FVector& OutPoint, FVector& OutNormal)
{
    // These defaults also serve as the answer when the trace starts inside something: a level
    // floor HalfHeight below the centre.
    OutPoint = FVector(Center.X, Center.Y, bNoFloor ? static_cast<double>(FloorZ) : Center.Z - HalfHeight);
    OutNormal = Up;
    if (bNoFloor)
    {
        return true; // it rests on the plane at FloorZ
    }
    FHitResult Hit;
    const FVector From(Center.X, Center.Y, Center.Z + 4.0);
    // With a HalfHeight of 6 the line runs from 4 cm above the centre to 12.6 cm below it. The
    // slack keeps a sliding item on its floor over small dips.
    const FVector To(Center.X, Center.Y, Center.Z - (1.6 * HalfHeight + 3.0));
    if (!SweepLoose(From, To, 0.f, Hit))
    {
        return false;
    }
    if (Hit.bStartPenetrating)
    {
        return true;
    }
    if (Hit.ImpactNormal.Z <= WalkableZ)
    {
        return false; // too steep
    }
    OutPoint = Hit.ImpactPoint;
    OutNormal = Hit.ImpactNormal;
    return true;
}

// Location and Velocity must be set before this call, since both feed the seed. All per-tumble
// counters and floor findings start afresh, otherwise a second throw would inherit bounces or a
// missing floor from the first.
void ARBLWeaponPickup::StartTumble(const FVector& InSpin, bool bInRecordRest)
{
    bTumbling = true;
    bSettling = false;
    bResting = false;
    bNoFloor = false;
    bFloorFound = false;
    bRecordRest = bInRecordRest;
    Spin = InSpin;
    RollRate = 0.f;
    Bounces = 0;
    StuckCount = 0;
    TumbleSeconds = 0.f;
    ClatterSeconds = 1.f; // the first impact may clatter at once
    IgnoredActors.clear();
    StartHeight = static_cast<float>(GetActorLocation().Z);
    Stream.Initialize(RBLTumbleSeed(GetActorLocation(), Velocity));
}

// One step of loose flight: gravity, sweep, reaction to the hit, spin, placement. The bounds'
// centre is what moves, not the actor's origin, so the item turns about its middle. Once bSettling
// is set, the following steps go to TickSettle instead.
void ARBLWeaponPickup::TickTumble(float Dt)
{
    TumbleSeconds += Dt;
    ClatterSeconds += Dt;
    FQuat Q = GetRootComponent()->GetComponentQuat();
    FVector C = GetBoundsCentre();
    if (bSettling)
    {
        TickSettle(Dt, C, Q);
        return;
    }

    Velocity.Z -= Gravity * Dt;
    bool bBounce = false;
    FVector N = Up;
    FHitResult Hit;
    if (SweepLoose(C, C + Velocity * Dt, SweepRadius, Hit))
    {
        if (Hit.bStartPenetrating)
        {
            // An overlap may come without a usable normal, in which case the item is pushed
            // straight up.
            N = IsNearlyZero(Hit.Normal, 1e-4) ? Up : Hit.Normal;
            ++StuckCount;
            // Out by the depth plus 1 cm, so an overlap of 2 cm moves the centre 3 cm.
            C += N * (FMath::Max(static_cast<double>(Hit.PenetrationDepth), 0.0) + 1.0);
            // From the fifth overlapping step in a row an extra 4 cm lift per step works it free
            // where the normals alone do not.
            if (StuckCount > 4)
            {
                C.Z += 4.0;
            }
            const double Into = FVector::DotProduct(Velocity, N);
            if (Into < 0.0)
            {
                Velocity -= N * Into;
            }
        }
        else
        {
            StuckCount = 0;
            N = Hit.Normal;
            // The small gap keeps the next sweep from starting in contact with the same surface.
            C = Hit.Location + N * 0.2;
            bBounce = true;
        }
    }
    else
    {
        StuckCount = 0;
        C += Velocity * Dt;
        // The centre has sunk to the given floor height without a hit. One long trace then decides
        // for the whole tumble: with ground below, FloorZ is ignored and the item falls on;
        // without it, FloorZ becomes an endless level floor that bounces like a real one.
        if (!bFloorFound && Velocity.Z < 0.0 && C.Z - SweepRadius <= FloorZ)
        {
            if (!bNoFloor)
            {
                FHitResult Below;
                if (SweepLoose(C, C - FVector(0.0, 0.0, FallOutDepth), 0.f, Below))
                {
                    bFloorFound = true;
                }
                else
                {
                    bNoFloor = true;
                }
            }
            if (bNoFloor)
            {
                C.Z = FloorZ + SweepRadius;
                N = Up;
                bBounce = true;
            }
        }
    }

    if (C.Z < StartHeight - FallOutDepth)
    {
        Consume(); // fell out of the world
        return;
    }

    // Speed into the surface, positive when the item moves against the normal.
    const double U = -FVector::DotProduct(Velocity, N);
    if (bBounce && U > 0.0)
    {
        ClatterOnImpact(C, static_cast<float>(U));
        const FVector Tangential = Velocity + N * U;
        double Restitution = 0.28;
        double TangentialFactor = 0.8;
        double MinRebound = 0.0;
        bool bSettle = false;
        const bool bFloorLike = N.Z > WalkableZ;
        if (bFloorLike)
        {
            bool bBounceAgain = false;
            FVector FloorPoint;
            FVector ProbeNormal = Up;
            // A hard impact bounces at most six times. A fall of 100 cm lands at about 443 cm/s,
            // rebounds at 177, then at 71, and that third landing is below 110 and may settle.
            if (U >= HardImpact)
            {
                ++Bounces;
                bBounceAgain = Bounces <= MostHardBounces;
            }
            if (!bBounceAgain)
            {
                // Settling needs floor under the centre. On an edge or a steep spot there is none,
                // so the item bounces on, and the minimum rebound of 25 cm/s keeps it from
                // sticking there.
                bBounceAgain = !FindFloor(C, SweepRadius, FloorPoint, ProbeNormal);
            }
            if (bBounceAgain)
            {
                Restitution = 0.4;
                TangentialFactor = 0.75;
                MinRebound = 25.0;
            }
            else
            {
                bSettle = true;
                Velocity = Tangential;
                FloorNormal = ProbeNormal;
                RideHeight = SweepRadius;
                bSettling = true;
                const float R = Stream.FRand();
                // Sliding at 100 cm/s gives a random roll within 70 degrees per second either way,
                // plus the part of the old spin that turns about the floor normal.
                RollRate = static_cast<float>(Tangential.Size() * (1.4 * R - 0.7) +
                                              FMath::Clamp(FVector::DotProduct(FloorNormal, Spin), -300.0, 300.0));
            }
        }
        if (!bSettle)
        {
            Velocity = N * FMath::Max(Restitution * U, MinRebound) + Tangential * TangentialFactor;
            // The cross product is the axis about which the item rolls in its direction of travel.
            // A third of the old spin survives, and the random kick grows with the impact up to
            // 189 degrees per second.
            Spin = FVector::CrossProduct(N, Tangential) * 2.4557142279829236 + Spin * 0.35 +
                   Stream.VRand() * (FMath::Min(U, 420.0) * 0.45);
            if (bFloorLike && Bounces == 1)
            {
                RBLSaveGunDropShot("Bounce");
            }
        }
    }

    const double Rate = Spin.Size();
    // Below one degree per second the turn is skipped, which also keeps the division away from
    // zero.
    if (Rate > 1.0)
    {
        Q = (FQuat(Spin / Rate, FMath::DegreesToRadians(Rate * Dt)) * Q).GetNormalized();
    }
    PlaceBoundsCentre(C, Q);
}

// One step on the floor: slide with friction, bounce off walls, follow the floor, then ease the
// turn and height towards the flat pose. The floor is looked up after the slide because the item
// may have left it.
void ARBLWeaponPickup::TickSettle(float Dt, FVector C, FQuat Q)
{
    const FVector N = FloorNormal;
    const FVector Tangential = Velocity - N * FVector::DotProduct(Velocity, N);
    const double S = Tangential.Size();
    // Friction takes 320 cm/s each second, so a slide at 160 cm/s stops after half a second.
    const double Slowed = FMath::Max(S - 320.0 * Dt, 0.0);
    Velocity = S > 1.0 ? Tangential * (Slowed / S) : FVector::ZeroVector;

    if (Slowed > 1.0)
    {
        // The wall sweep runs with its centre 8 cm above the floor. With a radius of 6 it clears
        // the level ground by 2 cm and does not take it for an obstacle.
        const FVector A(C.X, C.Y, C.Z + 8.0 - RideHeight);
        FHitResult Hit;
        if (!SweepLoose(A, A + Velocity * Dt, SweepRadius, Hit))
        {
            C += Velocity * Dt;
        }
        else if (Hit.bStartPenetrating)
        {
            Velocity = FVector::ZeroVector;
        }
        else
        {
            C += Hit.Location - A;
            const FVector M = Hit.Normal;
            const double U = -FVector::DotProduct(M, Velocity);
            if (U > 0.0)
            {
                ClatterOnImpact(C, static_cast<float>(U));
                const FVector Bounced = (Velocity + M * U) * 0.8 + M * (0.28 * U);
                // The part along the floor normal is removed so that a sloping wall cannot lift
                // the item.
                Velocity = Bounced - N * FVector::DotProduct(Bounced, N);
                const float R = Stream.FRand();
                RollRate = static_cast<float>((2.0 * R - 1.0) * U - 0.6 * RollRate);
            }
        }
    }

    FVector FloorPoint;
    FVector Normal;
    if (!FindFloor(C, RideHeight, FloorPoint, Normal))
    {
        // It slid off an edge. Velocity is kept and the roll becomes part of the new spin, so the
        // fall carries on from the slide.
        bSettling = false; // it tumbles again next step
        Spin = Stream.VRand() * 40.0 + N * RollRate;
        PlaceBoundsCentre(C, Q);
        return;
    }

    FloorNormal = Normal;
    // Exponential decay gives the same result at any frame rate; about half the roll is left after
    // 0.2 s.
    RollRate *= std::exp(-3.5f * Dt);
    Q = (FQuat(Normal, FMath::DegreesToRadians(static_cast<double>(RollRate) * Dt)) * Q).GetNormalized();
    const FQuat Target = ComputeRestRotation(Q, Normal);
    Q = FQuat::Slerp(Q, Target, 1.0 - std::exp(-16.0 * Dt)).GetNormalized();
    const float Rest = GetRestHalfHeight();
    if (FMath::Square(Rest - RideHeight) >= 1e-8f)
    {
        RideHeight += FMath::Clamp(14.f * Dt, 0.f, 1.f) * (Rest - RideHeight);
    }
    else
    {
        RideHeight = Rest;
    }
    // RideHeight is measured along the normal, but C.Z is vertical. On a slope with a normal Z of
    // 0.8, a ride height of 4 cm becomes 5 cm.
    const double W = 1.0 / FMath::Max(Normal.Z, 0.65);
    C.Z = FloorPoint.Z + RideHeight * W;

    const bool bStill =
        Slowed <= 3.0 && FMath::Abs(RollRate) < 8.f && Q.AngularDistance(Target) < 0.02 && RideHeight - Rest < 0.3f;
    // The time limit counts from StartTumble and forces an end even if the item never becomes
    // still.
    if (bStill || TumbleSeconds > 12.f)
    {
        C.Z = FloorPoint.Z + Rest * W;
        // Snaps to the exact flat pose, as the easing above only approaches it.
        PlaceBoundsCentre(C, Target);
        if (bRecordRest)
        {
            RestTime = GetWorld() ? GetWorld()->GetTimeSeconds() : 0.0;
        }
        bTumbling = false;
        bSettling = false;
        Velocity = FVector::ZeroVector;
        bResting = true;
        RestCheckSeconds = 0.f;
        RBLSaveGunDropShot("Rest");
        return;
    }
    PlaceBoundsCentre(C, Q);
}

void ARBLWeaponPickup::ClatterOnImpact(const FVector& Point, float ImpactSpeed)
{
    if (ImpactSpeed < 45.f || ClatterSeconds < 0.07f || !RBLIsFirearm(WeaponType))
    {
        return;
    }
    // The timer restarts only for impacts that pass the test, so a run of faint touches cannot
    // silence a loud one.
    ClatterSeconds = 0.f;
    const FVector Size = LocalBounds.GetSize();
    const bool bLarge = FMath::Max(Size.X, FMath::Max(Size.Y, Size.Z)) > 45.0;
    if (ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr)
    {
        GameMode->PlayGunDropSound(Point, ImpactSpeed, bLarge);
    }
}

bool ARBLWeaponPickup::SettleOnSupport()
{
    if (bHeld || bThrown || bTumbling || (bIsDrop && !bDropInPlay) || !LocalBounds.IsValid())
    {
        return false;
    }
    const FBox Box = LocalBounds.TransformBy(GetActorTransform());
    const FVector Center = Box.GetCenter();
    const FVector Half = Box.GetExtent();
    // The middle half of the footprint must rest on something; the sweep starts a little above the
    // item so that a support it touches is found, not started inside.
    const FCollisionShape Middle = FCollisionShape::MakeBox(FVector(Half.X * 0.5, Half.Y * 0.5, Half.Z));
    const FVector From = Center + Up * SupportProbeLift;
    FHitResult Hit;
    // The list is shared with tumbling. Clearing it on both sides keeps bodies passed earlier out
    // of this search, and those passed here out of later ones.
    IgnoredActors.clear();
    const bool bHit = SweepLooseShape(From, From - Up * FallOutDepth, Middle, Hit);
    IgnoredActors.clear();
    if (!bHit || Hit.bStartPenetrating)
    {
        return false; // nothing under it at all, or it already lies on (or in) something
    }
    // If the centre is at 100 and the sweep stops at 90, the item moves down 9.6 cm. A gap of 1.2
    // leaves 0.8, which is within the tolerance, and nothing moves.
    const double Drop = Center.Z - (Hit.Location.Z + RestLift);
    if (Drop <= SettleTolerance)
    {
        return false;
    }
    SetActorLocation(GetActorLocation() - Up * Drop, false, nullptr, ETeleportType::TeleportPhysics);
    return true;
}
