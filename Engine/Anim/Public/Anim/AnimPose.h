#pragma once

#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

struct FReferenceSkeleton;
class USkinnedMeshComponent;

// Operations on whole poses of a skeleton: one transform per bone, either in parent-bone space
// ("local", what clips produce) or in component space (what a skinned mesh shows). Parents always
// come before their children in a skeleton, so one pass in bone order suffices everywhere.
//
// The blend between an animated pose and a simulated ragdoll is not here: the physics scene writes
// each simulated bone back into the mesh's pose by its body's blend weight, on top of whatever the
// animation produced that frame.
struct FAnimPose
{
    // Component space from parent-bone space (OutComponent is resized).
    static void LocalToComponent(const FReferenceSkeleton& Skeleton, const std::vector<FTransform>& Local,
                                 std::vector<FTransform>& OutComponent);
    // Parent-bone space from component space; a root stays in component space.
    static void ComponentToLocal(const FReferenceSkeleton& Skeleton, const std::vector<FTransform>& Component,
                                 std::vector<FTransform>& OutLocal);
    // Per bone, A towards B by WeightOfB (0: A, 1: B): translation and scale linearly, rotation by a
    // normalised linear blend the shorter way round. Out may be A or B. Poses of different sizes
    // leave Out as A.
    static void Blend(const std::vector<FTransform>& A, const std::vector<FTransform>& B, float WeightOfB,
                      std::vector<FTransform>& Out);
    // Marks the bone and every bone below it (OutMask is resized to the skeleton).
    static void MarkBoneTree(const FReferenceSkeleton& Skeleton, int32_t Bone, std::vector<uint8_t>& OutMask);
    // Turns the bone and everything below it rigidly by Rotation about Pivot (component space):
    // rotation' = Rotation x rotation, location' = Rotation (location - Pivot) + Pivot. Nothing for
    // a bad index.
    static void RotateBoneTree(const FReferenceSkeleton& Skeleton, std::vector<FTransform>& Component, int32_t Bone,
                               const FQuat& Rotation, const FVector& Pivot);
    // Gives one bone a new component-space rotation (its translation and scale stay); every bone
    // below it keeps its transform relative to it. Nothing for a bad index.
    static void SetBoneRotationKeepChildren(const FReferenceSkeleton& Skeleton, std::vector<FTransform>& Component,
                                            int32_t Bone, const FQuat& NewRotation);
};
