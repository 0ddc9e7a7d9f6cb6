#pragma once

#include "World/Object.h"

#include "Core/Transform.h"

#include <vector>

class AActor;
class USkeletalMeshComponent;

// The animation of one skeletal mesh component: updated each tick of the component, then asked for
// the pose in parent-bone space. The base keeps the pose it is given (the reference pose).
class UAnimInstance : public UObject
{
public:
    using Super = UObject;

    USkeletalMeshComponent* GetSkelMeshComponent() const;

    virtual void NativeInitializeAnimation() {}
    virtual void NativeUpdateAnimation(float DeltaSeconds) { (void)DeltaSeconds; }
    // Writes the pose (one transform per bone, parent-bone space; it arrives as the reference
    // pose). False leaves the component's pose untouched.
    virtual bool EvaluatePose(std::vector<FTransform>& InOutBoneSpaceTransforms)
    {
        (void)InOutBoneSpaceTransforms;
        return false;
    }
};
