#include "Physics/PhysicsModule.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"
#include "Physics/PhysicsAsset.h"
#include "Physics/ProceduralHumanoid.h"

#include "PhysicsSceneBullet.h"

#include "World/AssetRegistry.h"
#include "World/EngineHooks.h"
#include "World/SkeletalMesh.h"
#include "World/SoftObjectPath.h"
#include "World/StaticMesh.h"
#include "World/WeakObjectPtr.h"
#include "World/World.h"

#include <memory>
#include <string>

namespace
{
bool bStarted = false;

// One physics asset for every humanoid mesh; made again only if it was freed.
UPhysicsAsset* GetHumanoidPhysicsAsset(UObject* Outer)
{
    static TWeakObjectPtr<UPhysicsAsset> Cached;
    if (!Cached.IsValid())
    {
        const std::string Path = FAssetRegistry::GetResolvedPath(FProceduralHumanoid::GetPhysicsAssetPath());
        Cached = FProceduralHumanoid::CreatePhysicsAsset(Outer, FName(FSoftObjectPath(Path).GetAssetName()));
    }
    return Cached.Get();
}

// A stable 32-bit hash of a name (FNV-1a), for seeds that must not change between runs.
int32_t StableSeed(std::string_view Text)
{
    uint32_t H = 2166136261u;
    for (unsigned char C : Text)
    {
        H = (H ^ C) * 16777619u;
    }
    return static_cast<int32_t>(H);
}
} // namespace

void FPhysicsModule::Startup()
{
    FEngineHooks::SetPhysicsSceneFactory([](UWorld& World) -> std::unique_ptr<IPhysicsScene>
                                         { return std::make_unique<FPhysicsSceneBullet>(World.GetGravityZ()); });
    StaticClass<UPhysicsAsset>();
    StaticClass<UBlastMesh>();
    StaticClass<UBlastMeshComponent>();

    const std::string PhysicsAssetPath = FAssetRegistry::GetResolvedPath(FProceduralHumanoid::GetPhysicsAssetPath());
    FAssetRegistry::RegisterProvider(PhysicsAssetPath,
                                     [PhysicsAssetPath](UObject* Outer, const std::string& Path) -> UObject*
                                     {
                                         if (Path != PhysicsAssetPath)
                                         {
                                             return nullptr;
                                         }
                                         return GetHumanoidPhysicsAsset(Outer);
                                     });
    for (const char* MeshPath : FProceduralHumanoid::GetSkeletalMeshPaths())
    {
        const std::string Resolved = FAssetRegistry::GetResolvedPath(MeshPath);
        FAssetRegistry::RegisterProvider(Resolved,
                                         [Resolved](UObject* Outer, const std::string& Path) -> UObject*
                                         {
                                             if (Path != Resolved)
                                             {
                                                 return nullptr;
                                             }
                                             USkeletalMesh* Mesh = FProceduralHumanoid::CreateSkeletalMesh(
                                                 Outer, FName(FSoftObjectPath(Path).GetAssetName()));
                                             Mesh->SetPhysicsAsset(GetHumanoidPhysicsAsset(Outer));
                                             return Mesh;
                                         });
    }
    bStarted = true;
}

void FPhysicsModule::Shutdown()
{
    FEngineHooks::SetPhysicsSceneFactory(nullptr);
    bStarted = false;
}

bool FPhysicsModule::IsStarted()
{
    return bStarted;
}

bool FPhysicsModule::RegisterBreakableMesh(std::string_view MeshPath, int32_t ChunkCount)
{
    std::string ResolvedMesh;
    if (!FAssetRegistry::ResolveObjectPath(MeshPath, ResolvedMesh))
    {
        return false;
    }
    const std::string Name = FSoftObjectPath(ResolvedMesh).GetAssetName();
    const std::string Twin = std::string(GetBlastFolder()) + "BM_" + Name + ".BM_" + Name;
    if (!FAssetRegistry::IsValidPath(Twin))
    {
        return false;
    }
    FAssetRegistry::RegisterProvider(
        Twin,
        [Twin, ResolvedMesh, Name, ChunkCount](UObject* Outer, const std::string& Path) -> UObject*
        {
            if (Path != Twin)
            {
                return nullptr;
            }
            const UStaticMesh* Source = FAssetRegistry::Find<UStaticMesh>(ResolvedMesh);
            if (!Source)
            {
                return nullptr;
            }
            UBlastMesh* Blast = NewObject<UBlastMesh>(Outer, FName("BM_" + Name));
            if (!Blast->BuildFromStaticMesh(*Source, ChunkCount, StableSeed(Name)))
            {
                return nullptr;
            }
            return Blast;
        });
    return true;
}
