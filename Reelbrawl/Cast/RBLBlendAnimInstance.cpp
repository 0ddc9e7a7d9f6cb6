/*
 * Plays one clip at a time on a skeletal mesh and fades it in over an older clip or a captured
 * pose. The play calls set the state, NativeUpdateAnimation moves the clip time and the fade
 * forward, and EvaluatePose copies that state into the proxy, which samples and mixes the bones. A
 * fade has one source: either Previous or FromPose, with bBlendFromPose choosing between them.
 */
#include "Cast/RBLBlendAnimInstance.h"

#include "Anim/AnimPose.h"
#include "Anim/AnimSequence.h"

#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

// Both halves meet at 0.5 with the same slope, so the fade has no jerk in the middle: 0.25 gives
// 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
float URBLBlendAnimInstance::EaseBlend(float Alpha)
{
    return Alpha < 0.5f ? 2.f * Alpha * Alpha : 1.f - 2.f * (1.f - Alpha) * (1.f - Alpha);
}

void URBLBlendAnimInstance::PlaySequence(UAnimSequence* Sequence, bool bLoopIt, float BlendSeconds)
{
    if (!Sequence || (Sequence == Current && bLoop && bLoopIt))
    {
        return;
    }
    HoldTime = 0.f;
    // Evaluate looks at this flag before Previous, so a pose fade still running must be switched
    // off here or it would hide the clip being faded out.
    bBlendFromPose = false;
    if (Current && BlendSeconds > 1e-4f)
    {
        // A change during a running fade drops the older source and fades from Current alone,
        // frozen at the time it had reached.
        Previous = Current;
        PreviousTime = CurrentTime;
        bPreviousLoop = bLoop;
        BlendAlpha = 0.f;
        BlendRate = 1.f / BlendSeconds;
    }
    else
    {
        Previous = nullptr;
        BlendAlpha = 1.f;
        BlendRate = 0.f;
    }
    Current = Sequence;
    CurrentTime = 0.f;
    bLoop = bLoopIt;
}

void URBLBlendAnimInstance::PlayFromPose(const std::vector<FTransform>& Pose, UAnimSequence* Sequence,
                                         float BlendSeconds, float StartTime)
{
    if (!Sequence)
    {
        return;
    }
    HoldTime = 0.f;
    Previous = nullptr;
    FromPose = Pose;
    if (!Pose.empty() && BlendSeconds > 1e-4f)
    {
        bBlendFromPose = true;
        BlendAlpha = 0.f;
        BlendRate = 1.f / BlendSeconds;
    }
    else
    {
        bBlendFromPose = false;
        BlendAlpha = 1.f;
        BlendRate = 0.f;
    }
    Current = Sequence;
    bLoop = false;
    CurrentTime = std::clamp(StartTime, 0.f, Sequence->GetPlayLength());
}

bool URBLBlendAnimInstance::ConsumeTime(float Seconds)
{
    HoldTime = std::max(Seconds, 0.f);
    const UWorld* World = GetWorld();
    const uint64_t Frame = World ? World->GetFrameCounter() : 0;
    // Only the advance made in this same frame can be taken back. An update that moved the clip
    // from 0.484 to 0.5 s is returned to 0.484; clearing AdvancedThisFrame keeps a second call in
    // the frame from subtracting it again.
    if (Frame == UpdateFrame && Current && !bLoop && AdvancedThisFrame > 0.f)
    {
        CurrentTime = std::max(CurrentTime - AdvancedThisFrame, 0.f);
        AdvancedThisFrame = 0.f;
        return true;
    }
    return false;
}

void URBLBlendAnimInstance::NativeUpdateAnimation(float DeltaSeconds)
{
    Super::NativeUpdateAnimation(DeltaSeconds);
    if (!Current)
    {
        return;
    }
    // A hold may end inside a frame: with 0.01 s left and a 0.02 s step, the clip still advances
    // 0.01 s. The fade below uses the whole DeltaSeconds, so it goes on during a hold.
    const float Held = std::min(HoldTime, DeltaSeconds);
    AdvancedThisFrame = DeltaSeconds - Held;
    HoldTime -= Held;
    CurrentTime += AdvancedThisFrame;
    const UWorld* World = GetWorld();
    UpdateFrame = World ? World->GetFrameCounter() : 0;
    const float Length = Current->GetPlayLength();
    if (!bLoop)
    {
        CurrentTime = std::min(CurrentTime, Length);
    }
    else if (Length > 1e-4f)
    {
        CurrentTime = std::fmod(CurrentTime, Length);
    }
    if (BlendAlpha < 1.f)
    {
        // A 0.2 s blend has a rate of 5, so a 0.02 s step adds 0.1.
        BlendAlpha = std::min(BlendAlpha + DeltaSeconds * BlendRate, 1.f);
        if (BlendAlpha >= 1.f)
        {
            Previous = nullptr;
            bBlendFromPose = false;
        }
    }
}

bool URBLBlendAnimInstance::EvaluatePose(std::vector<FTransform>& InOutBoneSpaceTransforms)
{
    const USkeletalMeshComponent* Mesh = GetSkelMeshComponent();
    const USkeletalMesh* Asset = Mesh ? Mesh->GetSkeletalMeshAsset() : nullptr;
    if (!Asset)
    {
        return false;
    }
    Proxy.PreUpdate(*this);
    Proxy.Evaluate(Asset->GetRefSkeleton(), InOutBoneSpaceTransforms);
    return true;
}

void FRBLBlendAnimInstanceProxy::PreUpdate(const URBLBlendAnimInstance& Instance)
{
    Current = Instance.Current;
    Previous = Instance.Previous;
    CurrentTime = Instance.CurrentTime;
    PreviousTime = Instance.PreviousTime;
    bLoop = Instance.bLoop;
    bPreviousLoop = Instance.bPreviousLoop;
    BlendAlpha = Instance.BlendAlpha;
    bBlendFromPose = Instance.bBlendFromPose;
    if (bBlendFromPose)
    {
        FromPose = Instance.FromPose;
    }
}

void FRBLBlendAnimInstanceProxy::Evaluate(const FReferenceSkeleton& Skeleton, std::vector<FTransform>& OutPose)
{
    if (!Current)
    {
        OutPose = Skeleton.GetRefBonePose();
        return;
    }
    Current->SamplePose(Skeleton, CurrentTime, bLoop, OutPose);
    // At 0.999 the eased weight differs from 1 by about 0.000002, so sampling the source would
    // change nothing visible.
    if ((!Previous && !bBlendFromPose) || BlendAlpha >= 0.999f)
    {
        return;
    }
    if (bBlendFromPose)
    {
        // The captured pose may have a different bone count from the skeleton: missing bones keep
        // the reference pose and extra ones are ignored.
        Source = Skeleton.GetRefBonePose();
        const size_t Count = std::min(Source.size(), FromPose.size());
        std::copy(FromPose.begin(), FromPose.begin() + static_cast<std::ptrdiff_t>(Count), Source.begin());
    }
    else
    {
        Previous->SamplePose(Skeleton, PreviousTime, bPreviousLoop, Source);
    }
    // OutPose is both the incoming pose and the result, so the blend works in place.
    FAnimPose::Blend(Source, OutPose, URBLBlendAnimInstance::EaseBlend(BlendAlpha), OutPose);
}
