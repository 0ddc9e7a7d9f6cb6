/*
 * Cuts a mesh in two along a plane and lets the halves drop as physics bodies for a limited time.
 * Both spawn functions follow one path: check the source, spawn an actor at its transform, copy
 * the geometry into Mesh in local space, then hand over to SliceAndLaunch. That function adds a
 * box hull, slices, sets both halves moving and starts the life that Tick counts down. It leaves
 * clean-up to its callers, which destroy the actor when it returns false.
 */
#include "SetPieces/RBLSliceDebris.h"

#include "SceneFlow/RBLTimeSubsystem.h"

#include "Render/CpuSkinning.h"
#include "Render/ProceduralMeshComponent.h"

#include "World/PhysicsBody.h"
#include "World/SkeletalMesh.h"
#include "World/SkinnedMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Added to one half and subtracted from the other, so the halves part at up to 50 cm/s.
constexpr double HalfSpeedApart = 25.0;  // cm/s along the plane's normal, per half
constexpr double MaxBladeSpeed = 260.0;  // cm/s of the blade's motion taken, halved
constexpr double TumbleRate = 1.2;       // rad/s
constexpr float MaxDepenetration = 20.f; // cm/s

ARBLSliceDebris* SpawnAt(UWorld* World, const FTransform& Transform)
{
    if (!World)
    {
        return nullptr;
    }
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    // The actor is spawned with rotation and location only; the source's scale is set afterwards,
    // and the copied local-space vertices need it to match the source's size.
    ARBLSliceDebris* Debris = World->SpawnActor<ARBLSliceDebris>(
        StaticClass<ARBLSliceDebris>(), FTransform(Transform.GetRotation(), Transform.GetLocation()), Params);
    if (Debris)
    {
        Debris->SetActorScale3D(Transform.GetScale3D());
    }
    return Debris;
}
} // namespace

ARBLSliceDebris::ARBLSliceDebris()
{
    Mesh = CreateDefaultSubobject<UProceduralMeshComponent>("Mesh");
    SetRootComponent(Mesh);
    SetUpBody(*Mesh);
    // Simulated bodies need simple collision, here the convex hull, rather than the triangle mesh.
    Mesh->bUseComplexAsSimpleCollision = false;
    // Cooking at once means the collision is ready when the halves start simulating in the same
    // call.
    Mesh->bUseAsyncCooking = false;
    // The debris counts its life in scene time, so it ticks once it is launched.
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.bStartWithTickEnabled = false;
}

void ARBLSliceDebris::SetUpBody(UProceduralMeshComponent& Half)
{
    Half.SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
    Half.SetCollisionObjectType(ECC_PhysicsBody);
    // Only the two world channels block. The halves are physics bodies themselves, so they ignore
    // each other and do not jam along the cut where they start out touching.
    Half.SetCollisionResponseToAllChannels(ECR_Ignore);
    Half.SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Block);
    Half.SetCollisionResponseToChannel(ECC_WorldDynamic, ECR_Block);
    Half.SetLinearDamping(0.7f);
    Half.SetAngularDamping(1.5f);
}

void ARBLSliceDebris::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    LifeLeft -= DeltaSeconds;
    if (LifeLeft <= 0.f)
    {
        Destroy();
    }
}

ARBLSliceDebris* ARBLSliceDebris::SpawnFromStaticMesh(UStaticMeshComponent* Source, const FVector& PlanePoint,
                                                      const FVector& PlaneNormal, const FVector& Velocity,
                                                      UMaterialInterface* CapMaterial)
{
    UStaticMesh* SourceMesh = Source ? Source->GetStaticMesh() : nullptr;
    if (!SourceMesh)
    {
        return nullptr;
    }
    ARBLSliceDebris* Debris = SpawnAt(Source->GetWorld(), Source->GetComponentTransform());
    if (!Debris)
    {
        return nullptr;
    }
    // Copies level of detail 0 without collision; the hull is added later from the mesh's bounds.
    FProceduralMeshLibrary::CopyProceduralMeshFromStaticMeshComponent(Source, 0, Debris->Mesh, false);
    bool bAnySection = false;
    for (int32_t S = 0; S < Debris->Mesh->GetNumSections(); ++S)
    {
        const FProcMeshSection* Section = Debris->Mesh->GetProcMeshSection(S);
        bAnySection = bAnySection || (Section && !Section->ProcIndexBuffer.empty());
    }
    // A copy without triangles cannot be cut, so the actor just spawned is removed again.
    if (!bAnySection)
    {
        Debris->Destroy();
        return nullptr;
    }
    UMaterialInterface* Cap = CapMaterial ? CapMaterial : Source->GetMaterial(0);
    if (!Debris->SliceAndLaunch(SourceMesh->GetBoundingBox(), PlanePoint, PlaneNormal, Velocity, Cap))
    {
        Debris->Destroy();
        return nullptr;
    }
    return Debris;
}

ARBLSliceDebris* ARBLSliceDebris::SpawnFromSkinnedMesh(USkinnedMeshComponent* Source, const FVector& PlanePoint,
                                                       const FVector& PlaneNormal, const FVector& Velocity,
                                                       UMaterialInterface* CapMaterial)
{
    const USkeletalMesh* Asset = Source ? Source->GetSkeletalMeshAsset() : nullptr;
    // The mesh keeps one level of detail, which is also its coarsest.
    if (!Asset || Asset->Positions.empty() || Asset->Indices.empty() ||
        Asset->SkinWeights.size() != Asset->Positions.size())
    {
        return nullptr;
    }
    std::vector<FMatrix> RefToLocal;
    FCpuSkinning::CacheRefToLocalMatrices(*Source, RefToLocal);
    std::vector<FVector3f> Skinned;
    // Skinning happens before the actor is spawned, so a failure here leaves nothing to destroy.
    if (!FCpuSkinning::ComputeSkinnedPositions(*Source, Skinned) || Skinned.size() != Asset->Positions.size())
    {
        return nullptr;
    }
    ARBLSliceDebris* Debris = SpawnAt(Source->GetWorld(), Source->GetComponentTransform());
    if (!Debris)
    {
        return nullptr;
    }

    FBox Bounds;
    std::vector<FMeshSection> Sections = Asset->Sections;
    if (Sections.empty())
    {
        // A mesh without sections is treated as a single one covering all its triangles.
        Sections.push_back(FMeshSection{0, 0, static_cast<uint32_t>(Asset->Indices.size() / 3)});
    }
    for (size_t S = 0; S < Sections.size(); ++S)
    {
        const FMeshSection& Section = Sections[S];
        const size_t FirstIndex = Section.FirstIndex;
        // Clamped so that a section claiming too many triangles cannot read past the index buffer.
        const size_t LastIndex = std::min(FirstIndex + size_t(Section.NumTriangles) * 3, Asset->Indices.size());
        // The section's vertices: the range its triangles use.
        uint32_t FirstVertex = std::numeric_limits<uint32_t>::max();
        uint32_t LastVertex = 0;
        for (size_t I = FirstIndex; I < LastIndex; ++I)
        {
            FirstVertex = std::min(FirstVertex, Asset->Indices[I]);
            LastVertex = std::max(LastVertex, Asset->Indices[I]);
        }
        std::vector<FVector> Vertices;
        std::vector<FVector> Normals;
        std::vector<FVector2D> UVs;
        std::vector<FColor> Colors;
        std::vector<int32_t> Triangles;
        // An empty or out-of-range section skips the copy but is still created below, so section
        // numbers and materials stay in step with the asset.
        if (FirstIndex < LastIndex && LastVertex < Skinned.size())
        {
            for (uint32_t V = FirstVertex; V <= LastVertex; ++V)
            {
                const FVector Position = Skinned[V].ToDouble();
                Vertices.push_back(Position);
                // The box grows from the posed vertices, so the hull fits the current pose and not
                // the reference one.
                Bounds += Position;
                FVector Normal = V < Asset->Normals.size() ? Asset->Normals[V].ToDouble() : FVector::ZeroVector;
                const uint16_t Bone = Asset->SkinWeights[V].InfluenceBones[0];
                if (Bone < RefToLocal.size())
                {
                    // Normals follow the vertex's first listed bone alone instead of a weighted
                    // blend; a bone outside the matrices leaves the normal unposed.
                    Normal = RefToLocal[Bone].TransformVector(Normal);
                }
                Normals.push_back(Normal.SizeSquared() < 1e-8 ? FVector::ZeroVector : Normal.GetUnsafeNormal());
                const FVector2f UV = V < Asset->UVs.size() ? Asset->UVs[V] : FVector2f(0.f, 0.f);
                UVs.emplace_back(UV.X, UV.Y);
                Colors.emplace_back(255, 255, 255, 255);
            }
            for (size_t I = FirstIndex; I < LastIndex; ++I)
            {
                // Indices become relative to the section's own vertices: if it uses 100 to 180, 81
                // vertices are copied and index 100 turns into 0.
                Triangles.push_back(static_cast<int32_t>(Asset->Indices[I] - FirstVertex));
            }
        }
        Debris->Mesh->CreateMeshSection(static_cast<int32_t>(S), Vertices, Triangles, Normals, UVs, Colors, {}, false);
        Debris->Mesh->SetMaterial(static_cast<int32_t>(S), Source->GetMaterial(Section.MaterialIndex));
    }
    // The bounds stay invalid when no section contributed a vertex, and then no slice is tried.
    if (!Bounds.IsValid() || !Debris->SliceAndLaunch(Bounds, PlanePoint, PlaneNormal, Velocity, CapMaterial))
    {
        Debris->Destroy();
        return nullptr;
    }
    return Debris;
}

bool ARBLSliceDebris::SliceAndLaunch(const FBox& LocalBounds, const FVector& PlanePoint, const FVector& PlaneNormal,
                                     const FVector& Velocity, UMaterialInterface* CapMaterial)
{
    std::vector<FVector> Corners;
    for (int32_t I = 0; I < 8; ++I)
    {
        Corners.emplace_back(I & 1 ? LocalBounds.Max.X : LocalBounds.Min.X,
                             I & 2 ? LocalBounds.Max.Y : LocalBounds.Min.Y,
                             I & 4 ? LocalBounds.Max.Z : LocalBounds.Min.Z);
    }
    // Must precede the slice, which cuts convex hulls along with the triangles and so gives each
    // half its own collision.
    Mesh->AddCollisionConvexMesh(Corners);

    if (std::fabs(PlaneNormal.X) <= 0.0001 && std::fabs(PlaneNormal.Y) <= 0.0001 && std::fabs(PlaneNormal.Z) <= 0.0001)
    {
        return false;
    }
    const FVector N = PlaneNormal.GetSafeNormal(1e-8);
    UProceduralMeshComponent* Other = nullptr;
    FProceduralMeshLibrary::SliceProceduralMesh(Mesh, PlanePoint, N, true, Other,
                                                EProcMeshSliceCapOption::CreateNewSectionForCap, CapMaterial);
    bool bMeshLeft = false;
    for (int32_t S = 0; S < Mesh->GetNumSections(); ++S)
    {
        const FProcMeshSection* Section = Mesh->GetProcMeshSection(S);
        bMeshLeft = bMeshLeft || (Section && !Section->ProcIndexBuffer.empty());
    }
    bool bOtherLeft = false;
    for (int32_t S = 0; Other && S < Other->GetNumSections(); ++S)
    {
        const FProcMeshSection* Section = Other->GetProcMeshSection(S);
        bOtherLeft = bOtherLeft || (Section && !Section->ProcIndexBuffer.empty());
    }
    // A plane that misses the mesh leaves every triangle on one side, which counts as no cut.
    if (!Other || !bMeshLeft || !bOtherLeft)
    {
        return false;
    }
    OtherHalf = Other;
    SetUpBody(*OtherHalf);
    OtherHalf->bUseComplexAsSimpleCollision = false;

    // Clamped first, then halved: a blade at 1000 cm/s counts as 260 and gives each half 130.
    const FVector B = Velocity.GetClampedToMaxSize(MaxBladeSpeed) * 0.5;
    URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);
    UProceduralMeshComponent* Halves[2] = {Mesh, OtherHalf};
    for (int32_t K = 0; K < 2; ++K)
    {
        UProceduralMeshComponent* Half = Halves[K];
        Half->SetSimulatePhysics(true);
        // Each half weighs the same, however unevenly the plane divides the mesh.
        Half->SetMassOverrideInKg(NAME_None, HalfMassKg, true);
        Half->GetBody().SetMaxDepenetrationVelocity(MaxDepenetration);
        if (!Time)
        {
            // Without the time subsystem the halves get no push or spin, but they still simulate
            // and their life still runs.
            continue;
        }
        Time->RegisterComponent(Half);
        const double Side = K == 0 ? HalfSpeedApart : -HalfSpeedApart;
        // The upward part is cut to zero so that no half is thrown up. With a still blade and a
        // normal straight up, Mesh gets 0 instead of +25 and the other half gets -25.
        const FVector Push(Side * N.X + B.X, Side * N.Y + B.Y, std::min(Side * N.Z + B.Z, 0.0));
        Time->AddImpulse(Half, Push, NAME_None);
        const FVector Flat(Push.X, Push.Y, 0.0);
        const FVector H = Flat.SizeSquared() < 1e-8 ? FVector::ZeroVector : Flat.GetUnsafeNormal();
        // The spin axis is level and at right angles to the push, so a half tips over the way it
        // moves: a push along +X turns it about +Y. A purely vertical push gives no spin.
        Half->SetPhysicsAngularVelocityInRadians(FVector(-H.Y, H.X, 0.0) * (TumbleRate * Time->PhysicsScale));
    }
    // The life runs in scene time: the debris is dilated with the scene and counts its own life.
    LifeLeft = LifeSeconds;
    if (Time)
    {
        Time->RegisterActor(this);
    }
    // Ticking starts only after a successful cut; without it LifeLeft would never run down.
    SetActorTickEnabled(true);
    return true;
}

bool ARBLSliceDebris::Sever(const FVector& SegmentStart, const FVector& SegmentEnd, const FVector& Velocity)
{
    (void)SegmentStart;
    (void)SegmentEnd;
    (void)Velocity;
    return false;
}
