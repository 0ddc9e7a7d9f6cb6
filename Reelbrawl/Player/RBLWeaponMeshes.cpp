/*
 * Turns the model paths of the weapon kinds into arrays of mesh pointers indexed by ERBLWeapon.
 * Gun and item models are found separately, each set on its first request, and kept in one shared
 * record. The load functions copy a set out, so callers can't change the record.
 */
#include "Player/RBLWeaponTables.h"

#include "World/AssetRegistry.h"
#include "World/ProcessStatics.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"

#include <array>

namespace
{
// Sizes the arrays that are indexed by the enum's own value, so Count has to stay above every real
// kind.
constexpr int KindCount = static_cast<int>(ERBLWeapon::Count);

// Found once per process: the first call looks every path up, later calls copy. Tests that start
// a new game forget them (a process-wide test reset), as a new process would.
struct FFoundMeshes
{
    bool bGunsFound = false;
    bool bItemsFound = false;
    std::array<USkeletalMesh*, KindCount> Guns{};
    std::array<UStaticMesh*, KindCount> Items{};
};

FFoundMeshes& Found()
{
    static FFoundMeshes Meshes;
    // The initialiser runs once, so the reset is registered once. Its inner lambda calls Found()
    // only when the reset runs; calling it during this initialisation would re-enter the static.
    static const bool bResetRegistered = []
    {
        FProcessStatics::RegisterTestReset("RBLWeaponMeshes", [] { Found() = FFoundMeshes(); });
        return true;
    }();
    (void)bResetRegistered;
    return Meshes;
}

const std::array<USkeletalMesh*, KindCount>& FoundGunMeshes()
{
    FFoundMeshes& Meshes = Found();
    if (!Meshes.bGunsFound)
    {
        // Set whatever the lookups give, so a kind that ends up null is not looked up again on
        // later calls.
        Meshes.bGunsFound = true;
        for (int Kind = 0; Kind < KindCount; ++Kind)
        {
            const char* Path = RBLGunModelPath(static_cast<ERBLWeapon>(Kind));
            Meshes.Guns[Kind] =
                Path[0] != '\0' ? ConstructorHelpers::FObjectFinder<USkeletalMesh>(Path).Object : nullptr;
        }
    }
    return Meshes.Guns;
}

const std::array<UStaticMesh*, KindCount>& FoundItemMeshes()
{
    FFoundMeshes& Meshes = Found();
    if (!Meshes.bItemsFound)
    {
        Meshes.bItemsFound = true;
        for (int Kind = 0; Kind < KindCount; ++Kind)
        {
            const ERBLWeapon Weapon = static_cast<ERBLWeapon>(Kind);
            const char* Path = RBLItemModelPath(Weapon);
            const char* Fallback = RBLItemModelFallbackPath(Weapon);
            Meshes.Items[Kind] = nullptr;
            if (Path[0] == '\0')
            {
                continue;
            }
            // Without a fallback the path goes to the ordinary finder. With one, the optional
            // finder tries the preferred model first and the fallback is looked up only if that
            // gives null.
            if (Fallback[0] == '\0')
            {
                Meshes.Items[Kind] = ConstructorHelpers::FObjectFinder<UStaticMesh>(Path).Object;
                continue;
            }
            UStaticMesh* Preferred = ConstructorHelpers::FObjectFinderOptional<UStaticMesh>(Path).Get();
            Meshes.Items[Kind] =
                Preferred ? Preferred : ConstructorHelpers::FObjectFinder<UStaticMesh>(Fallback).Object;
        }
    }
    return Meshes.Items;
}
} // namespace

void RBLLoadGunMeshes(std::vector<USkeletalMesh*>& OutMeshes)
{
    const auto& Found = FoundGunMeshes();
    // Null entries are copied too, so an index in OutMeshes still equals the kind.
    OutMeshes.assign(Found.begin(), Found.end());
}

void RBLLoadItemMeshes(std::vector<UStaticMesh*>& OutMeshes)
{
    const auto& Found = FoundItemMeshes();
    OutMeshes.assign(Found.begin(), Found.end());
}

FTransform& RBLComputeItemGrip(FTransform& OutGrip, ERBLWeapon Kind, const UStaticMesh* Mesh, float& OutReach)
{
    // A null Mesh is measured as a default box.
    return RBLComputeItemGrip(OutGrip, Kind, Mesh ? Mesh->GetBoundingBox() : FBox(), OutReach);
}
