#pragma once

#include "World/AnimInstance.h"

#include "Core/Transform.h"

#include <cstdint>
#include <vector>

class UAnimSequence;
class URBLBlendAnimInstance;
struct FReferenceSkeleton;

// What the pose is evaluated from: copies of the instance's play state, taken before each
// evaluation, so the evaluation reads nothing the game thread writes meanwhile.
struct FRBLBlendAnimInstanceProxy
{
    const UAnimSequence* Current = nullptr;
    const UAnimSequence* Previous = nullptr;
    float CurrentTime = 0.f;
    float PreviousTime = 0.f;
    bool bLoop = true;
    bool bPreviousLoop = true;
    float BlendAlpha = 1.f;
    bool bBlendFromPose = false;
    std::vector<FTransform> FromPose; // copied only while blending from a pose

    void PreUpdate(const URBLBlendAnimInstance& Instance);
    // The pose in parent-bone space (OutPose arrives as the reference pose); the reference pose
    // without a sequence.
    void Evaluate(const FReferenceSkeleton& Skeleton, std::vector<FTransform>& OutPose);

private:
    std::vector<FTransform> Source; // scratch: the pose faded out
};

// The animation of a cast member's body: one sequence at a time, cross-faded from the one before
// or from a captured pose (a body getting up from the floor) with an eased blend. Times are the
// owner's dilated seconds, so slow motion slows the clips too.
class URBLBlendAnimInstance : public UAnimInstance
{
public:
    using Super = UAnimInstance;

    URBLBlendAnimInstance() = default;

    // Plays Sequence from its start, fading from the current one over BlendSeconds. Nothing for
    // null, and nothing when the same sequence already loops and a loop is asked for.
    void PlaySequence(UAnimSequence* Sequence, bool bLoopIt, float BlendSeconds);
    // Plays Sequence once from StartTime (clamped to its length), fading in from a bone-local pose
    // over BlendSeconds (no fade with an empty pose or no blend time). Nothing for null.
    void PlayFromPose(const std::vector<FTransform>& Pose, UAnimSequence* Sequence, float BlendSeconds,
                      float StartTime);
    // Holds Current still for Seconds; true when this frame's advance of a clip that plays once was
    // also taken back (called in the frame of the last update).
    bool ConsumeTime(float Seconds);

    void NativeUpdateAnimation(float DeltaSeconds) override;
    bool EvaluatePose(std::vector<FTransform>& InOutBoneSpaceTransforms) override;

    // The eased weight of the new sequence at fade progress Alpha: 2a^2 below one half, else
    // 1 - 2(1 - a)^2.
    static float EaseBlend(float Alpha);

    UAnimSequence* Current = nullptr;
    UAnimSequence* Previous = nullptr;
    float CurrentTime = 0.f;  // s
    float PreviousTime = 0.f; // s, frozen
    bool bLoop = true;
    bool bPreviousLoop = true;
    float BlendAlpha = 1.f;        // 1: Current alone
    float BlendRate = 0.f;         // 1 / blend seconds
    float HoldTime = 0.f;          // s during which Current does not advance
    float AdvancedThisFrame = 0.f; // s
    uint64_t UpdateFrame = 0;
    std::vector<FTransform> FromPose;
    bool bBlendFromPose = false;

private:
    FRBLBlendAnimInstanceProxy Proxy;
};
