#pragma once

#include "World/DrawSectionProvider.h"
#include "World/MeshComponent.h"
#include "World/PhysicsScene.h"

#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class UBlastMesh;

// A destructible mesh in place of the destruction plug-in. It shows a fractured asset as actors: sets
// of chunks that move as one rigid body. Reset leaves one whole actor (index 0) that stays where the
// component is; radial damage frees the chunks it breaks, each into an actor of its own that
// simulates, and fragments that lose their connection to the rest fly off as actors too. Actor indices
// are never reused until the next reset. Chunk bodies use the component's collision settings.
// Drawing: while whole, the source mesh (its sections and slots) at the whole actor; once broken,
// every chunk at its actor, outer faces with slot 0 and cut faces with the interior slot.
class UBlastMeshComponent : public UMeshComponent, public IDrawSectionProvider
{
public:
    using Super = UMeshComponent;

    UBlastMeshComponent();

    // Takes a fractured asset (null removes every fragment) and resets to one whole actor.
    void SetBlastMesh(UBlastMesh* NewBlastMesh);
    UBlastMesh* GetBlastMesh() const { return BlastMesh; }
    // Back to one whole, undamaged actor at the component.
    void ResetBlastActors();
    // Damage at every chunk: full within MinRadius of Origin, falling linearly to none at MaxRadius.
    // Chunks whose damage reaches the asset's chunk health break free; Impulse (kg cm/s, 0 for none)
    // pushes freed chunks away from Origin. Returns how many chunks were freed.
    int32_t ApplyRadialDamage(const FVector& Origin, float Damage, float MinRadius, float MaxRadius,
                              float Impulse = 0.f);

    int32_t GetChunkCount() const;
    // The actor owning a chunk; -1 for a chunk index out of range or when no asset is set.
    int32_t GetChunkActorIndex(int32_t ChunkIndex) const;
    // Live actors, ascending.
    std::vector<int32_t> GetActorIndices() const;
    int32_t GetActorCount() const;
    // Chunks of an actor; empty for a dead or unknown actor.
    std::vector<int32_t> GetActorChunks(int32_t ActorIndex) const;
    // The rigid body of an actor; invalid when the actor is gone or the component has no physics.
    FPhysicsBodyHandle GetActorBody(int32_t ActorIndex) const;
    // The actor a body belongs to; -1 when it is none of this component's bodies.
    int32_t GetBodyActorIndex(FPhysicsBodyHandle Body) const;
    // Where a chunk is drawn: its actor's world frame (scale from the component).
    FTransform GetChunkWorldTransform(int32_t ChunkIndex) const;
    bool IsChunkFree(int32_t ChunkIndex) const;

    int32_t GetNumMaterials() const override;
    FBoxSphereBounds CalcLocalBounds() const override;

    uint64_t GetDrawSectionsRevision() const override;
    void GetDrawSections(std::vector<FDrawSection>& OutSections) const override;
    void GetDrawSectionTransforms(std::vector<FTransform>& OutTransforms) const override;

    // Internal: the physics scene rebuilds the bodies of the live actors.
    void RecreateActorBodies();
    void ReleaseActorBodies();

protected:
    int32_t GetAssetMaterialCount() const override;
    // The source mesh's slots; the interior slot has no asset material.
    UMaterialInterface* GetAssetMaterial(int32_t Index) const override;

private:
    struct FActor
    {
        int32_t Index = -1;
        std::vector<int32_t> Chunks;
        FTransform Frame = FTransform::Identity; // world, without scale, while it has no body
        bool bSimulate = false;
        FPhysicsBodyHandle Body;
    };
    FActor* FindActor(int32_t ActorIndex);
    const FActor* FindActor(int32_t ActorIndex) const;
    FTransform GetActorFrame(const FActor& Actor) const;
    // One actor holds every chunk and the source mesh has triangles: the source is drawn.
    bool DrawsSourceMesh() const;

    UBlastMesh* BlastMesh = nullptr;
    std::vector<FActor> Actors;
    std::vector<int32_t> ChunkActor;
    std::vector<float> ChunkDamage;
    int32_t NextActorIndex = 1;
    uint32_t DrawSerial = 1; // bumped whenever the drawn pieces change
};
