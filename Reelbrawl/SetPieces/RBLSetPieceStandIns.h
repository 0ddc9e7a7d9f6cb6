#pragma once

// Stand-ins for the assets the set pieces and the test stage name, registered with the asset
// registry under the game's object paths: the barrel's drum (a painted steel drum with two rolling
// hoops, 100 cm across and tall like the engine's cylinder, so the barrel's scale gives a real
// drum's size), the red and ivory clapperboard paints, and the test stage's surfaces (floor,
// backdrop, crate, table, glass). Registering again replaces them with equal ones.
void RBLRegisterSetPieceStandIns();

// Object paths of the stand-in materials the test stage's map names.
namespace RBLStageMaterials
{
inline constexpr const char* Floor = "/Game/RBL/Materials/Stage/MI_RBL_StageFloor.MI_RBL_StageFloor";
inline constexpr const char* Backdrop = "/Game/RBL/Materials/Stage/MI_RBL_StageBackdrop.MI_RBL_StageBackdrop";
inline constexpr const char* Crate = "/Game/RBL/Materials/Stage/MI_RBL_StageCrate.MI_RBL_StageCrate";
inline constexpr const char* Table = "/Game/RBL/Materials/Stage/MI_RBL_StageTable.MI_RBL_StageTable";
inline constexpr const char* Glass = "/Game/RBL/Materials/Stage/MI_RBL_StageGlass.MI_RBL_StageGlass";
} // namespace RBLStageMaterials
