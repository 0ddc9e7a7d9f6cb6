/*
 * Connects the physics code to the engine: Startup installs the factory that gives a world its
 * Bullet scene, and Shutdown takes it out again. The Register functions build no asset at once;
 * they leave providers in the asset registry that make one when its path is asked for.
 * SetBreakableTwinFolder must succeed before RegisterBreakableMesh can, because twin paths are
 * built from that folder.
 */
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
#include <unordered_map>

namespace
{
bool bStarted = false;

// The function-local static is built on first use, so no start-up order matters. It is empty until
// SetBreakableTwinFolder succeeds.
std::string& TwinFolder()
{
    static std::string Folder;
    return Folder;
}

// One physics asset per registered path, shared by every humanoid mesh that names it; made again
// only if it was freed.
UPhysicsAsset* GetHumanoidPhysicsAsset(UObject* Outer, const std::string& Path)
{
    static std::unordered_map<std::string, TWeakObjectPtr<UPhysicsAsset>> Cache;
    // The cache holds weak pointers, so it does not keep an asset alive. A new path gets an empty
    // entry here, which fails IsValid and is filled below.
    TWeakObjectPtr<UPhysicsAsset>& Cached = Cache[Path];
    if (!Cached.IsValid())
    {
        Cached = FProceduralHumanoid::CreatePhysicsAsset(Outer, FName(FSoftObjectPath(Path).GetAssetName()));
    }
    return Cached.Get();
}

// A stable 32-bit hash of a name (FNV-1a), for seeds that must not change between runs.
int32_t StableSeed(std::string_view Text)
{
    // The unsigned char loop variable keeps bytes above 127 from being sign-extended. The text "a"
    // gives 0xE40C292C, returned as -468965076.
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

    bStarted = true;
}

void FPhysicsModule::Shutdown()
{
    FEngineHooks::SetPhysicsSceneFactory(nullptr);
    bStarted = false;
}

bool FPhysicsModule::RegisterHumanoidMesh(std::string_view MeshPath, std::string_view PhysicsAssetPath)
{
    std::string Mesh;
    std::string Asset;
    // Equal paths are refused because two providers would then answer for one path. Nothing is
    // registered until both paths have passed.
    if (!FAssetRegistry::ResolveObjectPath(MeshPath, Mesh) ||
        !FAssetRegistry::ResolveObjectPath(PhysicsAssetPath, Asset) || Mesh == Asset)
    {
        return false;
    }
    FAssetRegistry::RegisterProvider(Asset,
                                     [Asset](UObject* Outer, const std::string& Path) -> UObject*
                                     { return Path == Asset ? GetHumanoidPhysicsAsset(Outer, Asset) : nullptr; });
    FAssetRegistry::RegisterProvider(Mesh,
                                     [Mesh, Asset](UObject* Outer, const std::string& Path) -> UObject*
                                     {
                                         if (Path != Mesh)
                                         {
                                             return nullptr;
                                         }
                                         USkeletalMesh* Made = FProceduralHumanoid::CreateSkeletalMesh(
                                             Outer, FName(FSoftObjectPath(Path).GetAssetName()));
                                         // Takes the asset from the same cache as the provider
                                         // above, so both routes yield one shared object.
                                         Made->SetPhysicsAsset(GetHumanoidPhysicsAsset(Outer, Asset));
                                         return Made;
                                     });
    return true;
}

bool FPhysicsModule::SetBreakableTwinFolder(std::string_view Folder)
{
    // A folder is valid when an asset path inside it is.
    if (Folder.size() < 2 || Folder.back() != '/' || !FAssetRegistry::IsValidPath(std::string(Folder) + "A.A"))
    {
        return false;
    }
    // Twins registered earlier keep their old path, since their providers captured it.
    TwinFolder() = Folder;
    return true;
}

const std::string& FPhysicsModule::GetBreakableTwinFolder()
{
    return TwinFolder();
}

bool FPhysicsModule::RegisterBreakableMesh(std::string_view MeshPath, int32_t ChunkCount)
{
    std::string ResolvedMesh;
    if (TwinFolder().empty() || !FAssetRegistry::ResolveObjectPath(MeshPath, ResolvedMesh))
    {
        return false;
    }
    const std::string Name = FSoftObjectPath(ResolvedMesh).GetAssetName();
    // With folder "/Game/Twins/" and a mesh named Crate this gives
    // "/Game/Twins/BM_Crate.BM_Crate".
    const std::string Twin = TwinFolder() + "BM_" + Name + ".BM_" + Name;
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
            // The source mesh is looked up when the twin is requested, so it need not be available
            // at registration.
            const UStaticMesh* Source = FAssetRegistry::Find<UStaticMesh>(ResolvedMesh);
            if (!Source)
            {
                return nullptr;
            }
            UBlastMesh* Blast = NewObject<UBlastMesh>(Outer, FName("BM_" + Name));
            // Seeding from the name gives a mesh the same seed in every run.
            if (!Blast->BuildFromStaticMesh(*Source, ChunkCount, StableSeed(Name)))
            {
                return nullptr;
            }
            return Blast;
        });
    return true;
}
