#pragma once

#include "Render/PoseableMeshComponent.h"

#include "Core/Transform3f.h"

#include <cstdint>
#include <vector>

// The replay proxy of a skinned track: a poseable mesh whose own bone refresh does nothing, so the
// pose a seek writes stays until the next seek. When the proxy shows a costume mesh instead of the
// recorded one, CostumeBoneMap gives, for each of its bones, the recorded bone of the same name.
class URBLCachedPose : public UPoseableMeshComponent
{
public:
    using Super = UPoseableMeshComponent;

    URBLCachedPose();

    // The pose only ever comes from ApplyKeyPose.
    void RefreshBoneTransforms() override {}

    // Writes a recorded pose (component space) and its bone visibility. Without a bone map the key
    // must have one bone per bone of the mesh; with one, the map must cover every bone and name
    // bones of the key. A key that does not fit leaves the pose as it was.
    void ApplyKeyPose(const std::vector<FTransform3f>& Bones, const std::vector<std::uint8_t>& Visibility);

    // Per-bone visibility states last applied (empty until a key carried some).
    const std::vector<std::uint8_t>& GetBoneVisibilityStates() const { return BoneVisibility; }

    // For each bone of the shown mesh, its index in the recorded mesh; empty for the recorded mesh.
    std::vector<int32_t> CostumeBoneMap;

private:
    std::vector<std::uint8_t> BoneVisibility;
};
