#pragma once

#include <cstdint>

// The cutting room's fixed tables: the six playback speeds of the desk, the eleven effects, the
// four looks and the four follow modes of a film camera. Every accessor clamps its index.

inline constexpr std::int32_t RBLSpeedCount = 6; // 0.1x, 0.25x, 0.5x, 1x, 2x, 4x
inline constexpr std::int32_t RBLNormalSpeedIndex = 3;
inline constexpr std::int32_t RBLEffectCount = 11; // EXPLOSION .. SOUND: GLASS
inline constexpr std::int32_t RBLLookCount = 4;    // NATURAL, ACTION, NOIR, HIGH CONTRAST
inline constexpr std::int32_t RBLFollowModeCount = 4;

float RBLSpeedFactor(std::int32_t Index);
// "0.1x" .. "4x".
const char* RBLSpeedLabel(std::int32_t Index);
// The index whose factor is Speed within 1e-8; -1 when none is.
std::int32_t RBLSpeedIndexOf(float Speed);

// "EXPLOSION" .. "SOUND: GLASS".
const char* RBLEffectName(std::int32_t Kind);
// Kinds 0 to 4 show particles (they get take-cache tracks); 5 to 10 are sounds only.
bool RBLEffectHasParticles(std::int32_t Kind);

// A look as a film camera's capture applies it. NATURAL overrides nothing.
struct FRBLLookSettings
{
    bool bOverride = false;
    float Saturation = 1.f;
    float Contrast = 1.f;
    float Vignette = 0.f;
};
FRBLLookSettings RBLLookSettings(std::int32_t Look);
const char* RBLLookName(std::int32_t Look);

// "THE ACTION", "THE LEAD", "THE CAST", "HOLD THIS AIM".
const char* RBLFollowModeName(std::int32_t Mode);
