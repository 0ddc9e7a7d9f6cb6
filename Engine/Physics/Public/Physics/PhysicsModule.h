#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Start-up of the physics module: registers the Bullet physics-scene factory with the engine hooks
// and the module's classes with the class registry. The game registers its generated assets at its
// own start-up with the calls below (the engine knows none of the game's paths). Call once per
// process before worlds are made; calling again registers the same things again (harmless).
struct FPhysicsModule
{
    static void Startup();
    // Clears the physics-scene factory: worlds made later have no physics.
    static void Shutdown();

    // Registers the stand-in humanoid (FProceduralHumanoid) as the skeletal mesh at MeshPath, made on
    // first lookup, with the physics asset at PhysicsAssetPath (one asset for every mesh that names
    // the same path). False when a path is refused.
    static bool RegisterHumanoidMesh(std::string_view MeshPath, std::string_view PhysicsAssetPath);

    // The folder breakable meshes' fractured twins are found in ("/Game/Props/Blast/"): a path
    // ending in "/". False (folder unchanged) when refused. Empty until set.
    static bool SetBreakableTwinFolder(std::string_view Folder);
    static const std::string& GetBreakableTwinFolder();
    // Makes the mesh at MeshPath breakable: its fractured twin "<folder>BM_<Name>.BM_<Name>" (Name =
    // the mesh's asset name) is built on first lookup from the mesh's hull, cut into ChunkCount
    // fragments with a seed from the name. False when the path is refused or no folder is set.
    static bool RegisterBreakableMesh(std::string_view MeshPath, int32_t ChunkCount = 12);
};
