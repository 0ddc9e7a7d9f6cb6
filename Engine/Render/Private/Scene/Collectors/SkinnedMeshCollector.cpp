/*
 * Skins a mesh on the CPU and draws the result section by section. The pose can differ from call
 * to call, so the vertices are computed and uploaded anew each time into the component's single
 * dynamic mesh, which the section draws share.
 */
#include "Scene/PrimitiveCollectors.h"

#include "Render/CpuSkinning.h"
#include "Scene/RenderCaches.h"

#include "World/SkeletalMesh.h"
#include "World/SkinnedMeshComponent.h"

#include <cstring>
#include <vector>

void RBLCollectSkinnedMesh(FDrawCollector& Collector, USkinnedMeshComponent& Component, const FDraw& Base)
{
    const USkeletalMesh* Mesh = Component.GetSkeletalMeshAsset();
    if (!Mesh || Mesh->Positions.empty() || Mesh->Indices.empty())
    {
        return;
    }
    std::vector<FVector3f> Positions;
    std::vector<FVector3f> Normals;
    // If skinning fails, the mesh is drawn with the asset's own unskinned positions and normals
    // instead of vanishing.
    if (!FCpuSkinning::ComputeSkinnedPositions(Component, Positions, &Normals))
    {
        Positions = Mesh->Positions;
        Normals = Mesh->Normals;
    }
    FGpuMeshData Data;
    const size_t Count = Positions.size();
    Data.Positions.resize(Count * 3);
    Data.Normals.resize(Count * 3);
    Data.UVs.resize(Count * 2);
    for (size_t I = 0; I < Count; ++I)
    {
        std::memcpy(&Data.Positions[I * 3], &Positions[I], sizeof(float) * 3);
        // Normals may run short of the positions, and +Z fills in; UVs, which skinning doesn't
        // touch, come from the asset.
        const FVector3f N = I < Normals.size() ? Normals[I] : FVector3f(0.f, 0.f, 1.f);
        std::memcpy(&Data.Normals[I * 3], &N, sizeof(float) * 3);
        const FVector2f UV = I < Mesh->UVs.size() ? Mesh->UVs[I] : FVector2f();
        Data.UVs[I * 2] = UV.X;
        Data.UVs[I * 2 + 1] = UV.Y;
    }
    for (uint32_t Index : Mesh->Indices)
    {
        Data.Indices.push_back(Index < Count ? Index : 0);
    }
    FComponentCache& Cache = Collector.Caches.GetComponentCache(&Component);
    Cache.Dynamic.Upload(Data);
    FDraw Draw = Base;
    Draw.GpuMesh = &Cache.Dynamic;
    // Copied so that a section can be added without changing the asset. A mesh without sections
    // gets one for all its triangles: 36 indices make 12 triangles, which become an index count of
    // 36 below.
    std::vector<FMeshSection> Sections = Mesh->Sections;
    if (Sections.empty())
    {
        FMeshSection All;
        All.NumTriangles = static_cast<uint32_t>(Mesh->Indices.size() / 3);
        Sections.push_back(All);
    }
    for (const FMeshSection& Section : Sections)
    {
        FDraw SectionDraw = Draw;
        SectionDraw.FirstIndex = static_cast<int>(Section.FirstIndex);
        SectionDraw.IndexCount = static_cast<int>(Section.NumTriangles * 3);
        Collector.AddMesh(SectionDraw, Component.GetMaterial(Section.MaterialIndex));
        Collector.AddOverlay(SectionDraw, Component.GetOverlayMaterial());
    }
}
