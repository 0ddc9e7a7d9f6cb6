#pragma once

#include "World/MeshTypes.h"

#include "Core/Box.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

// One run of triangles a primitive hands the renderer itself, in the section's own space (cm).
struct FDrawSection
{
    std::vector<FVector3f> Positions;
    std::vector<FVector3f> Normals; // one per position
    std::vector<FVector2f> UVs;     // one per position, or empty
    std::vector<uint32_t> Indices;  // three per triangle
    int32_t MaterialIndex = 0;      // the primitive's material slot
    FBox LocalBounds;               // of the positions
};

// A primitive component whose shape is no mesh asset (the pieces of a broken mesh) implements this
// beside UPrimitiveComponent. The renderer copies the sections' geometry to the GPU only when the
// revision changes, and asks every frame where each section is.
class IDrawSectionProvider
{
public:
    virtual ~IDrawSectionProvider() = default;

    // Changes whenever the sections' geometry or count changes; 0: nothing to draw.
    virtual uint64_t GetDrawSectionsRevision() const = 0;
    virtual void GetDrawSections(std::vector<FDrawSection>& OutSections) const = 0;
    // The world transform (scale included) of each section now, one per section.
    virtual void GetDrawSectionTransforms(std::vector<FTransform>& OutTransforms) const = 0;
};
