#pragma once

#include <cstdint>

class UObject;

// What the game mode calls of the generated-set code while a level runs. Until the set spawner
// is built they leave the world as it is.

// Merges repeated plain static-mesh actors into instanced holders (unless "rbl.HISM" is 0).
void RBLInstanceStaticScenery(UObject* World);
// Shows the film crew of the shown setup when bShow, hides all of it otherwise.
void RBLSetCrewVisible(UObject* World, bool bShow);
// Hides every actor of another setup of the generated location; -1 shows everything.
void RBLShowOnlySetup(UObject* World, int32_t SetupIndex);
