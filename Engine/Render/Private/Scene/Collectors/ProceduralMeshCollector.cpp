/*
 * Draws a procedural mesh section by section from GPU copies held in the component's cache. The
 * copies are remade together when the component's geometry serial or section count no longer
 * matches; otherwise a call only reads visibility and materials and emits the draws.
 */
#include "Scene/PrimitiveCollectors.h"

#include "Render/ProceduralMeshComponent.h"
#include "Scene/RenderCaches.h"

void RBLCollectProceduralMesh(FDrawCollector& Collector, UProceduralMeshComponent& Component, const FDraw& Base)
{
    FComponentCache& Cache = Collector.Caches.GetComponentCache(&Component);
    const int32_t Count = Component.GetNumSections();
    // The count is compared as well as the serial because the loops below index the cached
    // sections by the component's count, and a new cache entry has none yet.
    if (Cache.GeometrySerial != Component.GetGeometrySerial() || static_cast<int32_t>(Cache.Sections.size()) != Count)
    {
        Cache.Sections.clear();
        Cache.Sections.resize(static_cast<size_t>(Count));
        for (int32_t S = 0; S < Count; ++S)
        {
            const FProcMeshSection* Section = Component.GetProcMeshSection(S);
            FGpuMeshData Data;
            const size_t Vertices = Section->ProcVertexBuffer.size();
            Data.Positions.reserve(Vertices * 3);
            Data.Normals.reserve(Vertices * 3);
            Data.UVs.reserve(Vertices * 2);
            Data.Colors.reserve(Vertices * 4);
            for (const FProcMeshVertex& V : Section->ProcVertexBuffer)
            {
                Data.Positions.insert(Data.Positions.end(),
                                      {static_cast<float>(V.Position.X), static_cast<float>(V.Position.Y),
                                       static_cast<float>(V.Position.Z)});
                Data.Normals.insert(Data.Normals.end(), {static_cast<float>(V.Normal.X), static_cast<float>(V.Normal.Y),
                                                         static_cast<float>(V.Normal.Z)});
                Data.UVs.insert(Data.UVs.end(), {static_cast<float>(V.UV0.X), static_cast<float>(V.UV0.Y)});
                const FLinearColor C = V.Color.ReinterpretAsLinear();
                Data.Colors.insert(Data.Colors.end(), {C.R, C.G, C.B, C.A});
            }
            for (uint32_t Index : Section->ProcIndexBuffer)
            {
                // An index beyond the section's vertices falls back to vertex 0, so 9 in a section
                // of 8 vertices becomes 0.
                Data.Indices.push_back(Index < Vertices ? Index : 0);
            }
            // Hidden sections are uploaded too, since visibility is tested at draw time; showing
            // one later needs no geometry in the cache to be rebuilt for it.
            Cache.Sections[static_cast<size_t>(S)].Upload(Data);
        }
        Cache.GeometrySerial = Component.GetGeometrySerial();
    }
    for (int32_t S = 0; S < Count; ++S)
    {
        const FProcMeshSection* Section = Component.GetProcMeshSection(S);
        if (!Section || !Section->bSectionVisible || Cache.Sections[static_cast<size_t>(S)].IsEmpty())
        {
            continue;
        }
        FDraw Draw = Base;
        Draw.GpuMesh = &Cache.Sections[static_cast<size_t>(S)];
        // The section's number is also its material slot: section 2 uses material 2, even when
        // section 1 is hidden.
        Collector.AddMesh(Draw, Component.GetMaterial(S));
        Collector.AddOverlay(Draw, Component.GetOverlayMaterial());
    }
}
