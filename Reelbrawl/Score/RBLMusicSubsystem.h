#pragma once

#include "World/WorldSubsystem.h"

// The world's adaptive score: its clock follows the game's time scale. Made with game and
// play-in-editor worlds only.
class URBLMusicSubsystem : public UWorldSubsystem
{
public:
    using Super = UWorldSubsystem;

    URBLMusicSubsystem() = default;

    // Null for a null context, an object without a world, or a world of another type.
    static URBLMusicSubsystem* Get(const UObject* WorldContext);

    bool DoesSupportWorldType(EWorldType::Type WorldType) const override;

    // Advances the score clock once per frame (called by the time subsystem). Scale is the game's
    // time scale (or the film's speed in the cutting room); the clock stands while bPaused.
    void Advance(double DeltaSeconds, float Scale, bool bPaused);
};
