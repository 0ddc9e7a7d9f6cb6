/*
 * Gives the physics module and the map code the game's content locations: four cast meshes sharing
 * one physics asset, the folder of breakable twins and the folder for short map names.
 */
#include "SceneFlow/RBLContentPaths.h"

#include "Physics/PhysicsModule.h"

#include "World/MapFile.h"

namespace
{
// The cast's bodies: one generated humanoid under every mesh path the cast names.
constexpr const char* HumanoidMeshes[] = {
    "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt",
    "/Game/RBL/Characters/SK_RBL_Terrorist.SK_RBL_Terrorist",
    "/Game/RBL/Characters/SK_RBL_Civilian.SK_RBL_Civilian",
    "/Game/RBL/Characters/SK_RBL_Lead.SK_RBL_Lead",
};
constexpr const char* HumanoidPhysicsAsset = "/Game/RBL/Characters/PA_RBL_Humanoid.PA_RBL_Humanoid";
} // namespace

void RBLRegisterContentPaths()
{
    // Another cast body needs only its path added to HumanoidMeshes.
    for (const char* Mesh : HumanoidMeshes)
    {
        FPhysicsModule::RegisterHumanoidMesh(Mesh, HumanoidPhysicsAsset);
    }
    FPhysicsModule::SetBreakableTwinFolder("/Game/RBL/Blast/");
    FMapFile::SetShortNameFolder("/Game/RBL/Maps/");
}
