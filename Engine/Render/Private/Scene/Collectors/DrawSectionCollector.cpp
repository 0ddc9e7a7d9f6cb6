/*
 * Turns the sections a provider supplies into draws, with the uploaded geometry kept in the
 * component's cache. Meshes, material slots and bounds are rebuilt only when the provider's
 * revision changes, while the transforms are fetched on each call, so moving a section costs no
 * upload. Each section is then checked for distance, view and shadow on its own before it goes to
 * the collector with its material and overlay.
 */
#include "Scene/PrimitiveCollectors.h"

#include "Scene/RenderCaches.h"
#include "Scene/ViewFrustum.h"
#include "Scene/ViewMath.h"

#include "World/DrawSectionProvider.h"
#include "World/MeshComponent.h"

#include <algorithm>
#include <cstring>
#include <vector>

void RBLCollectDrawSections(FDrawCollector& Collector, UPrimitiveComponent& Component,
                            const IDrawSectionProvider& Provider, const FDraw& Base)
{
    // Revision 0 means there is nothing to draw, and the cache is left alone.
    const uint64_t Revision = Provider.GetDrawSectionsRevision();
    if (Revision == 0)
    {
        return;
    }
    FComponentCache& Cache = Collector.Caches.GetComponentCache(&Component);
    if (Cache.GeometrySerial != Revision)
    {
        std::vector<FDrawSection> Sections;
        Provider.GetDrawSections(Sections);
        Cache.Sections.clear();
        Cache.Sections.resize(Sections.size());
        Cache.SectionMaterials.assign(Sections.size(), 0);
        Cache.SectionBounds.assign(Sections.size(), FBox());
        for (size_t S = 0; S < Sections.size(); ++S)
        {
            const FDrawSection& Section = Sections[S];
            FGpuMeshData Data;
            const size_t Count = Section.Positions.size();
            Data.Positions.resize(Count * 3);
            Data.Normals.resize(Count * 3);
            Data.UVs.resize(Count * 2);
            for (size_t I = 0; I < Count; ++I)
            {
                std::memcpy(&Data.Positions[I * 3], &Section.Positions[I], sizeof(float) * 3);
                // Normals and UVs may be shorter than the positions; a vertex without a normal
                // gets one along +Z.
                const FVector3f N = I < Section.Normals.size() ? Section.Normals[I] : FVector3f(0.f, 0.f, 1.f);
                std::memcpy(&Data.Normals[I * 3], &N, sizeof(float) * 3);
                const FVector2f UV = I < Section.UVs.size() ? Section.UVs[I] : FVector2f();
                Data.UVs[I * 2] = UV.X;
                Data.UVs[I * 2 + 1] = UV.Y;
            }
            for (uint32_t Index : Section.Indices)
            {
                // An index past the vertices is redirected to the first one: with 4 vertices, 7
                // becomes 0.
                Data.Indices.push_back(Index < Count ? Index : 0);
            }
            Cache.Sections[S].Upload(Data);
            Cache.SectionMaterials[S] = Section.MaterialIndex;
            Cache.SectionBounds[S] = Section.LocalBounds;
        }
        Cache.GeometrySerial = Revision;
    }
    Provider.GetDrawSectionTransforms(Cache.SectionTransforms);
    const auto* MeshComponent = dynamic_cast<const UMeshComponent*>(&Component);
    // Only sections that have both a mesh and a transform are drawn, so 5 sections with 3
    // transforms give at most 3 draws.
    const size_t Count = std::min(Cache.Sections.size(), Cache.SectionTransforms.size());
    for (size_t S = 0; S < Count; ++S)
    {
        if (Cache.Sections[S].IsEmpty())
        {
            continue;
        }
        const FTransform& Transform = Cache.SectionTransforms[S];
        const FBox SectionBounds =
            Cache.SectionBounds[S].IsValid() ? Cache.SectionBounds[S].TransformBy(Transform) : FBox();
        // Without valid bounds the distance is taken to the section's origin, and the frustum test
        // below is skipped.
        const double SectionDistance = FVector::Dist(
            SectionBounds.IsValid() ? SectionBounds.GetCenter() : Transform.GetLocation(), Collector.GetEye());
        // A limit of 0 or less means no limit. With a limit of 5000, a section 5200 away is out of
        // view but may still be kept for its shadow.
        const bool bSectionInView =
            (Component.LDMaxDrawDistance <= 0.f || SectionDistance <= Component.LDMaxDrawDistance) &&
            (!SectionBounds.IsValid() || Collector.Frustum.Intersects(SectionBounds));
        // A section outside the view can still throw a shadow into it, so it is dropped only when
        // both tests fail, and the draw carries both results.
        const bool bKeepForShadow = Base.bCastShadow && Collector.Frustum.KeepsShadowCaster(SectionBounds);
        if (!bSectionInView && !bKeepForShadow)
        {
            continue;
        }
        FDraw Draw = Base;
        Draw.bInView = bSectionInView;
        Draw.bInShadow = bKeepForShadow;
        Draw.Distance = SectionDistance;
        // The section's transform replaces the matrix from Base rather than adding to it, so it
        // must already lead to world space.
        RBLViewMath::ToGL(Transform, Draw.Model);
        RBLViewMath::NormalMatrix(Draw.Model, Draw.Normal);
        Draw.GpuMesh = &Cache.Sections[S];
        Collector.AddMesh(Draw, Component.GetMaterial(Cache.SectionMaterials[S]));
        Collector.AddOverlay(Draw, MeshComponent ? MeshComponent->GetOverlayMaterial() : nullptr);
    }
}
