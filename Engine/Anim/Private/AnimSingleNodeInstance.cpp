/*
 * Drives a single clip on a mesh by keeping a play time. NativeUpdateAnimation moves that time
 * forward, and EvaluatePose samples the clip at it. Stopping halts the time but not the
 * evaluation, which is how the final pose stays visible.
 */
#include "Anim/AnimSingleNodeInstance.h"

#include "Anim/AnimSequence.h"

#include "World/Class.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"

#include "Core/MathUtil.h"

#include <cmath>

void UAnimSingleNodeInstance::PlayAnimation(USkeletalMeshComponent& Mesh, UAnimSequence* Clip, bool bLooping)
{
    UAnimSingleNodeInstance* Single = Get(Mesh);
    // An existing instance is reused and restarted; otherwise setting the class should create one,
    // and the second lookup may still yield null.
    if (!Single)
    {
        Mesh.SetAnimInstanceClass(StaticClass<UAnimSingleNodeInstance>());
        Single = Get(Mesh);
    }
    if (Single)
    {
        Single->SetAnimationAsset(Clip, bLooping);
    }
}

UAnimSingleNodeInstance* UAnimSingleNodeInstance::Get(const USkeletalMeshComponent& Mesh)
{
    return dynamic_cast<UAnimSingleNodeInstance*>(Mesh.GetAnimInstance());
}

void UAnimSingleNodeInstance::SetAnimationAsset(UAnimSequence* NewAsset, bool bInLooping)
{
    Asset = NewAsset;
    bLooping = bInLooping;
    CurrentTime = 0.f;
    bPlaying = Asset != nullptr;
}

void UAnimSingleNodeInstance::NativeUpdateAnimation(float DeltaSeconds)
{
    if (!Asset || !bPlaying)
    {
        return;
    }
    CurrentTime += FMath::Max(DeltaSeconds, 0.f);
    const float Length = Asset->GetPlayLength();
    if (CurrentTime >= Length)
    {
        if (bLooping && Length > 0.f)
        {
            // Keeps the overshoot so the loop doesn't lose time: length 1 and time 1.1 continue at
            // 0.1.
            CurrentTime = std::fmod(CurrentTime, Length);
        }
        else
        {
            // Stops exactly on the length, whatever the size of the last step.
            CurrentTime = Length;
            bPlaying = false;
        }
    }
}

bool UAnimSingleNodeInstance::EvaluatePose(std::vector<FTransform>& InOutBoneSpaceTransforms)
{
    const USkeletalMeshComponent* Component = GetSkelMeshComponent();
    const USkeletalMesh* Mesh = Component ? Component->GetSkeletalMeshAsset() : nullptr;
    // Returning false leaves the passed transforms untouched.
    if (!Asset || !Mesh)
    {
        return false;
    }
    Asset->SamplePose(Mesh->GetRefSkeleton(), CurrentTime, bLooping, InOutBoneSpaceTransforms);
    return true;
}
