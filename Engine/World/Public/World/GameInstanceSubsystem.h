#pragma once

#include "World/Subsystem.h"

class UGameInstance;

// A subsystem that lives as long as the game instance: the whole process, across level changes.
class UGameInstanceSubsystem : public USubsystem
{
public:
    using Super = USubsystem;

    UGameInstance* GetGameInstance() const;
    // The game instance's current world (changes with each level).
    UWorld* GetWorld() const override;
};
