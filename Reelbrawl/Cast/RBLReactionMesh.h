#pragma once

#include "World/Name.h"
#include "World/SkeletalMeshComponent.h"

#include "Core/Quat.h"
#include "Core/Vector.h"

#include <vector>

// One bone of a hit reaction: its full turn (component space) at the reaction's peak.
struct FRBLHitBone
{
    FName Bone;
    FQuat Rotation = FQuat::Identity;
};

// The body of a cast member: a skeletal mesh with two procedural layers put on whatever pose the
// animation or the physics wrote, every time the pose is written: a head turn (the owner sets
// the weight and the target rotation each frame; it applies on a ragdoll too) and a short hit
// reaction (chains of bones bent away from a hit: up over 0.06 s, held to 0.16 s, back by 0.5 s;
// not while the body simulates).
class URBLReactionMesh : public USkeletalMeshComponent
{
public:
    using Super = USkeletalMeshComponent;

    URBLReactionMesh() = default;

    // Starts a hit reaction for a hit on Bone along the world direction HitDirection; Strength
    // scales every angle (1 for a bullet, 0.6 on armour). A new hit replaces a running one; a hit
    // without a horizontal part, without a mesh or with no strength starts none.
    void BuildHitReaction(FName Bone, const FVector& HitDirection, float Strength);
    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

    // The hit reaction's weight at T seconds into it.
    static float HitReactionWeight(float T);

    // ---- head turn, written by the owner ----
    float HeadTurnWeight = 0.f;               // 0..1; 0 is off
    FQuat HeadTurnRotation = FQuat::Identity; // world rotation the head turns to

    std::vector<FRBLHitBone> HitBones;
    float HitReactionTime = -1.f; // s since the hit; -1 none

protected:
    void OnPoseChanged() override;

private:
    void AddHitBone(FName Bone, const FVector& Axis, float Degrees);
    void ApplyHeadTurn();
    void ApplyHitReaction();
};
