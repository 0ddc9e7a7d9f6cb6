#pragma once

#include "Locations/RBLPlanEnums.h"

#include "Core/Vector.h"

#include <cstdint>
#include <string_view>

// Constant tables of the plan's vocabulary: names and texts of gags, themes, shapes and sides,
// the heat rules, the location modifiers, the theme templates every location is laid out from,
// and the sizes of the kit pieces the generator places. Every accessor clamps its index into
// its table, so no caller can read outside it. Kit and label texts of the templates are exact;
// an empty text means the row holds none.

// One of the six heat rules: a bit of a location's heat and its weight in the heat level.
struct FRBLHeatRule
{
    std::int32_t bit = 0;
    std::int32_t weight = 0;
    const char* title = "";
    const char* description = "";
};

// How a theme's location modifier changes a location (lights, tint, extra drums, moved cover).
struct FRBLLocationModifier
{
    const char* title = "";
    const char* description = "";
    std::int32_t sunPercent = 100;
    std::int32_t skyPercent = 100;
    std::uint8_t tint[3] = {255, 255, 255};
    std::int32_t drums = 0;
    std::int32_t movedCover = 0;
    const char* drumHint = "";
};

// The layout template of a theme. The plan builder works on a copy that a non-room shape may change.
struct FRBLThemeTemplate
{
    ERBLTheme theme = ERBLTheme::Warehouse;
    std::int32_t depthMin = 0; // room depth across the set (y), cm
    std::int32_t depthMax = 0;
    std::int32_t lengthMin = 0; // room length along the set (x), cm
    std::int32_t lengthMax = 0;
    std::int32_t height = 0; // room height, 0 for the open-air themes
    std::uint8_t roofed = 0;
    std::uint8_t openAir = 0;
    const char* floorKit = "";
    const char* wallKit = "";
    const char* ceilingKit = "";
    const char* doorKits[5] = {"", "", "", "", ""}; // by ERBLSide
    const char* doorLabels[5] = {"", "", "", "", ""};
    const char* coverKitA = "";
    const char* coverLabelA = "";
    const char* coverKitB = "";
    const char* coverLabelB = "";
    const char* blockKit = "";
    const char* dressingKits[3] = {"", "", ""};
    const char* platformKit = ""; // empty where the theme has no platform
    const char* platformLabel = "";
    std::int32_t platformHeight = 0;
    std::uint8_t sunColor[3] = {255, 255, 255};
    std::int32_t sunIntensity = 0;
    std::uint8_t skyColor[3] = {255, 255, 255};
    std::int32_t skyIntensity = 0;
    std::int32_t sunYaw = 0;
    std::int32_t sunPitch = 0;
    std::uint32_t gagMask = 0;                   // bit g set when gag g may be drawn
    const char* areas[5] = {"", "", "", "", ""}; // setups 0..3 (index mod 4), then the final stand
};

struct FRBLKitPieceSize
{
    const char* name = "";
    FVector size = FVector(100.0);
};

// Texts; an index above the last entry reads the last entry.
const char* RBLGagName(std::int32_t Gag);
const char* RBLGagDescription(std::int32_t Gag);
const char* RBLThemeName(std::int32_t Theme);
const char* RBLThemeTitle(std::int32_t Theme);
const char* RBLSetShapeName(std::int32_t Shape);
const char* RBLSideName(std::int32_t Side);
// Appended to a setup's hint; begins with a blank, or is empty (Room, Rooftops).
const char* RBLShapeHintSuffix(std::int32_t Shape);
// Label of the glass panes the builder puts up in a theme.
const char* RBLGlassName(std::int32_t Theme);
// Name of the wave group a run level (1..5, clamped) brings in.
const char* RBLWaveGroupName(std::int32_t RunLevel);

inline const char* RBLGagName(ERBLGag Gag)
{
    return RBLGagName(static_cast<std::int32_t>(Gag));
}
inline const char* RBLGagDescription(ERBLGag Gag)
{
    return RBLGagDescription(static_cast<std::int32_t>(Gag));
}
inline const char* RBLThemeName(ERBLTheme Theme)
{
    return RBLThemeName(static_cast<std::int32_t>(Theme));
}
inline const char* RBLThemeTitle(ERBLTheme Theme)
{
    return RBLThemeTitle(static_cast<std::int32_t>(Theme));
}
inline const char* RBLSetShapeName(ERBLSetShape Shape)
{
    return RBLSetShapeName(static_cast<std::int32_t>(Shape));
}
inline const char* RBLSideName(ERBLSide Side)
{
    return RBLSideName(static_cast<std::int32_t>(Side));
}
inline const char* RBLShapeHintSuffix(ERBLSetShape Shape)
{
    return RBLShapeHintSuffix(static_cast<std::int32_t>(Shape));
}
inline const char* RBLGlassName(ERBLTheme Theme)
{
    return RBLGlassName(static_cast<std::int32_t>(Theme));
}

// A theme name (without regard to case) or a number (an optional sign, digits, at most one
// decimal point; its whole part clamped to 0..6). False, with OutTheme unchanged, otherwise.
bool RBLParseTheme(std::string_view Text, std::uint8_t& OutTheme);
bool RBLParseTheme(std::string_view Text, ERBLTheme& OutTheme);

// The six heat rules in bit order 1, 2, 4, 8, 16, 32.
extern const FRBLHeatRule RBLHeatRules[6];
// Heat bits that run levels 1..6 switch on for good, in order.
extern const std::int32_t RBLForcedHeatOrder[6];

// Rows by clamped index (heat 0..5, theme 0..6); never null.
const FRBLHeatRule* RBLGetHeatRule(std::int32_t Index);
const FRBLThemeTemplate* RBLGetThemeTemplate(std::int32_t Theme);
const FRBLLocationModifier* RBLGetLocationModifier(std::int32_t Theme);
inline const FRBLThemeTemplate* RBLGetThemeTemplate(ERBLTheme Theme)
{
    return RBLGetThemeTemplate(static_cast<std::int32_t>(Theme));
}
inline const FRBLLocationModifier* RBLGetLocationModifier(ERBLTheme Theme)
{
    return RBLGetLocationModifier(static_cast<std::int32_t>(Theme));
}

// Size of a kit piece (cm) by name without regard to case; 100 x 100 x 100 for an unknown name.
FVector RBLKitPieceSize(std::string_view PieceName);
