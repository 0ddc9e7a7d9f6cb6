#include "Physics/BlastMeshComponent.h"

#include "Physics/BlastMesh.h"

#include "PhysicsSceneBullet.h"

#include "World/StaticMesh.h"

#include <algorithm>

namespace
{
FPhysicsSceneBullet* SceneOf(const UPrimitiveComponent& Component)
{
    return dynamic_cast<FPhysicsSceneBullet*>(Component.GetPhysicsScene());
}

FTransform WithoutScale(const FTransform& T) { return FTransform(T.GetRotation(), T.GetLocation()); }
} // namespace

UBlastMeshComponent::UBlastMeshComponent() = default;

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

void UBlastMeshComponent::SetBlastMesh(UBlastMesh* NewBlastMesh)
{
    BlastMesh = NewBlastMesh && NewBlastMesh->IsValidBlastMesh() ? NewBlastMesh : nullptr;
    ResetBlastActors();
    MarkRenderStateDirty();
}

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
            Scene->DestroyChunkBody(this, A.Body);
        }
    }
    Actors.clear();
    ChunkActor.clear();
    ChunkDamage.clear();
    NextActorIndex = 1;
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
            Fragment.Index = NextActorIndex++;
            Fragment.Chunks = {Chunk};
            Fragment.Frame = Frame;
            Fragment.bSimulate = true;
            Split.push_back(Fragment);
            ++Freed;
        }
        // What is left falls apart into the groups that still touch; the largest keeps the actor.
        std::vector<std::vector<int32_t>> Islands;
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
        auto Volume = [&](const std::vector<int32_t>& Island) {
            float V = 0.f;
            for (int32_t C : Island)
            {
                V += BlastMesh->Chunks[C].Volume;
            }
            return V;
        };
        std::stable_sort(Islands.begin(), Islands.end(),
                         [&](const auto& L, const auto& R) { return Volume(L) > Volume(R); });
        for (std::size_t I = 0; I < Islands.size(); ++I)
        {
            FActor Fragment;
            Fragment.Index = I == 0 ? A.Index : NextActorIndex++;
            Fragment.Chunks = Islands[I];
            Fragment.Frame = Frame;
            Fragment.bSimulate = I == 0 ? A.bSimulate : true;
            (I == 0 ? Result : Split).push_back(Fragment);
        }
        // The fragments start with the motion of the actor they came from.
        for (FActor& Fragment : Split)
        {
            if (Scene && !Scene->IsValidBody(Fragment.Body))
            {
                Fragment.Body = Scene->CreateChunkBody(this, Fragment.Index, Fragment.Chunks, Fragment.Frame, Fragment.bSimulate);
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
    std::sort(Actors.begin(), Actors.end(), [](const FActor& L, const FActor& R) { return L.Index < R.Index; });
    for (FActor& A : Actors)
    {
        for (int32_t Chunk : A.Chunks)
        {
            ChunkActor[Chunk] = A.Index;
        }
        if (Scene && !Scene->IsValidBody(A.Body))
        {
            A.Body = Scene->CreateChunkBody(this, A.Index, A.Chunks, A.Frame, A.bSimulate);
        }
    }
    MarkRenderStateDirty();
    return Freed;
}

int32_t UBlastMeshComponent::GetChunkCount() const { return BlastMesh ? BlastMesh->GetChunkCount() : 0; }

int32_t UBlastMeshComponent::GetChunkActorIndex(int32_t ChunkIndex) const
{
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

int32_t UBlastMeshComponent::GetActorCount() const { return static_cast<int32_t>(Actors.size()); }

std::vector<int32_t> UBlastMeshComponent::GetActorChunks(int32_t ActorIndex) const
{
    const FActor* A = FindActor(ActorIndex);
    return A ? A->Chunks : std::vector<int32_t>();
}

FPhysicsBodyHandle UBlastMeshComponent::GetActorBody(int32_t ActorIndex) const
{
    const FActor* A = FindActor(ActorIndex);
    FPhysicsSceneBullet* Scene = SceneOf(*this);
    return A && Scene && Scene->IsValidBody(A->Body) ? A->Body : FPhysicsBodyHandle();
}

int32_t UBlastMeshComponent::GetBodyActorIndex(FPhysicsBodyHandle Body) const
{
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

bool UBlastMeshComponent::IsChunkFree(int32_t ChunkIndex) const
{
    const FActor* A = FindActor(GetChunkActorIndex(ChunkIndex));
    return A && A->bSimulate;
}

int32_t UBlastMeshComponent::GetAssetMaterialCount() const { return BlastMesh ? BlastMesh->GetNumMaterialSlots() : 0; }

int32_t UBlastMeshComponent::GetNumMaterials() const { return Super::GetNumMaterials(); }

FBoxSphereBounds UBlastMeshComponent::CalcLocalBounds() const
{
    return BlastMesh && BlastMesh->GetBounds().bIsValid ? FBoxSphereBounds(BlastMesh->GetBounds()) : FBoxSphereBounds();
}
