#pragma once

#include "Audio/SoundStandIn.h"
#include "Core/Color.h"

#include "World/Material.h"

#include <cstdint>
#include <span>
#include <string>

// Stand-ins for the assets the scene flow names (sounds, the overlay material, impact effects),
// registered with the asset registry under the game's object paths. Registering again replaces
// them with equal ones.
void RBLRegisterSceneFlowStandIns();

// One row of a stand-in sound table.
struct FRBLStandInSound
{
    const char* Path;
    ESoundStandInKind Kind;
    float Duration;
    float StartHz;
    float EndHz;
    float Decay;
    float Brightness;
    float Volume;
};

// Registers every row as a generated sound, seeded FirstSeed, FirstSeed + 1, ... in table order.
void RBLRegisterStandInSounds(std::span<const FRBLStandInSound> Sounds, uint32_t FirstSeed);

// A short burst of Count small sprites of one colour thrown away from the point and falling:
// they live LifeMin to LifeMax seconds, leave at SpeedMin to SpeedMax cm/s and are Size / 2 to Size
// across.
void RBLRegisterBurstEffect(const char* Path, const FLinearColor& Color, int32_t Count, float Duration, float LifeMin,
                            float LifeMax, float SpeedMin, float SpeedMax, float Size);

// A lit stand-in material of one colour (translucent ones with the given opacity); null when the
// path cannot hold a new asset.
UMaterial* RBLMakeStandInMaterial(const std::string& Path, const FLinearColor& Color, EBlendMode Blend = BLEND_Opaque,
                                  float Opacity = 1.f);
