#pragma once

// The object paths of the assets the set pieces name: glass, props, doors, entrances and their
// sounds and effects. Each class looks its assets up once per process.
namespace RBLSetPieceAssets
{
// Code that scales this cube counts on its 100 cm edges: the props table divides its sizes by 100.
// The path is also registered as a breakable mesh, so crates made of it can burst.
inline constexpr const char* Cube = "/Engine/BasicShapes/Cube.Cube";
inline constexpr const char* Sphere = "/Engine/BasicShapes/Sphere.Sphere";
inline constexpr const char* Cone = "/Engine/BasicShapes/Cone.Cone";
inline constexpr const char* Cylinder = "/Engine/BasicShapes/Cylinder.Cylinder";

// Glass.
inline constexpr const char* GlassShardMesh = "/Game/RBL/Meshes/SM_RBL_GlassShard.SM_RBL_GlassShard";
inline constexpr const char* GlassEdgesMesh = "/Game/RBL/Meshes/SM_RBL_GlassEdges.SM_RBL_GlassEdges";
inline constexpr const char* Overlay = "/Game/RBL/Materials/M_RBL_Overlay.M_RBL_Overlay";

// Shared materials.
inline constexpr const char* Flat = "/Game/RBL/Materials/M_RBL_Flat.M_RBL_Flat";
inline constexpr const char* MenuFloor = "/Game/RBL/Materials/MI_RBL_MenuFloor.MI_RBL_MenuFloor";
inline constexpr const char* Emissive = "/Game/RBL/Materials/M_RBL_Emissive.M_RBL_Emissive";
inline constexpr const char* DojoWood = "/Game/RBL/Materials/MI_RBL_DojoWood.MI_RBL_DojoWood";

// Sounds.
inline constexpr const char* BreakWood = "/Game/RBL/Audio/SW_RBL_BreakWood.SW_RBL_BreakWood";
inline constexpr const char* BreakMetal = "/Game/RBL/Audio/SW_RBL_BreakMetal.SW_RBL_BreakMetal";
inline constexpr const char* BreakGlass = "/Game/RBL/Audio/SW_RBL_BreakGlass.SW_RBL_BreakGlass";
inline constexpr const char* Explosion = "/Game/RBL/Audio/SW_RBL_Explosion.SW_RBL_Explosion";
inline constexpr const char* Footsteps = "/Game/RBL/Audio/SW_RBL_Footsteps.SW_RBL_Footsteps";
inline constexpr const char* RifleRaise = "/Game/MilitaryWeapDark/Sound/Rifle/Rifle_Raise_Cue.Rifle_Raise_Cue";

// Props.
inline constexpr const char* PropsTableMesh = "/Game/RBL/Meshes/Props/SM_RBL_PropsTable.SM_RBL_PropsTable";
// The folder of the fractured twins ("BM_<mesh name>") of breakable meshes.
inline constexpr const char* BlastFolder = "/Game/RBL/Blast/";

// Effects: bullet impacts and breaks by surface, and the barrel's blast.
inline constexpr const char* FxSparks = "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Sparks/P_Sparks_B.P_Sparks_B";
inline constexpr const char* FxHitWood = "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Hit/P_Wood.P_Wood";
inline constexpr const char* FxHitRubber = "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Hit/P_Rubber.P_Rubber";
inline constexpr const char* FxHitConcrete =
    "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Hit/P_Concrete.P_Concrete";
inline constexpr const char* FxHitCeramic = "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Hit/P_Ceramic.P_Ceramic";
inline constexpr const char* FxBreakMetal =
    "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Destruction/P_Destruction_Metal.P_Destruction_Metal";
inline constexpr const char* FxBreakWood =
    "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Destruction/P_Destruction_Wood.P_Destruction_Wood";
inline constexpr const char* FxBreakCeramic =
    "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Destruction/P_Destruction_Ceramic.P_Destruction_Ceramic";
inline constexpr const char* FxBreakConcrete =
    "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Destruction/P_Destruction_Concrete.P_Destruction_Concrete";
inline constexpr const char* FxBreakGlass =
    "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Destruction/P_Destruction_Glass.P_Destruction_Glass";
inline constexpr const char* FxExplosion =
    "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Explosion/P_Explosion_Big_A.P_Explosion_Big_A";

// Entrances.
inline constexpr const char* ReadableFont = "/Game/RBL/Fonts/F_RBL_Readable.F_RBL_Readable";
} // namespace RBLSetPieceAssets
