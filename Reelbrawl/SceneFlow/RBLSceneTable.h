#pragma once

#include "Player/RBLWeapon.h"

#include <cstdint>
#include <string_view>

// One of the fifteen hand-made scenes: its map, the part of a map name that identifies it, the
// slate's title and brief, and the scene's rules. Generated locations use no row (their level
// matches none and keeps row 0, which carries no rules).
struct FRBLSceneInfo
{
    const char* MapPath;    // object path of the scene's map, used to open it
    const char* ShortName;  // the part of a map name that identifies the scene
    const char* Title;      // in capitals: slate, menus, "NEXT SCENE:  %s"
    const char* Brief;      // one line on the slate
    int32_t Rounds;         // rounds the lead may fire in a take; 0 unlimited
    float VipSeconds;       // scaled seconds of action after which a standing VIP reaches cover; 0 no clock
    ERBLWeapon StartWeapon; // put in the lead's main hand at every take start; None nothing
};

inline constexpr int32_t RBLSceneCount = 15;

// The row at Index, clamped to 0..14.
const FRBLSceneInfo& RBLGetSceneInfo(int32_t Index);

// The last row whose short name occurs in the map name (compared without regard to case); 0 when
// none does.
int32_t RBLPickSceneIndex(std::string_view MapName);

// Whether the map of the row exists; false outside 0..14.
bool RBLSceneMapExists(int32_t SceneIndex);
