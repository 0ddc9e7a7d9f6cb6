#pragma once

#include "Core/Matrix.h"
#include "Core/Vector.h"

#include <vector>

class USkinnedMeshComponent;

// Skinning on the processor: the bind-pose surface of a skinned component's mesh moved into its
// current pose (component space). Used by the renderer and by code that copies a posed body.
struct FCpuSkinning
{
    // One matrix per bone taking a bind-pose (reference) point to the current pose
    // (row vectors: P * M). Empty without a mesh or pose.
    static void CacheRefToLocalMatrices(const USkinnedMeshComponent& Component, std::vector<FMatrix>& OutRefToLocal);
    // Skinned positions (and, when asked, unit normals) of every vertex of the mesh; false when
    // the mesh has no surface or its skin weights do not match its vertices.
    static bool ComputeSkinnedPositions(const USkinnedMeshComponent& Component, std::vector<FVector3f>& OutPositions,
                                        std::vector<FVector3f>* OutNormals = nullptr);
};
