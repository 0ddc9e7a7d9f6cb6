#pragma once

#include "World/Subsystem.h"

class UGameInstance;

// A subsystem that lives as long as the game instance: the whole process, across level changes.
class UGameInstanceSubsystem : public USubsystem
{
public:
    using Super = USubsystem;

protected:
    // Only subclasses are made (this class itself is never created as a subsystem).
    UGameInstanceSubsystem() = default;

public:
    UGameInstance* GetGameInstance() const;
    // The game instance's current world (changes with each level).
    UWorld* GetWorld() const override;
};
