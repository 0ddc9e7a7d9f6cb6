#pragma once

#include "World/AnimInstance.h"

#include <vector>

class UAnimSequence;
class USkeletalMeshComponent;

// Plays one clip on a skeletal mesh, from its start, once or looping; a clip played once holds its
// last pose when it ends. What a gun's fire animation uses (no animation class of its own).
class UAnimSingleNodeInstance : public UAnimInstance
{
public:
    using Super = UAnimInstance;

    // Makes the mesh play Clip through a single-clip instance (replacing its anim instance; a later
    // mesh change leaves the instance without a clip). Nothing without a mesh asset or a registered
    // component; a null clip stops and keeps the pose.
    static void PlayAnimation(USkeletalMeshComponent& Mesh, UAnimSequence* Clip, bool bLooping);
    // The mesh's single-clip instance; null when it has none.
    static UAnimSingleNodeInstance* Get(const USkeletalMeshComponent& Mesh);

    void SetAnimationAsset(UAnimSequence* NewAsset, bool bInLooping);
    UAnimSequence* GetAnimationAsset() const { return Asset; }
    bool IsPlaying() const { return bPlaying; }

    void NativeUpdateAnimation(float DeltaSeconds) override;
    bool EvaluatePose(std::vector<FTransform>& InOutBoneSpaceTransforms) override;

private:
    UAnimSequence* Asset = nullptr;
    float CurrentTime = 0.f; // s
    bool bLooping = false;
    bool bPlaying = false;
};
