#pragma once

#include "SceneFlow/RBLLevelKind.h"

#include "Player/RBLWeapon.h"

#include <array>
#include <cstddef>
#include <cstdint>

// One event of the menu script's timeline on a menu or practice level, at At seconds: a
// screenshot, button presses (0 none) in order, the right hand's item, and the dojo's takedown.
struct FRBLMenuEvent
{
    float At = 0.f;
    const char* Shot = nullptr;
    std::array<int32_t, 3> Presses{};
    bool bSetWeapon = false;
    ERBLWeapon Weapon = ERBLWeapon::None;
    bool bTakedown = false;
};

// The events of a level kind in time order; the last one ends the timeline. Empty for a story scene.
struct FRBLMenuTimeline
{
    const FRBLMenuEvent* Events = nullptr;
    size_t Count = 0;
};

FRBLMenuTimeline RBLGetMenuTimeline(ERBLLevelKind Kind);
