#pragma once

#include <cstdint>
#include <string_view>

// What kind of level is loaded, decided once at scene start from the map name.
enum class ERBLLevelKind : std::uint8_t
{
    Scene = 0,
    MainMenu = 1,
    Dojo = 2,
    ShootingRange = 3,
    BattingCage = 4,
};

// The kind of a level: the first of "MainMenu", "Dojo", "ShootingRange", "BattingCage" (in that
// order, without regard to case) found in the map name, else Scene; any level opened with the
// option "CombatPractice" (Options in the "?Key=Value" form) is a Dojo.
ERBLLevelKind RBLLevelKindFromMap(std::string_view MapName, std::string_view Options);
