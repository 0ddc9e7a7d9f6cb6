/*
 * Keeps GPU copies of static meshes and per-component data between frames. Lookups create a copy
 * on first use and stamp it with the current frame number; BeginFrame advances that number and
 * uses the stamps to drop what has died or gone unused. BeginFrame should therefore run before a
 * frame's draws are collected, as those hold plain pointers to cached meshes.
 */
#include "Scene/RenderCaches.h"
#include "World/PrimitiveComponent.h"

#include "World/StaticMesh.h"

#include <algorithm>

// Sweeps on every 30th frame only. A component copy last used in frame 100 goes at frame 150, the
// first sweep past 130; a mesh copy from that frame stays until 720. The limit is added to
// LastUsed, not taken from FrameNumber, which would wrap below zero in the first frames.
void FRenderCaches::BeginFrame()
{
    ++FrameNumber;
    if (FrameNumber % 30 == 0)
    {
        std::erase_if(MeshCaches, [this](const auto& Entry)
                      { return !Entry.first.GetEvenIfPendingKill() || Entry.second->LastUsed + 600 < FrameNumber; });
        std::erase_if(ComponentCaches, [this](const auto& Entry)
                      { return !Entry.first.GetEvenIfPendingKill() || Entry.second->LastUsed + 30 < FrameNumber; });
    }
}

void FRenderCaches::Release()
{
    MeshCaches.clear();
    ComponentCaches.clear();
}

// Uploads again only when the mesh's data serial has changed or the GPU mesh is empty. The
// returned pointer stays good until a sweep or Release drops the copy, because the map owns it
// through a unique_ptr.
FMeshCache* FRenderCaches::GetMeshCache(UStaticMesh* Mesh)
{
    if (!Mesh || Mesh->Positions.empty() || Mesh->Indices.empty())
    {
        return nullptr;
    }
    std::unique_ptr<FMeshCache>& Cache = MeshCaches[FWeakObjectPtr(Mesh)];
    if (!Cache)
    {
        Cache = std::make_unique<FMeshCache>();
    }
    if (Cache->Serial != Mesh->GetDataSerial() || Cache->Mesh.IsEmpty())
    {
        FGpuMeshData Data;
        RBLMeshDataFromStaticMesh(*Mesh, Data);
        Cache->Mesh.Upload(Data);
        Cache->Sections = Mesh->Sections;
        // A mesh without sections gets one that covers it all, so collectors need no special case:
        // 36 indices make 12 triangles.
        if (Cache->Sections.empty())
        {
            FMeshSection All;
            All.NumTriangles = static_cast<uint32_t>(Mesh->Indices.size() / 3);
            Cache->Sections.push_back(All);
        }
        Cache->Serial = Mesh->GetDataSerial();
    }
    Cache->LastUsed = FrameNumber;
    return Cache.get();
}

// Creates an empty copy at first use, so the result is always valid. Filling its members is left
// to the caller.
FComponentCache& FRenderCaches::GetComponentCache(const UPrimitiveComponent* Component)
{
    std::unique_ptr<FComponentCache>& Cache = ComponentCaches[FWeakObjectPtr(Component)];
    if (!Cache)
    {
        Cache = std::make_unique<FComponentCache>();
    }
    Cache->LastUsed = FrameNumber;
    return *Cache;
}

// Flattens the vertices into plain float arrays: vertex 2 has its position at 6 to 8 and its UV at
// 4 and 5.
void RBLMeshDataFromStaticMesh(const UStaticMesh& Mesh, FGpuMeshData& Out)
{
    const size_t Count = Mesh.Positions.size();
    Out.Positions.resize(Count * 3);
    Out.Normals.resize(Count * 3);
    Out.UVs.resize(Count * 2);
    for (size_t I = 0; I < Count; ++I)
    {
        Out.Positions[I * 3 + 0] = Mesh.Positions[I].X;
        Out.Positions[I * 3 + 1] = Mesh.Positions[I].Y;
        Out.Positions[I * 3 + 2] = Mesh.Positions[I].Z;
        const FVector3f N = I < Mesh.Normals.size() ? Mesh.Normals[I] : FVector3f(0.f, 0.f, 1.f);
        Out.Normals[I * 3 + 0] = N.X;
        Out.Normals[I * 3 + 1] = N.Y;
        Out.Normals[I * 3 + 2] = N.Z;
        const FVector2f UV = I < Mesh.UVs.size() ? Mesh.UVs[I] : FVector2f();
        Out.UVs[I * 2 + 0] = UV.X;
        Out.UVs[I * 2 + 1] = UV.Y;
    }
    // Colours are taken only when there is exactly one for each vertex; otherwise Out.Colors is
    // left as it came.
    if (Mesh.Colors.size() == Count)
    {
        Out.Colors.resize(Count * 4);
        for (size_t I = 0; I < Count; ++I)
        {
            const FLinearColor C = Mesh.Colors[I].ReinterpretAsLinear();
            Out.Colors[I * 4 + 0] = C.R;
            Out.Colors[I * 4 + 1] = C.G;
            Out.Colors[I * 4 + 2] = C.B;
            Out.Colors[I * 4 + 3] = C.A;
        }
    }
    Out.Indices.clear();
    Out.Indices.reserve(Mesh.Indices.size());
    for (uint32_t Index : Mesh.Indices)
    {
        // A bad index is replaced and not removed, so the index count and the section ranges built
        // on it still fit. With 4 vertices, index 9 becomes 0.
        Out.Indices.push_back(Index < Count ? Index : 0);
    }
}
