#pragma once

#include "Core/Color.h"

#include <cstdint>
#include <string_view>

// One of the seven built-in door styles: how its leaves move, its three colours, its surface and
// how many hits it takes.
struct FRBLDoorStyle
{
    const char* Name;
    int32_t MotionKind; // 1 two swinging leaves, 2 one, 3 two sliding, 4 rolling up, 5 a tilting arm
    FLinearColor LeafColor;
    FLinearColor AccentColor;
    FLinearColor TrimColor;
    float Metallic;
    float Roughness;
    int32_t HitPoints;
    int32_t BreakMaterial; // 0 wood, 1 metal, 2 glass
};

// The style of that name (case ignored); null for a name not in the table.
const FRBLDoorStyle* RBLFindDoorStyle(std::string_view Name);

// A leaf's glass opening as fractions of the leaf width from the hinge (X0, X1) and of the door's
// height from the floor (Y0, Y1).
struct FRBLGlassOpening
{
    float X0 = 0.f;
    float X1 = 0.f;
    float Y0 = 0.f;
    float Y1 = 0.f;
    bool bGlass = false;
};

// The opening a swinging style shows without a kit: "Window" its large one, other one-leaf styles a
// small high one, two-leaf styles a wide upper one.
FRBLGlassOpening RBLDefaultGlassOpening(std::string_view StyleName, int32_t MotionKind);
