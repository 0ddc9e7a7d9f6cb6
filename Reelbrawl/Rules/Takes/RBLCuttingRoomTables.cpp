/*
 * Keeps the cutting room's constant tables and reads them by index through one shared clamped
 * lookup, so an index out of range yields the first or last row instead of a read past the table.
 * The speed search goes the other way, from a factor to its index. Nothing here holds changing
 * state, so the functions can be called in any order.
 */
#include "Takes/RBLCuttingRoomTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
struct FSpeedRow
{
    float Factor;
    const char* Label;
};
// Row order is the index contract: RBLNormalSpeedIndex (3) has to keep landing on 1x.
constexpr std::array<FSpeedRow, RBLSpeedCount> Speeds{{
    {0.1f, "0.1x"},
    {0.25f, "0.25x"},
    {0.5f, "0.5x"},
    {1.0f, "1x"},
    {2.0f, "2x"},
    {4.0f, "4x"},
}};

constexpr std::array<const char*, RBLEffectCount> Effects{
    "EXPLOSION",      "BLOOD",       "SPARKS",        "GLASS BURST",       "DUST",
    "SOUND: CLAPPER", "SOUND: BOOM", "SOUND: WHOOSH", "SOUND: BONE CRACK", "SOUND: SCREAM",
    "SOUND: GLASS",
};

struct FLookRow
{
    const char* Name;
    FRBLLookSettings Settings;
};
constexpr std::array<FLookRow, RBLLookCount> Looks{{
    {"NATURAL", {false, 1.0f, 1.0f, 0.0f}},
    {"ACTION", {true, 1.2f, 1.2f, 0.5f}},
    {"NOIR", {true, 0.0f, 1.3f, 0.7f}},
    {"HIGH CONTRAST", {true, 1.1f, 1.5f, 0.3f}},
}};

constexpr std::array<const char*, RBLFollowModeCount> FollowModes{"THE ACTION", "THE LEAD", "THE CAST",
                                                                  "HOLD THIS AIM"};

template <typename T, size_t N> const T& Row(const std::array<T, N>& Table, std::int32_t Index)
{
    return Table[static_cast<size_t>(std::clamp<std::int32_t>(Index, 0, static_cast<std::int32_t>(N) - 1))];
}
} // namespace

float RBLSpeedFactor(std::int32_t Index)
{
    return Row(Speeds, Index).Factor;
}

const char* RBLSpeedLabel(std::int32_t Index)
{
    return Row(Speeds, Index).Label;
}

std::int32_t RBLSpeedIndexOf(float Speed)
{
    for (std::int32_t Index = 0; Index < RBLSpeedCount; ++Index)
    {
        // Floats near 0.25 and above are spaced wider than 1e-8, so those factors must match
        // exactly; 0.1 also accepts its immediate float neighbours.
        if (std::fabs(Speeds[static_cast<size_t>(Index)].Factor - Speed) <= 1e-8f)
        {
            return Index;
        }
    }
    return -1;
}

const char* RBLEffectName(std::int32_t Kind)
{
    return Row(Effects, Kind);
}

bool RBLEffectHasParticles(std::int32_t Kind)
{
    // Tests the raw kind without clamping: -1 gives false here, although RBLEffectName(-1) returns
    // EXPLOSION.
    return Kind >= 0 && Kind <= 4;
}

FRBLLookSettings RBLLookSettings(std::int32_t Look)
{
    return Row(Looks, Look).Settings;
}

const char* RBLLookName(std::int32_t Look)
{
    return Row(Looks, Look).Name;
}

const char* RBLFollowModeName(std::int32_t Mode)
{
    return Row(FollowModes, Mode);
}
