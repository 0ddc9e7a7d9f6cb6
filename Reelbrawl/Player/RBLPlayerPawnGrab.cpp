// Grabbing, holding and dropping: an empty hand highlights the item in its grab cone and pulls it
// along a beam, picks up a downed body, closes on an enemy for a grab move or snatches his gun; a
// double grip lets go. Also the tackle glide and the controller hand's finger pose.

#include "Player/RBLPlayerPawn.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLModuleConstants.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Render/CameraComponent.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/PoseableMeshComponent.h"

#include "World/ActorIterator.h"
#include "World/PhysicsTypes.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

namespace
{
constexpr float PullBeamWidth = 0.5f;
constexpr float AimBeamWidth = 0.35f;
constexpr double BodyReach = 300.0;      // cm along the hand's ray
constexpr double NearBodySquared = 2304; // 48 cm from the hand
// Points on a body that TryGrabBody measures against, so a hand near a shoulder counts as well as
// one near the hips.
const char* const BodyBones[] = {"spine_03", "pelvis", "upperarm_l", "upperarm_r"};

// The camera's forward vector made horizontal (zero when it looks straight up or down).
FVector FlatForward(const UCameraComponent* Camera)
{
    // Without a camera the world's X axis stands in, so callers still get a unit direction.
    const FVector Forward = Camera ? Camera->GetForwardVector() : FVector(1.0, 0.0, 0.0);
    return FVector(Forward.X, Forward.Y, 0.0).GetSafeNormal();
}

bool QuatsDiffer(const FQuat& A, const FQuat& B)
{
    // True only if A differs from both B and its negation. Comparing with B alone would keep
    // ApplyHandPose blending between two equal rotations.
    const bool bComponents = FMath::Abs(A.X - B.X) > 1e-5 || FMath::Abs(A.Y - B.Y) > 1e-5 ||
                             FMath::Abs(A.Z - B.Z) > 1e-5 || FMath::Abs(A.W - B.W) > 1e-5;
    // q and -q are the same rotation.
    const bool bSum = FMath::Abs(A.X + B.X) > 1e-5 || FMath::Abs(A.Y + B.Y) > 1e-5 || FMath::Abs(A.Z + B.Z) > 1e-5 ||
                      FMath::Abs(A.W + B.W) > 1e-5;
    return bComponents && bSum;
}
} // namespace

// Runs the hand's grab states in a fixed order: an item in flight first, then choosing a target,
// then a body or grab move, then an item pull or gun snatch, and last the check on a body already
// held. Each state returns, so one press does one thing.
void ARBLPlayerPawn::UpdateGrab(int32_t Hand, float DeltaSeconds, bool bLive)
{
    FRBLHandRig& H = Hands[Hand];
    bool bBeamDrawn = false;
    // Hides the beam on whichever return is taken, unless it was drawn. It refers to bBeamDrawn
    // itself rather than a copy, so it sees the value at the time of leaving.
    struct FHideBeam
    {
        FRBLHandRig& H;
        bool& bDrawn;
        ~FHideBeam()
        {
            if (!bDrawn)
            {
                H.GrabBeam->SetVisibility(false, true);
            }
        }
    } HideBeam{H, bBeamDrawn};

    UWorld* World = GetWorld();
    const double Now = World ? World->GetRealTimeSeconds() : 0.0;
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    const FVector P = GetHandGripPoint(Hand);
    FVector O;
    FVector D;
    GetHandRay(Hand, O, D);
    const FRBLHandInput& Buttons = Input.Hand[Hand];
    const bool bPress = Buttons.bGripPressed || Buttons.bTriggerPressed;

    // Scripted input drives the right hand alone, so the left gives up its target and must switch
    // the highlight off before forgetting the item.
    if (bScriptedInput && Hand == 0)
    {
        if (ARBLWeaponPickup* Target = H.GrabTarget.Get())
        {
            Target->SetHighlighted(false);
        }
        H.GrabTarget = nullptr;
        return;
    }
    // DropHeld sets this half a second ahead, so that the hand does not at once seize what it let
    // go.
    if (Now < H.GrabBlockedUntil)
    {
        return;
    }

    // An item flying into the hand.
    if (H.Pulling.IsStale())
    {
        H.Pulling = nullptr; // destroyed on the way: nothing arrives
    }
    if (ARBLWeaponPickup* Item = H.Pulling.Get())
    {
        // PullTime runs from 0 to 1 over GrabPullSeconds. The floor of 0.01 prevents a division by
        // zero.
        H.PullTime += DeltaSeconds / FMath::Max(GrabPullSeconds, 0.01f);
        const float T = FMath::Clamp(H.PullTime, 0.f, 1.f);
        // Squaring T starts the flight slowly and ends it fast: at half the time the item has
        // covered a quarter of the way. P is read anew each frame, so the item follows a moving
        // hand.
        Item->SetActorLocation(H.PullStart + (P - H.PullStart) * (T * T));
        DrawBeam(H.GrabBeam, P, Item->GetItemLocation(), PullBeamWidth);
        bBeamDrawn = true;
        if (H.PullTime >= 1.f || !bLive)
        {
            H.Pulling = nullptr;
            bBeamDrawn = false;
            if (!bLive)
            {
                // Live play ended on the way: the item falls back into the set.
                Item->FloorZ = GetFloorZ();
                Item->Velocity = FVector::ZeroVector;
                Item->StartTumble(FVector::ZeroVector, true);
                return;
            }
            const ERBLWeapon Kind = Item->WeaponType;
            // Kind and bolt state are copied before TakeIntoHand, so the lines below do not depend
            // on the item after it has been handed over.
            const FRBLBoltState Bolt = Item->BoltState;
            Item->TakeIntoHand();
            SetHandWeapon(Hand, Kind);
            // Written after SetHandWeapon so the item's own bolt state is what remains on the
            // hand. DropHeld copies the same three values back.
            H.bBoltDue = Bolt.bBoltDue;
            H.bBoltBack = Bolt.bBoltBack;
            H.BoltPull = Bolt.BoltPull;
            Rumble(0.8f, 0.12f, false, Hand);
            if (GameMode)
            {
                GameMode->AnnounceWeaponTaken(Kind);
            }
        }
        return;
    }

    const bool bFree = bLive && GameMode && H.WeaponKind == ERBLWeapon::None;
    const bool bHoldsBody = H.HeldBody.IsValid();

    // The item in the grab cone.
    ARBLWeaponPickup* Candidate = nullptr;
    if (bFree && !bHoldsBody)
    {
        const FRBLHandRig& Other = Hands[1 - Hand];
        // Leaves out the item the other hand is pulling or, failing that, targeting, so both hands
        // do not pick the same one.
        ARBLWeaponPickup* Exclude = Other.Pulling.Get() ? Other.Pulling.Get() : Other.GrabTarget.Get();
        Candidate = GameMode->FindPickupForHand(O, D, P, GrabConeDegrees, GrabRange, Exclude);
    }
    // Acts only on a change, so the rumble comes once per new target. A null candidate clears the
    // old highlight, which also happens when the hand fills or live play ends.
    if (Candidate != H.GrabTarget.Get())
    {
        if (ARBLWeaponPickup* Old = H.GrabTarget.Get())
        {
            Old->SetHighlighted(false);
        }
        H.GrabTarget = Candidate;
        if (Candidate)
        {
            Candidate->SetHighlighted(true);
            Rumble(0.2f, 0.03f, false, Hand);
        }
    }

    // A grip press tries bodies and grab moves before the highlighted item. A trigger press skips
    // this and goes straight to the item or the enemy's gun.
    if (!bHoldsBody && bFree && Buttons.bGripPressed && TryGrabBody(Hand, P, O, D))
    {
        return;
    }

    if (!bHoldsBody)
    {
        if (ARBLWeaponPickup* Target = H.GrabTarget.Get())
        {
            H.TargetEnemy = nullptr;
            DrawBeam(H.GrabBeam, P, Target->GetItemLocation(), AimBeamWidth);
            bBeamDrawn = true;
            if (bPress)
            {
                // The target moves from GrabTarget to Pulling, and the flight begins on the next
                // call. PullStart is fixed here because the item's own position changes along the
                // way.
                H.Pulling = Target;
                H.GrabTarget = nullptr;
                H.PullTime = 0.f;
                H.PullStart = Target->GetRootComponent() ? Target->GetActorLocation() : FVector::ZeroVector;
                Target->SetHighlighted(false);
                Target->StopTumble();
                // The trigger may be what started the pull, so it must be let go before the
                // arriving gun can fire.
                bTriggerLatch = true;
                if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
                {
                    Time->PulseMotion(0.15f, 0.6f);
                }
            }
            return;
        }

        // An enemy's gun to snatch.
        ARBLEnemy* Enemy = bFree ? GameMode->FindEnemyToGrab(O, D, P, 60.f) : nullptr;
        if (Enemy != H.TargetEnemy.Get())
        {
            H.TargetEnemy = Enemy;
            if (Enemy)
            {
                Rumble(0.3f, 0.04f, false, Hand);
            }
        }
        if (!Enemy)
        {
            return;
        }
        DrawBeam(H.GrabBeam, P, Enemy->GetWeaponLocation(), AimBeamWidth);
        bBeamDrawn = true;
        if (bPress)
        {
            // If no pickup comes back, the hand stays empty and the enemy stays targeted, so
            // another press can try again.
            if (ARBLWeaponPickup* Taken = GameMode->TakeEnemyWeapon(Enemy))
            {
                H.TargetEnemy = nullptr;
                Taken->TakeIntoHand();
                SetHandWeapon(Hand, Taken->WeaponType);
                GameMode->AnnounceWeaponTaken(Taken->WeaponType);
                H.FlashTimer = 0.5f;
                bTriggerLatch = true;
                Rumble(1.f, 0.14f, false, Hand);
            }
        }
        return;
    }

    // A body in the hand stays while live and held: a carried body without the grip, a living
    // enemy only while the grip is held.
    ARBLEnemy* Body = H.HeldBody.Get();
    if (bLive && Body->IsHeldByHand() && (Body->bCarried || Buttons.bGrip))
    {
        return;
    }
    // This release passes the camera's flat direction, while DropHeld passes a zero vector.
    Body->ReleaseFromGrip(FlatForward(Camera));
    H.HeldBody = nullptr;
    H.FlashTimer = 0.3f;
    H.bPrevGripValid = false;
}

// Tries a downed body first and then a grab move on a standing enemy. True means the press was
// used up, and UpdateGrab then stops; false lets it go on to items and guns.
bool ARBLPlayerPawn::TryGrabBody(int32_t Hand, const FVector& P, const FVector& O, const FVector& D)
{
    FRBLHandRig& H = Hands[Hand];
    UWorld* World = GetWorld();
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!World || !GameMode)
    {
        return false;
    }

    // A body along the ray, or one within reach of the hand, which wins.
    ARBLEnemy* Candidate = nullptr;
    FHitResult Hit;
    FCollisionQueryParams Params(FName("RBLBodyGrab"), false, this);
    if (World->LineTraceSingleByChannel(Hit, O, O + D * BodyReach, ECC_Visibility, Params))
    {
        ARBLEnemy* Along = Cast<ARBLEnemy>(Hit.GetActor());
        if (Along && Along->IsGrabbableBody())
        {
            Candidate = Along;
        }
    }
    // 2304 is 48 squared. Any body bone nearer than that replaces the ray's candidate, and the
    // nearest wins: bones at 30 and 40 cm compare as 900 against 1600.
    double Nearest = NearBodySquared;
    for (ARBLEnemy* Enemy : GetAllActorsOfClass<ARBLEnemy>(World))
    {
        if (!Enemy->IsGrabbableBody())
        {
            continue;
        }
        for (const char* Bone : BodyBones)
        {
            const double Squared = FVector::DistSquared(P, Enemy->GetBodyBoneLocation(FName(Bone)));
            if (Squared < Nearest)
            {
                Nearest = Squared;
                Candidate = Enemy;
            }
        }
    }
    const double Now = World->GetRealTimeSeconds();
    // GrabBody can refuse, in which case the press is still offered to the grab moves below.
    if (Candidate && Candidate->GrabBody(H.Grip))
    {
        H.HeldBody = Candidate;
        // Clears the double-press state so the press that picked the body up does not count as the
        // first of the two that drop it.
        H.FirstGripPressTime = -1.0;
        H.bGripReleased = false;
        H.NextDropTime = Now + 0.25;
        H.FlashTimer = 0.6f;
        Rumble(0.7f, 0.12f, false, Hand);
        return true;
    }

    // Otherwise a grab move on a standing enemy.
    const FVector F = FlatForward(Camera);
    ARBLEnemy* Enemy = nullptr;
    const ERBLGrabMove Move = GameMode->TryGrabMove(P, F, Enemy);
    if (Move == ERBLGrabMove::None || !Enemy)
    {
        return false;
    }
    H.FlashTimer = 0.6f;
    if (Move == ERBLGrabMove::HeadLock)
    {
        H.HeldBody = Enemy;
        Enemy->GrabBy(H.Grip);
    }
    else if (Move == ERBLGrabMove::WristThrow)
    {
        const FVector A = Enemy->GetGrabMoveBoneLocation(Move, true);
        const FVector B = Enemy->GetGrabMoveBoneLocation(Move, false);
        // The second argument tells whether the hand is nearer to the first of the two bone
        // positions than to the second.
        Enemy->TakeAsShield(H.Grip, FVector::DistSquared(P, A) < FVector::DistSquared(P, B), Hand);
        // The body is recorded only if the enemy reports being held, but the press counts as used
        // either way.
        if (Enemy->IsHeldByHand())
        {
            H.HeldBody = Enemy;
        }
    }
    else
    {
        if (Move == ERBLGrabMove::Tackle)
        {
            const FVector C = Camera->GetComponentLocation();
            const FVector R = GetRootComponent() ? GetActorLocation() : FVector::ZeroVector;
            const FVector E = Enemy->GetRootComponent() ? Enemy->GetActorLocation() : FVector::ZeroVector;
            GlideFrom = R;
            // Shifts the pawn so that the camera, not the pawn's origin, ends 45 cm short of the
            // enemy. With the pawn at X 0, camera at 10, enemy at 200 and F along X, the goal is 0
            // + 200 - 45 - 10 = 145, which puts the camera at 155. Z is kept.
            GlideTo = FVector(R.X + E.X - 45.0 * F.X - C.X, R.Y + E.Y - 45.0 * F.Y - C.Y, R.Z);
            // Zero starts the glide; UpdateTackleGlide treats a negative value as idle.
            GlideTime = 0.f;
        }
        HoldBody(Hand, Enemy);
    }
    if (ARBLWeaponPickup* Target = H.GrabTarget.Get())
    {
        Target->SetHighlighted(false);
    }
    // The grab move took this press, so the item target goes too, after its highlight has been
    // switched off.
    H.GrabTarget = nullptr;
    return true;
}

// Ties the hand to a bone of the enemy, and the other hand to a second bone if it is empty and
// unoccupied. HeldBody is not set here, so the hand is not treated as carrying the enemy.
void ARBLPlayerPawn::HoldBody(int32_t Hand, ARBLEnemy* Enemy)
{
    if (!Enemy || Hand < 0 || Hand > 1)
    {
        return;
    }
    FRBLHandRig& H = Hands[Hand];
    H.GrappleEnemy = Enemy;
    H.GrappleBone = Enemy->GetGrappleBone(false);
    FRBLHandRig& Other = Hands[1 - Hand];
    // In flat-screen mode only hand 1 is in use, so hand 0 is not sent to reach.
    const bool bMayReach = bVRPlay || (1 - Hand) == 1;
    if (bMayReach && Other.WeaponKind == ERBLWeapon::None && !Other.GrappleEnemy.IsValid() &&
        !Other.HeldBody.IsValid() && !Other.Pulling.IsValid())
    {
        Other.GrappleEnemy = Enemy;
        Other.GrappleBone = Enemy->GetGrappleBone(true);
    }
}

// Lets go of a body if there is one, else of the weapon. False means nothing was dropped and the
// hand is unchanged, so UpdateHand carries on with its frame.
bool ARBLPlayerPawn::DropHeld(int32_t Hand)
{
    if (Hand < 0 || Hand > 1)
    {
        return false;
    }
    FRBLHandRig& H = Hands[Hand];
    UWorld* World = GetWorld();
    if (ARBLEnemy* Body = H.HeldBody.Get())
    {
        Body->ReleaseFromGrip(FVector::ZeroVector);
        H.HeldBody = nullptr;
    }
    else
    {
        ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
        if (!GameMode || H.WeaponKind == ERBLWeapon::None)
        {
            return false;
        }
        const USceneComponent* Pivot = RBLIsFirearm(H.WeaponKind) ? H.GunPivot : H.ItemPivot;
        ARBLWeaponPickup* Dropped = GameMode->DropFromHand(H.WeaponKind, Pivot->GetComponentTransform());
        if (!Dropped)
        {
            return false;
        }
        // The bolt state moves to the dropped item before SetHandWeapon empties the hand, so a gun
        // picked up again is in the state it was left in.
        Dropped->BoltState.bBoltDue = H.bBoltDue;
        Dropped->BoltState.bBoltBack = H.bBoltBack;
        Dropped->BoltState.BoltPull = H.BoltPull;
        SetHandWeapon(Hand, ERBLWeapon::None);
    }
    const double Now = World ? World->GetRealTimeSeconds() : 0.0;
    H.FlashTimer = 0.5f;
    // Blocks grabbing for half a second and resets the double-press state, so a new drop needs two
    // new presses.
    H.GrabBlockedUntil = Now + 0.5;
    H.FirstGripPressTime = -1.0;
    H.bGripReleased = false;
    H.NextDropTime = Now + 0.25;
    H.MuzzleFX->Deactivate();
    Rumble(0.35f, 0.06f, false, Hand);
    return true;
}

void ARBLPlayerPawn::UpdateTackleGlide(float DeltaSeconds)
{
    if (GlideTime < 0.f)
    {
        return;
    }
    // The glide lasts 0.2 seconds, because time advances at 5 per second up to 1.
    GlideTime = FMath::Min(GlideTime + 5.f * DeltaSeconds, 1.f);
    // Fast at first and slow at the end: at GlideTime 0.5 the pawn has covered 0.75 of the way.
    // The position is set from fixed end points, so other moves made during the glide are
    // overwritten.
    const double Ease = 1.0 - (1.0 - GlideTime) * (1.0 - GlideTime);
    SetActorLocation(GlideFrom + (GlideTo - GlideFrom) * Ease);
    if (GlideTime >= 1.f)
    {
        GlideTime = -1.f;
    }
}

// Blends each finger bone toward the rotation stored for H.Pose, then writes the whole chain to
// the mesh. bSnap jumps there at once. Tracked hands are left alone.
void ARBLPlayerPawn::ApplyHandPose(int32_t Hand, float DeltaSeconds, bool bSnap)
{
    FRBLHandRig& H = Hands[Hand];
    if (H.bTrackedHand || H.PoseBones.empty() || !H.HandMesh)
    {
        return;
    }
    // The index selects from PoseRotations, so it is kept between 0 and 2.
    const int32_t Pose = FMath::Clamp(H.Pose, 0, 2);
    // At 60 frames per second this covers about 0.37 of the remaining turn, and a frame longer
    // than 1/22 second completes it.
    const float Blend = bSnap ? 1.f : FMath::Clamp(22.f * DeltaSeconds, 0.f, 1.f);
    for (FRBLPoseBone& Bone : H.PoseBones)
    {
        const FQuat& Target = Bone.PoseRotations[static_cast<size_t>(Pose)];
        if (!QuatsDiffer(Bone.CurrentRotation, Target))
        {
            continue;
        }
        // Close rotations are set equal, so the bone then passes the QuatsDiffer test and a
        // settled hand costs no mesh update.
        if (Blend >= 1.f || Bone.CurrentRotation.AngularDistance(Target) < 0.01)
        {
            Bone.CurrentRotation = Target;
        }
        else
        {
            Bone.CurrentRotation = FQuat::Slerp(Bone.CurrentRotation, Target, Blend).GetNormalized();
        }
        H.bPoseDirty = true;
    }
    if (!H.bPoseDirty)
    {
        return;
    }
    H.bPoseDirty = false;
    // Holds each bone's component-space rotation for its descendants to use. An ancestor must
    // therefore come earlier in PoseBones, or its child would read the identity placeholder.
    std::vector<FQuat> Component(H.PoseBones.size(), FQuat::Identity);
    for (size_t Index = 0; Index < H.PoseBones.size(); ++Index)
    {
        const FRBLPoseBone& Bone = H.PoseBones[Index];
        // StoredParentRotation covers the fixed part between a bone and its nearest posed
        // ancestor, or the full parent rotation when Ancestor is negative.
        const FQuat Parent = Bone.Ancestor >= 0
                                 ? Component[static_cast<size_t>(Bone.Ancestor)] * Bone.StoredParentRotation
                                 : Bone.StoredParentRotation;
        FQuat Rotation = Parent * Bone.CurrentRotation;
        // A quaternion of almost zero length has no usable direction, so identity replaces it.
        Rotation = Rotation.SizeSquared() < 1e-8 ? FQuat::Identity : Rotation.GetNormalized();
        Component[Index] = Rotation;
        H.HandMesh->SetBoneRotationByName(Bone.BoneName, Rotation.Rotator(), EBoneSpaces::ComponentSpace);
    }
    // Refreshed once after the loop, when the whole chain has been written.
    H.HandMesh->RefreshBoneTransforms();
}

// Reports where the hand is and what it is doing: 1 for a gun, 2 for supporting, 3 for another
// item, 4 for an empty hand with the grip held and 0 for one without. The gun test comes first, so
// it outranks supporting.
uint8_t ARBLPlayerPawn::GetHandSnapshot(int32_t Hand, FVector& OutLocation, FQuat& OutRotation) const
{
    const FRBLHandRig& H = Hands[Hand];
    const double Side = Hand == 0 ? -1.0 : 1.0;
    if (RBLIsFirearm(H.WeaponKind))
    {
        const FTransform Pivot = H.GunPivot->GetComponentTransform();
        // Places the hand relative to the gun rather than the controller, so recoil carries over.
        // Side mirrors the sideways offset, and a pistol's grip point sits 1 cm lower.
        OutLocation =
            Pivot.TransformPosition(FVector(-10.0, 2.4 * Side, H.WeaponKind == ERBLWeapon::Pistol ? -8.0 : -7.0));
        OutRotation = Pivot.GetRotation();
        return 1;
    }
    if (H.bSupporting)
    {
        GetHandPose(Hand, OutLocation, OutRotation);
        OutLocation += OutRotation.RotateVector(FVector(0.0, 8.0 * Side, -5.0));
        return 2;
    }
    if (H.WeaponKind != ERBLWeapon::None)
    {
        const FTransform Pivot = H.ItemPivot->GetComponentTransform();
        OutLocation = Pivot.TransformPosition(FVector(0.0, 0.0, -7.0));
        OutRotation = Pivot.GetRotation();
        return 3;
    }
    if (H.bTrackedHand)
    {
        GetHandPose(Hand, OutLocation, OutRotation);
    }
    else
    {
        // Takes GripOffset out of the mesh transform to get back the frame the mesh was placed
        // from.
        FTransform Frame = H.GripOffset.Inverse() * H.HandMesh->GetComponentTransform();
        Frame.SetScale3D(FVector(1.0, Hand == 0 ? -1.0 : 1.0, 1.0));
        OutLocation = Frame.GetLocation();
        OutRotation = Frame.GetRotation() * RBLHandSnapshotRotation;
    }
    return Input.Hand[Hand].bGrip ? 4 : 0;
}
