/*
 * Answers two independent questions about door styles: the constant row stored under a name, and
 * the glass opening for a style name and motion kind. The rows live for the whole run, so a
 * returned pointer needs no owner, but callers must handle null for an unmatched name.
 */
#include "SetPieces/RBLDoorStyle.h"

#include "Core/StringUtil.h"

namespace
{
constexpr FRBLDoorStyle Styles[] = {
    {"Door_Double",
     1,
     {0.3f, 0.17f, 0.08f, 1.f},
     {0.5f, 0.62f, 0.68f, 1.f},
     {0.05f, 0.05f, 0.06f, 1.f},
     0.f,
     0.6f,
     3,
     0},
    {"Gate", 1, {0.09f, 0.15f, 0.1f, 1.f}, {0.75f, 0.58f, 0.07f, 1.f}, {0.04f, 0.05f, 0.04f, 1.f}, 0.5f, 0.5f, 5, 1},
    {"Window", 1, {0.8f, 0.8f, 0.76f, 1.f}, {0.42f, 0.66f, 0.85f, 1.f}, {0.55f, 0.55f, 0.52f, 1.f}, 0.f, 0.4f, 1, 2},
    {"Stairwell",
     2,
     {0.4f, 0.07f, 0.05f, 1.f},
     {0.58f, 0.68f, 0.66f, 1.f},
     {0.07f, 0.07f, 0.08f, 1.f},
     0.3f,
     0.5f,
     4,
     1},
    {"Lift", 3, {0.56f, 0.58f, 0.61f, 1.f}, {0.18f, 0.19f, 0.21f, 1.f}, {0.1f, 0.1f, 0.11f, 1.f}, 0.8f, 0.35f, 5, 1},
    {"Door_Roller",
     4,
     {0.44f, 0.47f, 0.51f, 1.f},
     {0.78f, 0.62f, 0.08f, 1.f},
     {0.2f, 0.21f, 0.23f, 1.f},
     0.6f,
     0.45f,
     6,
     1},
    {"Ramp", 5, {0.88f, 0.88f, 0.85f, 1.f}, {0.8f, 0.07f, 0.04f, 1.f}, {0.8f, 0.07f, 0.04f, 1.f}, 0.2f, 0.5f, 2, 1},
};
} // namespace

const FRBLDoorStyle* RBLFindDoorStyle(std::string_view Name)
{
    for (const FRBLDoorStyle& Style : Styles)
    {
        if (FStringUtil::EqualsIgnoreCase(Style.Name, Name))
        {
            return &Style;
        }
    }
    return nullptr;
}

FRBLGlassOpening RBLDefaultGlassOpening(std::string_view StyleName, int32_t MotionKind)
{
    // Tested before the motion kind, because the Window row has MotionKind 1 and would otherwise
    // get the two-leaf opening, 0.19 to 0.81 across instead of 0.11 to 0.89.
    if (FStringUtil::EqualsIgnoreCase(StyleName, "Window"))
    {
        return {0.11f, 0.89f, 0.21f, 0.91f, true};
    }
    if (MotionKind == 2)
    {
        return {0.56f, 0.84f, 0.6f, 0.8f, true};
    }
    return {0.19f, 0.81f, 0.57f, 0.88f, true};
}
