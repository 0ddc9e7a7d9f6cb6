// What the lead's hands ask of a cast member. The holds themselves (carrying a body, head locks,
// wrist holds, grapple bones and the grip point) are built with the enemy's holds; until then
// they refuse or do nothing.

#include "Cast/RBLEnemy.h"

#include "Cast/RBLReactionMesh.h"

#include "World/SkeletalMeshComponent.h"
#include "World/StaticMeshComponent.h"

bool ARBLEnemy::IsGrabbableBody() const
{
    return !bAlive && !bCut && !IsHidden() && !bCarried && !bSliced;
}

FVector ARBLEnemy::GetBodyBoneLocation(FName Bone) const
{
    if (Body && Body->GetBoneIndex(Bone) >= 0)
    {
        return Body->GetBoneLocation(Bone);
    }
    return GetActorLocation();
}

FVector ARBLEnemy::GetWeaponLocation() const
{
    if (MeleeWeapon && MeleeWeapon->GetStaticMesh())
    {
        return MeleeWeapon->GetComponentLocation();
    }
    return Weapon ? Weapon->GetComponentLocation() : GetActorLocation();
}

bool ARBLEnemy::GrabBody(USceneComponent* Grip)
{
    (void)Grip;
    return false;
}

void ARBLEnemy::GrabBy(USceneComponent* Grip)
{
    (void)Grip;
}

void ARBLEnemy::TakeAsShield(USceneComponent* Grip, bool bSide, int32_t Hand)
{
    (void)Grip;
    (void)bSide;
    (void)Hand;
}

FVector ARBLEnemy::GetGrabMoveBoneLocation(ERBLGrabMove Move, bool bSide) const
{
    (void)Move;
    (void)bSide;
    return GetActorLocation();
}

FName ARBLEnemy::GetGrappleBone(bool bSecond) const
{
    (void)bSecond;
    return NAME_None;
}

FTransform ARBLEnemy::GetGripTransform() const
{
    return FTransform::Identity;
}

void ARBLEnemy::ReleaseFromGrip(const FVector& Velocity)
{
    (void)Velocity;
    HoldingHand = nullptr;
    bCarried = false;
}
