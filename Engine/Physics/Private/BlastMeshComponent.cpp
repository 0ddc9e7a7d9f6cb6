/*
 * Breaks a pre-cut mesh into separately moving pieces. Chunks are grouped into actors, each with
 * an index, a frame and a physics body; damage builds up per chunk, and ApplyRadialDamage frees
 * broken chunks and splits what remains into new actors. The actor list is the shared state: body
 * lookup, chunk transforms and draw sections all read it, and ChunkActor maps a chunk back to its
 * actor. Setting or resetting the mesh rebuilds the list as one whole actor. Changes to the
 * grouping raise DrawSerial so that draw data can be told apart from older data.
 */
#include "Physics/BlastMeshComponent.h"

#include "Physics/BlastMesh.h"

#include "PhysicsSceneBullet.h"

#include "World/StaticMesh.h"

#include <algorithm>
#include <limits>

namespace
{
// Gives null when the component has no scene or its scene is not the Bullet one, so callers test
// the result before touching bodies.
FPhysicsSceneBullet* SceneOf(const UPrimitiveComponent& Component)
{
    return dynamic_cast<FPhysicsSceneBullet*>(Component.GetPhysicsScene());
}

// Actor frames hold rotation and location only. The component's scale is put back where chunk
// positions are worked out, so it must not be in the frame as well.
FTransform WithoutScale(const FTransform& T)
{
    return FTransform(T.GetRotation(), T.GetLocation());
}

FBox BoundsOf(const std::vector<FVector3f>& Positions)
{
    FBox Box;
    for (const FVector3f& P : Positions)
    {
        Box += FVector(P.X, P.Y, P.Z);
    }
    return Box;
}

// The triangles of Indices[First, First + Count) with only the vertices they use; triangles naming a
// missing vertex are left out.
FDrawSection CopyRange(const UStaticMesh& Mesh, uint32_t First, uint32_t Count, int32_t MaterialIndex)
{
    FDrawSection Section;
    Section.MaterialIndex = MaterialIndex;
    const size_t VertexCount = Mesh.Positions.size();
    // Maps a source vertex to its place in the section; the maximum value means not copied yet.
    // Source corners 10, 11, 12 and 12, 11, 13 become 0, 1, 2 and 2, 1, 3, with four vertices
    // stored.
    std::vector<uint32_t> Remap(VertexCount, std::numeric_limits<uint32_t>::max());
    // The sum is taken in size_t so that First + Count cannot wrap at 32 bits where size_t is
    // wider, then cut to the index buffer. A trailing partial triangle is dropped by the loop
    // condition.
    const size_t End = std::min<size_t>(static_cast<size_t>(First) + Count, Mesh.Indices.size());
    for (size_t T = First; T + 3 <= End; T += 3)
    {
        const uint32_t* Corner = &Mesh.Indices[T];
        if (std::max({Corner[0], Corner[1], Corner[2]}) >= VertexCount)
        {
            continue;
        }
        for (size_t K = 0; K < 3; ++K)
        {
            const uint32_t Source = Corner[K];
            if (Remap[Source] == std::numeric_limits<uint32_t>::max())
            {
                Remap[Source] = static_cast<uint32_t>(Section.Positions.size());
                Section.Positions.push_back(Mesh.Positions[Source]);
                Section.Normals.push_back(Source < Mesh.Normals.size() ? Mesh.Normals[Source]
                                                                       : FVector3f(0.f, 0.f, 1.f));
                Section.UVs.push_back(Source < Mesh.UVs.size() ? Mesh.UVs[Source] : FVector2f());
            }
            Section.Indices.push_back(Remap[Source]);
        }
    }
    Section.LocalBounds = BoundsOf(Section.Positions);
    return Section;
}
} // namespace

UBlastMeshComponent::UBlastMeshComponent() = default;

// A linear search by Index, which is not the position in Actors: indices have gaps once an actor
// has broken up completely. The pointer is into the vector and goes stale when Actors changes.
UBlastMeshComponent::FActor* UBlastMeshComponent::FindActor(int32_t ActorIndex)
{
    for (FActor& A : Actors)
    {
        if (A.Index == ActorIndex)
        {
            return &A;
        }
    }
    return nullptr;
}

const UBlastMeshComponent::FActor* UBlastMeshComponent::FindActor(int32_t ActorIndex) const
{
    return const_cast<UBlastMeshComponent*>(this)->FindActor(ActorIndex);
}

// A live body has the last word on the pose. Without one, an actor that does not simulate follows
// the component, while a simulating one stays at its last saved Frame.
FTransform UBlastMeshComponent::GetActorFrame(const FActor& Actor) const
{
    if (FPhysicsSceneBullet* Scene = SceneOf(*this))
    {
        if (Scene->IsValidBody(Actor.Body))
        {
            return WithoutScale(Scene->GetBodyTransform(Actor.Body));
        }
    }
    if (!Actor.bSimulate)
    {
        return WithoutScale(GetComponentTransform());
    }
    return Actor.Frame;
}

// An invalid mesh is treated like null, leaving the component with no actors. BlastMesh has to be
// set before the reset, which builds the new actor from it.
void UBlastMeshComponent::SetBlastMesh(UBlastMesh* NewBlastMesh)
{
    BlastMesh = NewBlastMesh && NewBlastMesh->IsValidBlastMesh() ? NewBlastMesh : nullptr;
    ResetBlastActors();
    MarkRenderStateDirty();
}

// Saves each live body's pose before dropping the handle, so that RecreateActorBodies can put
// simulating actors back where they were. The handles are only forgotten here; no body is
// destroyed.
void UBlastMeshComponent::ReleaseActorBodies()
{
    FPhysicsSceneBullet* Scene = SceneOf(*this);
    for (FActor& A : Actors)
    {
        if (Scene && Scene->IsValidBody(A.Body))
        {
            A.Frame = WithoutScale(Scene->GetBodyTransform(A.Body));
        }
        A.Body = FPhysicsBodyHandle();
    }
}

void UBlastMeshComponent::RecreateActorBodies()
{
    FPhysicsSceneBullet* Scene = SceneOf(*this);
    if (!Scene)
    {
        return;
    }
    for (FActor& A : Actors)
    {
        // Actors that still have a body are skipped, so a repeated call adds no duplicates. New
        // bodies get a pose but no velocity.
        if (!Scene->IsValidBody(A.Body))
        {
            A.Body = Scene->CreateChunkBody(this, A.Index, A.Chunks, GetActorFrame(A), A.bSimulate);
        }
    }
}

void UBlastMeshComponent::ResetBlastActors()
{
    FPhysicsSceneBullet* Scene = SceneOf(*this);
    for (FActor& A : Actors)
    {
        if (Scene && Scene->IsValidBody(A.Body))
        {
            // Bodies go before the list is cleared, since the handles in Actors are what they are
            // found by.
            Scene->DestroyChunkBody(this, A.Body);
        }
    }
    Actors.clear();
    ChunkActor.clear();
    ChunkDamage.clear();
    // Index 0 belongs to the whole actor made below, so fragments are numbered from 1.
    NextActorIndex = 1;
    ++DrawSerial;
    if (!BlastMesh)
    {
        return;
    }
    const int32_t Count = BlastMesh->GetChunkCount();
    FActor Whole;
    Whole.Index = 0;
    for (int32_t I = 0; I < Count; ++I)
    {
        Whole.Chunks.push_back(I);
    }
    Whole.Frame = WithoutScale(GetComponentTransform());
    Actors.push_back(Whole);
    ChunkActor.assign(Count, 0);
    ChunkDamage.assign(Count, 0.f);
    RecreateActorBodies();
}

// Works in two passes: first damage is added to the chunks and broken ones are marked, then the
// affected actors are taken apart. Returns the number of chunks broken loose, not counting islands
// that split off as a result. Damage stays on the chunks between calls, so several weak hits can
// add up to a break.
int32_t UBlastMeshComponent::ApplyRadialDamage(const FVector& Origin, float Damage, float MinRadius, float MaxRadius,
                                               float Impulse)
{
    if (!BlastMesh || Damage <= 0.f)
    {
        return 0;
    }
    const FVector Scale = GetComponentTransform().GetScale3D();
    const float Span = std::max(MaxRadius - MinRadius, 1e-4f);
    std::vector<bool> Broken(BlastMesh->GetChunkCount(), false);
    bool bAny = false;
    for (const FActor& A : Actors)
    {
        if (A.Chunks.size() < 2)
        {
            continue; // already a free fragment
        }
        // Centroids are in unscaled mesh space and the frame has no scale, so the component's
        // scale is added to measure distances in world space.
        const FTransform Frame(GetActorFrame(A).GetRotation(), GetActorFrame(A).GetLocation(), Scale);
        for (int32_t Chunk : A.Chunks)
        {
            const double Dist = (Frame.TransformPosition(BlastMesh->Chunks[Chunk].Centroid) - Origin).Size();
            float Amount = 0.f;
            if (Dist <= MinRadius)
            {
                Amount = Damage;
            }
            else if (Dist < MaxRadius)
            {
                // Falls off linearly from full damage at MinRadius to none at MaxRadius. With
                // Damage 100 and radii 100 and 300, a centroid at distance 200 takes 100 * (300 -
                // 200) / 200 = 50.
                Amount = Damage * static_cast<float>((MaxRadius - Dist) / Span);
            }
            ChunkDamage[Chunk] += Amount;
            if (ChunkDamage[Chunk] >= UBlastMesh::ChunkHealth)
            {
                Broken[Chunk] = true;
                bAny = true;
            }
        }
    }
    // Nothing broke, so actors, bodies and DrawSerial stay as they are; the damage added above is
    // kept.
    if (!bAny)
    {
        return 0;
    }

    FPhysicsSceneBullet* Scene = SceneOf(*this);
    int32_t Freed = 0;
    std::vector<FActor> Result;
    std::vector<FActor> Split;
    for (FActor& A : Actors)
    {
        std::vector<int32_t> Kept;
        std::vector<int32_t> Loose;
        for (int32_t Chunk : A.Chunks)
        {
            (Broken[Chunk] && A.Chunks.size() > 1 ? Loose : Kept).push_back(Chunk);
        }
        if (Loose.empty())
        {
            Result.push_back(A);
            continue;
        }
        // Pose and velocities are read while the old body still exists, because it is destroyed
        // before the fragments are made.
        const FTransform Frame = GetActorFrame(A);
        const bool bHadBody = Scene && Scene->IsValidBody(A.Body);
        const FVector Velocity = bHadBody ? Scene->GetLinearVelocity(A.Body) : FVector::ZeroVector;
        const FVector Spin = bHadBody ? Scene->GetAngularVelocityInRadians(A.Body) : FVector::ZeroVector;
        if (bHadBody)
        {
            Scene->DestroyChunkBody(this, A.Body);
        }
        for (int32_t Chunk : Loose)
        {
            FActor Fragment;
            // Every broken chunk becomes an actor of its own, even when two broken chunks touch.
            // Each starts in the old actor's frame, since chunk geometry is stored relative to the
            // whole mesh.
            Fragment.Index = NextActorIndex++;
            Fragment.Chunks = {Chunk};
            Fragment.Frame = Frame;
            Fragment.bSimulate = true;
            Split.push_back(Fragment);
            ++Freed;
        }
        // What is left falls apart into the groups that still touch; the largest keeps the actor.
        std::vector<std::vector<int32_t>> Islands;
        // Starts as true for all chunks so that the fill below cannot walk into loose chunks or
        // those of other actors; only the kept ones are opened up.
        std::vector<bool> Seen(BlastMesh->GetChunkCount(), true);
        for (int32_t Chunk : Kept)
        {
            Seen[Chunk] = false;
        }
        for (int32_t Start : Kept)
        {
            if (Seen[Start])
            {
                continue;
            }
            std::vector<int32_t> Island;
            std::vector<int32_t> Open{Start};
            Seen[Start] = true;
            // Flood fill over the neighbour lists. A chunk is marked when it is pushed, not when
            // popped, so it enters the stack once.
            while (!Open.empty())
            {
                const int32_t C = Open.back();
                Open.pop_back();
                Island.push_back(C);
                for (int32_t N : BlastMesh->Chunks[C].Neighbours)
                {
                    if (!Seen[N])
                    {
                        Seen[N] = true;
                        Open.push_back(N);
                    }
                }
            }
            std::sort(Island.begin(), Island.end());
            Islands.push_back(std::move(Island));
        }
        auto Volume = [&](const std::vector<int32_t>& Island)
        {
            float V = 0.f;
            for (int32_t C : Island)
            {
                V += BlastMesh->Chunks[C].Volume;
            }
            return V;
        };
        // Stable, so islands of equal volume keep their order. Take actor 0 with chunks 0 to 4 in
        // a row, all of one volume, and chunk 2 broken: chunk 2 becomes actor 1, {0, 1} stays
        // actor 0 and {3, 4} becomes actor 2.
        std::stable_sort(Islands.begin(), Islands.end(),
                         [&](const auto& L, const auto& R) { return Volume(L) > Volume(R); });
        for (std::size_t I = 0; I < Islands.size(); ++I)
        {
            FActor Fragment;
            Fragment.Index = I == 0 ? A.Index : NextActorIndex++;
            Fragment.Chunks = Islands[I];
            Fragment.Frame = Frame;
            // The largest island keeps the old actor's state, so a fixed actor stays fixed;
            // smaller islands have lost their hold and simulate. If no chunk was kept, there are
            // no islands and the old index disappears.
            Fragment.bSimulate = I == 0 ? A.bSimulate : true;
            (I == 0 ? Result : Split).push_back(Fragment);
        }
        // The fragments start with the motion of the actor they came from.
        for (FActor& Fragment : Split)
        {
            // Split also holds fragments of actors handled earlier in this call. Those already
            // have bodies, and the check keeps them from getting this actor's velocity or a second
            // impulse.
            if (Scene && !Scene->IsValidBody(Fragment.Body))
            {
                Fragment.Body =
                    Scene->CreateChunkBody(this, Fragment.Index, Fragment.Chunks, Fragment.Frame, Fragment.bSimulate);
                Scene->SetLinearVelocity(Fragment.Body, Velocity, false);
                Scene->SetAngularVelocityInRadians(Fragment.Body, Spin, false);
                if (Impulse != 0.f)
                {
                    Scene->AddRadialImpulse(Fragment.Body, Origin, MaxRadius, Impulse, RIF_Linear, false);
                }
            }
        }
    }
    for (FActor& Fragment : Split)
    {
        Result.push_back(Fragment);
    }
    Actors = std::move(Result);
    // Restores index order, as fragments were appended after the kept actors.
    std::sort(Actors.begin(), Actors.end(), [](const FActor& L, const FActor& R) { return L.Index < R.Index; });
    for (FActor& A : Actors)
    {
        for (int32_t Chunk : A.Chunks)
        {
            ChunkActor[Chunk] = A.Index;
        }
        // Gives a body to the remainders that kept their index; their old body was destroyed
        // above, and the split fragments have theirs already.
        if (Scene && !Scene->IsValidBody(A.Body))
        {
            A.Body = Scene->CreateChunkBody(this, A.Index, A.Chunks, A.Frame, A.bSimulate);
        }
    }
    ++DrawSerial;
    MarkRenderStateDirty();
    return Freed;
}

int32_t UBlastMeshComponent::GetChunkCount() const
{
    return BlastMesh ? BlastMesh->GetChunkCount() : 0;
}

int32_t UBlastMeshComponent::GetChunkActorIndex(int32_t ChunkIndex) const
{
    // Gives -1 for a chunk out of range. Actor indices start at 0, so FindActor(-1) finds nothing
    // and callers can pass the result straight on.
    if (!BlastMesh || ChunkIndex < 0 || ChunkIndex >= static_cast<int32_t>(ChunkActor.size()))
    {
        return -1;
    }
    return ChunkActor[ChunkIndex];
}

std::vector<int32_t> UBlastMeshComponent::GetActorIndices() const
{
    std::vector<int32_t> Out;
    for (const FActor& A : Actors)
    {
        Out.push_back(A.Index);
    }
    return Out;
}

int32_t UBlastMeshComponent::GetActorCount() const
{
    return static_cast<int32_t>(Actors.size());
}

std::vector<int32_t> UBlastMeshComponent::GetActorChunks(int32_t ActorIndex) const
{
    const FActor* A = FindActor(ActorIndex);
    return A ? A->Chunks : std::vector<int32_t>();
}

FPhysicsBodyHandle UBlastMeshComponent::GetActorBody(int32_t ActorIndex) const
{
    const FActor* A = FindActor(ActorIndex);
    FPhysicsSceneBullet* Scene = SceneOf(*this);
    // The stored handle is checked against the scene, so a caller gets an empty handle rather than
    // one whose body is gone.
    return A && Scene && Scene->IsValidBody(A->Body) ? A->Body : FPhysicsBodyHandle();
}

int32_t UBlastMeshComponent::GetBodyActorIndex(FPhysicsBodyHandle Body) const
{
    // Actors without a body hold an empty handle, which an empty argument could match; it is
    // turned away first.
    if (!Body.IsValid())
    {
        return -1;
    }
    for (const FActor& A : Actors)
    {
        if (A.Body == Body)
        {
            return A.Index;
        }
    }
    return -1;
}

// The actor's frame with the component's scale put back. All chunks of one actor share this
// transform, and an unknown chunk gets the component's own.
FTransform UBlastMeshComponent::GetChunkWorldTransform(int32_t ChunkIndex) const
{
    const FActor* A = FindActor(GetChunkActorIndex(ChunkIndex));
    const FVector Scale = GetComponentTransform().GetScale3D();
    if (!A)
    {
        return GetComponentTransform();
    }
    const FTransform Frame = GetActorFrame(*A);
    return FTransform(Frame.GetRotation(), Frame.GetLocation(), Scale);
}

// Tells whether the chunk's actor simulates, which also holds for a chunk still joined to others
// in a split-off island.
bool UBlastMeshComponent::IsChunkFree(int32_t ChunkIndex) const
{
    const FActor* A = FindActor(GetChunkActorIndex(ChunkIndex));
    return A && A->bSimulate;
}

int32_t UBlastMeshComponent::GetAssetMaterialCount() const
{
    return BlastMesh ? BlastMesh->GetNumMaterialSlots() : 0;
}

int32_t UBlastMeshComponent::GetNumMaterials() const
{
    return Super::GetNumMaterials();
}

FBoxSphereBounds UBlastMeshComponent::CalcLocalBounds() const
{
    return BlastMesh && BlastMesh->GetBounds().bIsValid ? FBoxSphereBounds(BlastMesh->GetBounds()) : FBoxSphereBounds();
}

UMaterialInterface* UBlastMeshComponent::GetAssetMaterial(int32_t Index) const
{
    const UStaticMesh* Source = BlastMesh ? BlastMesh->SourceMesh : nullptr;
    // Slots from NumSourceMaterials upward have no material in the source mesh and give null.
    return Source && Index >= 0 && Index < BlastMesh->NumSourceMaterials ? Source->GetMaterial(Index) : nullptr;
}

// True while a single actor holds all chunks, so the uncut source mesh can stand in for them.
// GetDrawSections and GetDrawSectionTransforms both branch on this and must agree for their lists
// to match.
bool UBlastMeshComponent::DrawsSourceMesh() const
{
    const UStaticMesh* Source = BlastMesh ? BlastMesh->SourceMesh : nullptr;
    return Source && Source->GetNumTriangles() > 0 && Actors.size() == 1 &&
           static_cast<int32_t>(Actors[0].Chunks.size()) == BlastMesh->GetChunkCount();
}

uint64_t UBlastMeshComponent::GetDrawSectionsRevision() const
{
    if (!BlastMesh)
    {
        return 0;
    }
    const uint32_t SourceSerial = DrawsSourceMesh() ? BlastMesh->SourceMesh->GetDataSerial() : 0;
    // DrawSerial fills the high 32 bits and the source mesh's serial the low ones, so a change in
    // either gives a new value. Serials 2 and 5 give 2 * 4294967296 + 5 = 8589934597.
    return (static_cast<uint64_t>(DrawSerial) << 32) | SourceSerial;
}

void UBlastMeshComponent::GetDrawSections(std::vector<FDrawSection>& OutSections) const
{
    OutSections.clear();
    if (!BlastMesh)
    {
        return;
    }
    if (DrawsSourceMesh())
    {
        const UStaticMesh& Source = *BlastMesh->SourceMesh;
        if (Source.Sections.empty())
        {
            // A mesh without sections is drawn as one range in slot 0; the loop below then has
            // nothing to do.
            OutSections.push_back(CopyRange(Source, 0, static_cast<uint32_t>(Source.Indices.size()), 0));
        }
        for (const FMeshSection& S : Source.Sections)
        {
            OutSections.push_back(CopyRange(Source, S.FirstIndex, S.NumTriangles * 3, S.MaterialIndex));
        }
        return;
    }
    // Two sections per chunk, outer then interior (either may be empty).
    const int32_t InteriorSlot = BlastMesh->GetNumMaterialSlots() - 1;
    for (const FBlastChunk& Chunk : BlastMesh->Chunks)
    {
        for (int32_t Kind = 0; Kind < 2; ++Kind)
        {
            FDrawSection Section;
            Section.MaterialIndex = Kind == 0 ? 0 : InteriorSlot;
            const size_t Triangles = Chunk.Indices.size() / 3;
            for (size_t T = 0; T < Triangles; ++T)
            {
                // A triangle with no entry in TriangleMaterials counts as material 0, the outer
                // surface.
                const uint8_t Material = T < Chunk.TriangleMaterials.size() ? Chunk.TriangleMaterials[T] : 0;
                if ((Material != 0) != (Kind == 1))
                {
                    continue;
                }
                const uint32_t* Corner = &Chunk.Indices[T * 3];
                if (std::max({Corner[0], Corner[1], Corner[2]}) >= Chunk.Positions.size())
                {
                    continue;
                }
                for (size_t K = 0; K < 3; ++K)
                {
                    const uint32_t Index = Corner[K];
                    // Vertices are not shared here: each corner is stored anew, so its index is
                    // the number of positions before it is added.
                    Section.Indices.push_back(static_cast<uint32_t>(Section.Positions.size()));
                    Section.Positions.push_back(Chunk.Positions[Index]);
                    Section.Normals.push_back(Index < Chunk.Normals.size() ? Chunk.Normals[Index]
                                                                           : FVector3f(0.f, 0.f, 1.f));
                }
            }
            Section.LocalBounds = BoundsOf(Section.Positions);
            // Empty sections are added too. GetDrawSectionTransforms gives two transforms per
            // chunk, so skipping one would shift all later sections onto the wrong transform.
            OutSections.push_back(std::move(Section));
        }
    }
}

void UBlastMeshComponent::GetDrawSectionTransforms(std::vector<FTransform>& OutTransforms) const
{
    OutTransforms.clear();
    if (!BlastMesh)
    {
        return;
    }
    if (DrawsSourceMesh())
    {
        // At least one, to match the single section made for a source mesh that has none. Chunk 0
        // speaks for all, as they are in one actor here.
        const size_t Count = std::max<size_t>(BlastMesh->SourceMesh->Sections.size(), 1);
        OutTransforms.assign(Count, GetChunkWorldTransform(0));
        return;
    }
    for (int32_t Chunk = 0; Chunk < BlastMesh->GetChunkCount(); ++Chunk)
    {
        const FTransform Transform = GetChunkWorldTransform(Chunk);
        OutTransforms.push_back(Transform);
        OutTransforms.push_back(Transform);
    }
}
