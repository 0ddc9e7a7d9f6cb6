#pragma once

#include "World/Class.h"
#include "World/SkinnedMeshComponent.h"

#include <vector>

class UAnimInstance;
class UPhysicsAsset;

// A skinned mesh with animation and ragdoll physics. Each tick the anim instance (when set)
// updates and writes the pose. Ragdoll calls forward to the physics scene, which builds a body per
// bone from the physics asset and writes simulated bones back into the pose by their blend weight.
class USkeletalMeshComponent : public USkinnedMeshComponent
{
public:
    using Super = USkinnedMeshComponent;

    USkeletalMeshComponent();

    static void DeclareProperties(UClass& Class);

    // ---- animation ----
    void SetAnimInstanceClass(UClass* NewClass);
    UAnimInstance* GetAnimInstance() const { return AnimScriptInstance; }
    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
    void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true) override;

    // ---- physics asset and ragdoll ----
    // The override or the mesh's physics asset.
    UPhysicsAsset* GetPhysicsAsset() const;
    void SetAllBodiesSimulatePhysics(bool bNewSimulate);
    void SetAllBodiesBelowSimulatePhysics(FName InBoneName, bool bNewSimulate, bool bIncludeSelf = true);
    void SetAllBodiesBelowPhysicsBlendWeight(FName InBoneName, float PhysicsBlendWeight,
                                             bool bSkipCustomPhysicsType = false, bool bIncludeSelf = true);
    // Moves the whole ragdoll with the component (velocities kept).
    void TeleportAllBodies(const FTransform& NewComponentTransform);

    TSubclassOf<UAnimInstance> AnimClass;
    bool bBlendPhysics = false;
    UPhysicsAsset* PhysicsAssetOverride = nullptr;

protected:
    void OnRegister() override;
    void InitAnim();

    UAnimInstance* AnimScriptInstance = nullptr;
    std::vector<FTransform> BoneSpaceTransforms;
};
