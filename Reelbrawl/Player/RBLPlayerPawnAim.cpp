/*
 * Steers a two-handed gun toward a visible enemy bone and places the other hand where it touches a
 * gun. The aim pass searches a narrow cone from the muzzle, eases a stored direction toward the
 * best bone and turns the gun pivot to match. The locked enemy, locked bone and direction stay in
 * the hand rig between calls and steady the choice. The hand pass reads the pivot's transform, so
 * it has to run after the aim pass to land on the turned gun.
 */
#include "Player/RBLPlayerPawn.h"

#include "Player/RBLWeaponTables.h"

#include "Cast/RBLEnemy.h"

#include "Render/CameraComponent.h"
#include "Render/PoseableMeshComponent.h"

#include "World/ActorIterator.h"
#include "World/PhysicsTypes.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

namespace
{
const FVector SightPoint(-9.5, 0.0, 15.0); // on the gun pivot, cm
constexpr double SightToHeadSq = 2304.0;   // 48 cm
constexpr double RawAimToSight = 0.9;      // cosine
constexpr double RawAimToView = 0.97;      // cosine
constexpr double AssistCone = 0.9986295;   // cosine of 3 degrees
constexpr double BoneReachSq = 1e8;        // 100 m
// Keeps the aim from flickering between bones of similar score. A locked bone 2 degrees off scores
// 0.99939 + 0.0005 = 0.99989 and beats a new one 1 degree off at 0.99985; at 3 degrees off it
// would lose.
constexpr double LockBonus = 0.0005;
constexpr float AssistTurnSpeed = 10.f;
const FName AssistBones[] = {"head", "spine_03", "pelvis", "upperarm_l", "upperarm_r", "thigh_l", "thigh_r"};

const FVector PalmInGrip(12.8, 0.0, 1.8); // where a controller hand's palm sits in its grip frame
constexpr double AssistRollDegrees = 70.0;
} // namespace

// bAssistAimValid ends up true only when a bone was found. On the other paths the lock is dropped
// and AssistAimDir equals the raw aim.
void ARBLPlayerPawn::UpdateSupportedAim(int32_t Hand, float DeltaSeconds)
{
    FRBLHandRig& H = Hands[Hand];
    H.bAssistAimValid = false;
    const FVector Raw = H.Aim->GetForwardVector();
    auto NoAssist = [&]()
    {
        H.LockedEnemy = nullptr;
        H.LockedBone = NAME_None;
        H.AssistAimDir = Raw;
    };

    // Only a two-handed gun held at the fore-grip with its sight up at the eye, pointing where the
    // lead looks.
    if (H.SupportHand < 0 || !RBLIsTwoHandedGun(H.WeaponKind))
    {
        NoAssist();
        return;
    }
    const FVector Sight = H.GunPivot->GetComponentTransform().TransformPosition(SightPoint);
    const FVector Head = GetHeadLocation();
    // The cosines allow about 26 degrees between aim and the head-to-sight line, and 14 between
    // aim and view. A sight exactly at the head gives a zero vector, whose dot product of 0 also
    // ends the assist.
    if (FVector::DistSquared(Sight, Head) > SightToHeadSq ||
        FVector::DotProduct(Raw, (Sight - Head).GetSafeNormal()) < RawAimToSight ||
        FVector::DotProduct(Raw, Camera->GetForwardVector()) < RawAimToView)
    {
        NoAssist();
        return;
    }

    UWorld* World = GetWorld();
    const FVector Muzzle = H.Muzzle->GetComponentLocation();
    const ARBLEnemy* Locked = H.LockedEnemy.Get();
    ARBLEnemy* Best = nullptr;
    FName BestBone;
    FVector BestDir = Raw;
    double BestScore = 0.0;
    FCollisionQueryParams Params(FName("RBLSupportedAim"), false, this);
    for (TActorIterator<ARBLEnemy> It(World); It; ++It)
    {
        ARBLEnemy* Enemy = *It;
        if (!Enemy->IsActiveHostile() || Enemy->IsHidden() || !Enemy->Body)
        {
            continue;
        }
        for (const FName& Bone : AssistBones)
        {
            const FVector BoneAt = Enemy->Body->GetSocketLocation(Bone);
            if (FVector::DistSquared(BoneAt, Muzzle) > BoneReachSq)
            {
                continue;
            }
            const FVector Dir = (BoneAt - Muzzle).GetSafeNormal();
            const double Along = FVector::DotProduct(Dir, Raw);
            // Tested before the trace, so only bones inside the cone cost one.
            if (Along < AssistCone)
            {
                continue;
            }
            FHitResult Hit;
            // A trace that hits nothing, or hits any part of this same enemy first, counts as a
            // clear line.
            if (World->LineTraceSingleByChannel(Hit, Muzzle, BoneAt, ECC_Visibility, Params) && Hit.GetActor() != Enemy)
            {
                continue; // hidden behind something
            }
            const double Score = Along + (Enemy == Locked && Bone == H.LockedBone ? LockBonus : 0.0);
            // The strict comparison leaves a tie with the bone found first, so the order of
            // AssistBones matters.
            if (!Best || Score > BestScore)
            {
                Best = Enemy;
                BestBone = Bone;
                BestDir = Dir;
                BestScore = Score;
            }
        }
    }
    if (!Best)
    {
        NoAssist();
        return;
    }

    // Without a live lock the blend starts at this frame's raw aim, not at a direction left from
    // an earlier target.
    if (!Locked)
    {
        H.AssistAimDir = Raw;
    }
    H.LockedEnemy = Best;
    H.LockedBone = BestBone;
    // Covers about DeltaSeconds * 10 of the remaining gap: 11% at 90 frames a second, all of it
    // from 0.1 s up. The blend shortens the vector, hence the renormalising.
    H.AssistAimDir = FMath::VInterpTo(H.AssistAimDir, BestDir, DeltaSeconds, AssistTurnSpeed).GetSafeNormal();
    // The stored direction can trail behind a fast hand, so it is held to the same 3 degrees as
    // the targets and snaps back to raw beyond that.
    if (FVector::DotProduct(H.AssistAimDir, Raw) < AssistCone)
    {
        H.AssistAimDir = Raw;
    }
    H.bAssistAimValid = true;

    // The gun turns with the assisted aim, so the lead sees where the rounds go.
    H.GunPivot->SetWorldRotation(FQuat::FindBetweenNormals(Raw, H.AssistAimDir) * H.GunPivot->GetComponentQuat());
}

void ARBLPlayerPawn::PlaceAssistingHand()
{
    for (int32_t GunHand = 0; GunHand < 2; ++GunHand)
    {
        const FRBLHandRig& G = Hands[GunHand];
        const bool bSupport = G.SupportHand >= 0;
        // A supporting hand takes precedence over a bolt hand. A negative index means neither is
        // on the gun.
        const int32_t Assist = bSupport ? G.SupportHand : G.BoltHand;
        if (Assist < 0 || Assist > 1)
        {
            continue;
        }
        FRBLHandRig& A = Hands[Assist];
        const FTransform Pivot = G.GunPivot->GetComponentTransform();
        const FVector Target = Pivot.TransformPosition(bSupport ? RBLForeGripPoint(G.WeaponKind)
                                                                : RBLBoltHandlePoint(G.BoltPull, G.BoltSide));
        // The roll is mirrored so that each hand leans to its own side: +70 degrees for hand 1,
        // -70 for hand 0.
        const FQuat Turn =
            Pivot.GetRotation() * FQuat(FRotator(0.0, 0.0, Assist == 1 ? AssistRollDegrees : -AssistRollDegrees));
        SetHandPose(Assist, 2);

        const FTransform GripFrame = A.Grip->GetComponentTransform();
        if (A.bTrackedHand)
        {
            // The bare hand moves rigidly so its grip frame lands on the target.
            const FVector GripScale = GripFrame.GetScale3D();
            // A grip scaled to zero on all axes has no usable inverse, so identity takes its
            // place.
            const bool bFlat =
                FMath::Abs(GripScale.X) < 1e-8 && FMath::Abs(GripScale.Y) < 1e-8 && FMath::Abs(GripScale.Z) < 1e-8;
            const FTransform GripInverse = bFlat ? FTransform::Identity : GripFrame.Inverse();
            A.HandMesh->SetWorldTransform(A.HandMesh->GetComponentTransform() * GripInverse *
                                          FTransform(Turn, Target, FVector::OneVector));
        }
        else
        {
            // The controller hand's palm lands on the target.
            const FTransform Frame(Turn, Target - Turn.RotateVector(PalmInGrip), FVector::OneVector);
            // The frame's origin is set back by the rotated palm offset, so the point (12.8, 0,
            // 1.8) in it maps exactly to the target.
            A.HandMesh->SetWorldTransform(A.GripOffset * Frame);
        }
        A.GrabBeam->SetVisibility(false, true);
    }
}
