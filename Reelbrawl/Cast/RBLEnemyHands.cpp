// What the lead's hands ask of a cast member. The holds themselves (carrying a body, head locks,
// wrist holds, grapple bones and the grip point) are in RBLEnemyHolds.cpp.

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
