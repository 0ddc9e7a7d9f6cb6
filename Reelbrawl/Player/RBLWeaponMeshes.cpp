#include "Player/RBLWeaponTables.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"

#include <array>

namespace
{
constexpr int KindCount = static_cast<int>(ERBLWeapon::Count);

// Found once per process: the first call looks every path up, later calls copy.
const std::array<USkeletalMesh*, KindCount>& FoundGunMeshes()
{
    static const std::array<USkeletalMesh*, KindCount> Found = []
    {
        std::array<USkeletalMesh*, KindCount> Meshes{};
        for (int Kind = 0; Kind < KindCount; ++Kind)
        {
            const char* Path = RBLGunModelPath(static_cast<ERBLWeapon>(Kind));
            if (Path[0] != '\0')
            {
                Meshes[Kind] = ConstructorHelpers::FObjectFinder<USkeletalMesh>(Path).Object;
            }
        }
        return Meshes;
    }();
    return Found;
}

const std::array<UStaticMesh*, KindCount>& FoundItemMeshes()
{
    static const std::array<UStaticMesh*, KindCount> Found = []
    {
        std::array<UStaticMesh*, KindCount> Meshes{};
        for (int Kind = 0; Kind < KindCount; ++Kind)
        {
            const ERBLWeapon Weapon = static_cast<ERBLWeapon>(Kind);
            const char* Path = RBLItemModelPath(Weapon);
            const char* Fallback = RBLItemModelFallbackPath(Weapon);
            if (Path[0] == '\0')
            {
                continue;
            }
            if (Fallback[0] == '\0')
            {
                Meshes[Kind] = ConstructorHelpers::FObjectFinder<UStaticMesh>(Path).Object;
                continue;
            }
            UStaticMesh* Preferred = ConstructorHelpers::FObjectFinderOptional<UStaticMesh>(Path).Get();
            Meshes[Kind] = Preferred ? Preferred : ConstructorHelpers::FObjectFinder<UStaticMesh>(Fallback).Object;
        }
        return Meshes;
    }();
    return Found;
}
} // namespace

void RBLLoadGunMeshes(std::vector<USkeletalMesh*>& OutMeshes)
{
    const auto& Found = FoundGunMeshes();
    OutMeshes.assign(Found.begin(), Found.end());
}

void RBLLoadItemMeshes(std::vector<UStaticMesh*>& OutMeshes)
{
    const auto& Found = FoundItemMeshes();
    OutMeshes.assign(Found.begin(), Found.end());
}

FTransform& RBLComputeItemGrip(FTransform& OutGrip, ERBLWeapon Kind, const UStaticMesh* Mesh, float& OutReach)
{
    return RBLComputeItemGrip(OutGrip, Kind, Mesh ? Mesh->GetBoundingBox() : FBox(), OutReach);
}
