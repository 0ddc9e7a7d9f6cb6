/*
 * Lays a head turn and a short bend away from a hit over a pose already written in component
 * space. BuildHitReaction turns a hit into a list of bone rotations and starts a clock,
 * TickComponent runs the clock, and OnPoseChanged puts both layers into ComponentSpaceTransforms.
 * HitBones keeps the full turns, which HitReactionWeight scales anew for each pose.
 */
#include "Cast/RBLReactionMesh.h"

#include "Anim/AnimPose.h"

#include "World/SkeletalMesh.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
const FVector Up(0.0, 0.0, 1.0);

float SmoothStep(float X)
{
    return X * X * (3.f - 2.f * X);
}

bool NearlyZero(const FVector& V)
{
    return std::fabs(V.X) <= 1e-4 && std::fabs(V.Y) <= 1e-4 && std::fabs(V.Z) <= 1e-4;
}

// A length under 1e-4 gives the zero vector instead of a division by almost nothing;
// BuildHitReaction tests for it with NearlyZero.
FVector HorizontalUnit(const FVector& V)
{
    const FVector Flat(V.X, V.Y, 0.0);
    const double SizeSq = Flat.SizeSquared();
    return SizeSq < 1e-8 ? FVector::ZeroVector : Flat / std::sqrt(SizeSq);
}

bool StartsWithAny(const std::string& Name, std::initializer_list<const char*> Prefixes)
{
    for (const char* Prefix : Prefixes)
    {
        if (FStringUtil::StartsWith(Name, Prefix, true))
        {
            return true;
        }
    }
    return false;
}
} // namespace

float URBLReactionMesh::HitReactionWeight(float T)
{
    // The fall lasts 1 / 2.9411764 = 0.34 s. At T = 0.03 the rise is 0.5 and the fall 0, so the
    // weight is 0.5; at T = 0.33 the rise is 1 and the fall 0.5, so it is 0.5 again.
    const float Fall = SmoothStep(std::clamp((T - 0.16f) * 2.9411764f, 0.f, 1.f));
    const float Rise = SmoothStep(std::clamp(T * 16.666668f, 0.f, 1.f));
    return (1.f - Fall) * Rise;
}

void URBLReactionMesh::AddHitBone(FName Bone, const FVector& Axis, float Degrees)
{
    HitBones.push_back(FRBLHitBone{Bone, FQuat(Axis, Degrees * FMath::PI / 180.0)});
}

void URBLReactionMesh::BuildHitReaction(FName Bone, const FVector& HitDirection, float Strength)
{
    // Cleared before the checks, so a hit that is turned down also ends a running reaction.
    HitBones.clear();
    HitReactionTime = -1.f;
    const FVector D = HorizontalUnit(GetComponentQuat().Inverse().RotateVector(HitDirection));
    if (NearlyZero(D) || !GetSkeletalMeshAsset() || Strength <= 0.f)
    {
        return;
    }
    // A level unit axis at right angles to the hit: D = (1, 0, 0) gives (0, 1, 0). A positive turn
    // about it tips an upright bone along the hit, a negative one against it.
    const FVector Axis = FVector::CrossProduct(Up, D);
    const std::string Name = Bone.ToString();
    // A name without the "_l" ending counts as the right side.
    const bool bLeft = FStringUtil::EndsWith(Name, "_l", true);
    const auto Side = [bLeft](const char* Base) { return FName(std::string(Base) + (bLeft ? "_l" : "_r")); };
    const auto At = [this](FName B) { return GetBoneLocation(B, EBoneSpaces::ComponentSpace); };
    const float S = Strength;
    if (StartsWithAny(Name, {"head", "neck"}))
    {
        AddHitBone("spine_03", Axis, 6.f * S);
        AddHitBone("neck_01", Axis, 14.f * S);
        AddHitBone("head", Axis, 24.f * S);
    }
    else if (StartsWithAny(Name, {"thigh", "calf", "foot", "ball"}))
    {
        // The leg turns follow the pose, not the hit's direction: the trunk leans towards the
        // struck leg, while thigh and calf turn opposite ways about one axis to bend the knee.
        const FVector Hip = HorizontalUnit(At(Side("thigh")) - At("pelvis"));
        if (!NearlyZero(Hip))
        {
            AddHitBone("spine_01", FVector::CrossProduct(Up, Hip), 9.f * S);
        }
        const FVector Foot = HorizontalUnit(At(Side("ball")) - At(Side("foot")));
        if (!NearlyZero(Foot))
        {
            const FVector LegAxis = FVector::CrossProduct(Up, Foot);
            AddHitBone(Side("thigh"), LegAxis, -20.f * S);
            AddHitBone(Side("calf"), LegAxis, 38.f * S);
        }
    }
    else if (StartsWithAny(Name,
                           {"upperarm", "lowerarm", "hand", "clavicle", "index", "middle", "ring", "pinky", "thumb"}))
    {
        const FVector Arm = HorizontalUnit(At(Side("upperarm")) - At("spine_02"));
        // Up x Arm is the way the shoulder moves under a positive yaw. For Arm = (0, 1, 0) it is
        // (-1, 0, 0), so a hit along (1, 0, 0) needs Sign = -1 to carry the shoulder with it.
        const float Sign = FVector::DotProduct(FVector::CrossProduct(Up, Arm), D) >= 0.0 ? 1.f : -1.f;
        AddHitBone("spine_02", Up, Sign * 16.f * S);
        AddHitBone(Side("upperarm"), Up, Sign * 24.f * S);
    }
    else if (!FStringUtil::StartsWith(Name, "pelvis", true) && Bone != FName("spine_01"))
    {
        // Names that match no group land here too. The head's turn is negative, against the
        // spine's.
        AddHitBone("spine_02", Axis, 9.f * S);
        AddHitBone("spine_03", Axis, 11.f * S);
        AddHitBone("head", Axis, -10.f * S);
    }
    else
    {
        AddHitBone("spine_01", Axis, -14.f * S);
        AddHitBone("spine_02", Axis, -12.f * S);
        AddHitBone("head", Axis, -8.f * S);
    }
    HitReactionTime = 0.f;
}

void URBLReactionMesh::TickComponent(float DeltaTime, ELevelTick TickType,
                                     FActorComponentTickFunction* ThisTickFunction)
{
    if (HitReactionTime >= 0.f)
    {
        HitReactionTime += DeltaTime;
        // The weight has come down to 0 by now, so dropping the bones causes no jump in the pose.
        if (HitReactionTime >= 0.5f)
        {
            HitReactionTime = -1.f;
            HitBones.clear();
        }
    }
    Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
}

void URBLReactionMesh::OnPoseChanged()
{
    // The head turn goes first: at full weight it replaces the head's rotation and would wipe out
    // the reaction's share of it.
    ApplyHeadTurn();
    ApplyHitReaction();
    Super::OnPoseChanged();
}

void URBLReactionMesh::ApplyHeadTurn()
{
    const USkeletalMesh* Mesh = GetSkeletalMeshAsset();
    if (HeadTurnWeight <= 0.f || !Mesh)
    {
        return;
    }
    const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    const int32_t Head = Skeleton.FindBoneIndex("head");
    if (Head < 0 || Head >= static_cast<int32_t>(ComponentSpaceTransforms.size()))
    {
        return;
    }
    const FQuat Target = GetComponentQuat().Inverse() * HeadTurnRotation;
    const FQuat Turned =
        FQuat::Slerp(ComponentSpaceTransforms[Head].GetRotation(), Target, std::min(HeadTurnWeight, 1.f));
    FAnimPose::SetBoneRotationKeepChildren(Skeleton, ComponentSpaceTransforms, Head, Turned);
}

void URBLReactionMesh::ApplyHitReaction()
{
    const USkeletalMesh* Mesh = GetSkeletalMeshAsset();
    if (HitReactionTime < 0.f || HitBones.empty() || !Mesh || IsSimulatingPhysics())
    {
        return;
    }
    const float W = HitReactionWeight(HitReactionTime);
    if (W <= 0.001f)
    {
        return;
    }
    const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    for (const FRBLHitBone& Entry : HitBones)
    {
        const int32_t Bone = Skeleton.FindBoneIndex(Entry.Bone);
        if (Bone < 0 || Bone >= static_cast<int32_t>(ComponentSpaceTransforms.size()))
        {
            continue;
        }
        const FQuat Q = FQuat::Slerp(FQuat::Identity, Entry.Rotation, W);
        // The pivot is read inside the loop because an earlier entry, such as spine_03 before
        // neck_01, may have moved this bone.
        FAnimPose::RotateBoneTree(Skeleton, ComponentSpaceTransforms, Bone, Q,
                                  ComponentSpaceTransforms[Bone].GetLocation());
    }
}
