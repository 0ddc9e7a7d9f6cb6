#pragma once

#include "World/MaterialParameterValue.h"

#include "Core/Transform3f.h"

#include <cstdint>
#include <vector>

class UMaterialInterface;

// One material slot of a recorded component at one key.
struct FRBLMaterialSnapshot
{
    UMaterialInterface* Material = nullptr;     // as recorded: a dynamic instance stays one
    std::vector<FScalarParameterValue> Scalars; // a dynamic instance's parameters; empty otherwise
    std::vector<FVectorParameterValue> Vectors;
};

// The state of one recorded component at one frame. A default key (the hidden key that ends a
// track) has time 0, the identity transform, not visible, empty arrays and no particle state.
struct FRBLTakeKey
{
    float Time = 0.f;       // film seconds
    FTransform3f Transform; // the component's world transform
    bool bVisible = false;
    std::vector<FTransform3f> Bones;             // skinned: component-space bone transforms
    std::vector<FTransform3f> Instances;         // instanced: every instance in component space
    std::vector<std::uint8_t> BoneVisibility;    // skinned: per-bone visibility states
    std::vector<FRBLMaterialSnapshot> Materials; // one per material slot
    std::int32_t ParticleState = -1;             // index into the track's ParticleSnapshots, -1 none
};

// Whether a new key adds nothing to the last key of its track: same visibility, translation and
// scale (every float), the same rotation or its exact negation (q and -q are one rotation), and
// the same materials slot by slot without live parameters. Keys with bones or instances always add.
bool RBLIsTakeKeyUnchanged(const FRBLTakeKey& Key, const FRBLTakeKey& Last);
