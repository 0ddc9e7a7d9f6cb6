/*
 * Draws a static mesh from the mesh cache, one draw per section, with geometry looked up by mesh
 * asset rather than by component. For an instanced component the matrices go into a buffer of its
 * own, and each section's draw repeats over them.
 */
#include "Scene/PrimitiveCollectors.h"

#include "Scene/RenderCaches.h"
#include "Scene/ViewMath.h"

#include "World/InstancedStaticMeshComponent.h"
#include "World/StaticMeshComponent.h"

#include <vector>

void RBLCollectStaticMesh(FDrawCollector& Collector, UStaticMeshComponent& Component, const FDraw& Base)
{
    FMeshCache* Cache = Collector.Caches.GetMeshCache(Component.GetStaticMesh());
    if (!Cache)
    {
        return;
    }
    FDraw Draw = Base;
    Draw.GpuMesh = &Cache->Mesh;
    if (auto* Instanced = dynamic_cast<UInstancedStaticMeshComponent*>(&Component))
    {
        const std::vector<FTransform>& Transforms = Instanced->GetInstanceTransforms();
        // No instances means no draws; carrying on would draw the mesh once, as a plain component.
        if (Transforms.empty())
        {
            return;
        }
        FComponentCache& ComponentCache = Collector.Caches.GetComponentCache(&Component);
        std::vector<float> Matrices(Transforms.size() * 16);
        for (size_t I = 0; I < Transforms.size(); ++I)
        {
            RBLViewMath::ToGL(Transforms[I], &Matrices[I * 16]);
        }
        // The matrices are rebuilt and uploaded on each call, so moved, added or removed instances
        // need no change tracking here.
        ComponentCache.Instances.Upload(Matrices.data(), Matrices.size() * sizeof(float));
        Draw.InstanceBuffer = ComponentCache.Instances.Get();
        Draw.InstanceCount = static_cast<int>(Transforms.size());
    }
    for (const FMeshSection& Section : Cache->Sections)
    {
        FDraw SectionDraw = Draw;
        SectionDraw.FirstIndex = static_cast<int>(Section.FirstIndex);
        SectionDraw.IndexCount = static_cast<int>(Section.NumTriangles * 3);
        Collector.AddMesh(SectionDraw, Component.GetMaterial(Section.MaterialIndex));
        Collector.AddOverlay(SectionDraw, Component.GetOverlayMaterial());
    }
}
