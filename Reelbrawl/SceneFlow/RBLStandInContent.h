#pragma once

// Stand-ins for the assets the scene flow names (sounds, the overlay material, impact effects),
// registered with the asset registry under the game's object paths. Registering again replaces
// them with equal ones.
void RBLRegisterSceneFlowStandIns();
