#pragma once

#include "Player/RBLWeapon.h"

// The names the player reads for each weapon kind (item labels, plan pickups, the HUD).

// Text shown to the player; "BARE HANDS" for None, Count and any value outside 1..23.
const char* RBLWeaponDisplayName(ERBLWeapon Kind);
