#include "Player/RBLPlayerPawn.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"

#include "Render/PoseableMeshComponent.h"

#include "World/SceneComponent.h"

#include "Core/MathUtil.h"

// The drawn hands on bodies: a hand that carries a body shows its mesh on the body's grip point, and
// while an enemy's grab move runs the hands that took hold of him ease onto his grab bones. Both only
// move the hand meshes; the tracked frames stay where the player's hands are.

namespace
{
constexpr float ReachRate = 14.f;      // blend per second toward a grab bone
constexpr float ReleaseRate = 5.f;     // ... and back
constexpr double MaxReachSq = 44100.0; // 210 cm

// The inverse of a frame, or the identity for a frame squashed to nothing.
FTransform SafeInverse(const FTransform& Frame)
{
    const FVector Scale = Frame.GetScale3D();
    const bool bFlat = FMath::Abs(Scale.X) < 1e-8 && FMath::Abs(Scale.Y) < 1e-8 && FMath::Abs(Scale.Z) < 1e-8;
    return bFlat ? FTransform::Identity : Frame.Inverse();
}

float Ease(float B)
{
    return B < 0.5f ? 2.f * B * B : 1.f - (2.f - 2.f * B) * (2.f - 2.f * B) / 2.f;
}

void ToRest(FRBLHandRig& H)
{
    H.HandMesh->SetRelativeLocationAndRotation(H.RestTransform.GetLocation(), H.RestTransform.GetRotation());
}
} // namespace

void ARBLPlayerPawn::PoseHandsOnHeldBodies()
{
    for (FRBLHandRig& H : Hands)
    {
        ARBLEnemy* Body = H.HeldBody.Get();
        if (!Body || !Body->IsHeldByHand() || !H.HandMesh || !H.Grip)
        {
            continue;
        }
        const FTransform G = Body->GetGripTransform();
        if (H.bTrackedHand)
        {
            // The bare hand keeps its fingers and its offset from the grip frame, moved onto the body.
            H.HandMesh->SetWorldTransform(H.PrePoseMeshTransform * SafeInverse(H.Grip->GetComponentTransform()) * G);
        }
        else
        {
            H.HandMesh->SetWorldTransform(H.RestTransform * G);
            if (!H.GripBones[2].IsNone() && H.HandMesh->GetBoneIndex(H.GripBones[2]) >= 0)
            {
                const FVector Knuckle = H.HandMesh->GetBoneLocation(H.GripBones[2]);
                H.HandMesh->SetWorldLocation(H.HandMesh->GetComponentLocation() + (G.GetLocation() - Knuckle));
            }
        }
        H.bPosedOnBody = true;
    }
}

void ARBLPlayerPawn::UpdateGrappleReach(float DeltaSeconds)
{
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        FRBLHandRig& H = Hands[Hand];
        const ARBLEnemy* Held = H.HeldBody.Get();
        if (Held && Held->IsHeldByHand())
        {
            H.GrappleBlend = 0.f;
            H.GrappleEnemy = nullptr;
            continue;
        }
        ARBLEnemy* Enemy = H.GrappleEnemy.Get();
        const bool bReaching = Enemy && Enemy->CurrentGrabMove != ERBLGrabMove::None && !H.GrappleBone.IsNone() &&
                               H.WeaponKind == ERBLWeapon::None;
        const float Target = bReaching ? 1.f : 0.f;
        if (FMath::Square(Target - H.GrappleBlend) >= 1e-8f)
        {
            const float Step = (bReaching ? ReachRate : ReleaseRate) * DeltaSeconds;
            H.GrappleBlend =
                bReaching ? FMath::Min(H.GrappleBlend + Step, 1.f) : FMath::Max(H.GrappleBlend - Step, 0.f);
        }
        else
        {
            H.GrappleBlend = Target; // a rounding crumb would keep the hand on the body for good
        }
        if (bReaching)
        {
            H.GrapplePoint = Enemy->Body ? Enemy->Body->GetBoneLocation(H.GrappleBone) : Enemy->GetActorLocation();
            H.FlashTimer = FMath::Max(H.FlashTimer, 0.25f);
        }
        if (!H.HandMesh)
        {
            continue;
        }
        if (!bReaching && H.GrappleBlend <= 0.f)
        {
            H.GrappleEnemy = nullptr;
            if (!H.bTrackedHand)
            {
                ToRest(H);
            }
            continue;
        }
        const FVector Offset = (H.GrapplePoint - GetHandGripPoint(Hand)) * Ease(H.GrappleBlend);
        if (Offset.SizeSquared() > MaxReachSq)
        {
            H.GrappleBlend = 0.f;
            H.GrappleEnemy = nullptr;
            if (!H.bTrackedHand)
            {
                H.HandMesh->SetRelativeTransform(H.RestTransform);
            }
            continue;
        }
        if (!H.bTrackedHand)
        {
            ToRest(H);
        }
        H.HandMesh->SetWorldLocation(H.HandMesh->GetComponentLocation() + Offset);
    }
}
