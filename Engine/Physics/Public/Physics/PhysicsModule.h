#pragma once

#include <cstdint>
#include <string_view>

// Start-up of the physics module: registers the Bullet physics-scene factory with the engine hooks,
// the module's classes with the class registry, and its generated assets with the asset registry:
// the humanoid skeletal meshes ("/Game/RBL/Characters/SK_RBL_Stunt", "SK_RBL_Terrorist",
// "SK_RBL_Civilian", "SK_RBL_Lead") and their physics asset. Call once per process before worlds are
// made; calling again registers the same things again (harmless).
struct FPhysicsModule
{
    static void Startup();
    // Clears the physics-scene factory: worlds made later have no physics.
    static void Shutdown();
    static bool IsStarted();

    // Makes the mesh at MeshPath breakable: its fractured twin "/Game/RBL/Blast/BM_<Name>.BM_<Name>"
    // (Name = the mesh's asset name) is built on first lookup from the mesh's hull, cut into ChunkCount
    // fragments with a seed from the name. False when the path is refused.
    static bool RegisterBreakableMesh(std::string_view MeshPath, int32_t ChunkCount = 12);
    // The twin's object path for a mesh asset name ("SM_Crate" -> "/Game/RBL/Blast/BM_SM_Crate.BM_SM_Crate").
    static std::string_view GetBlastFolder() { return "/Game/RBL/Blast/"; }
};
