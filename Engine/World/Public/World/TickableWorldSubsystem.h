#pragma once

#include "World/WorldSubsystem.h"

// Stat identifier placeholder for the tickable interface (there is no stats system).
struct TStatId
{
};

// A world subsystem ticked once per frame, after the actors of the post-physics group and before
// the post-update group, with the world's undilated frame delta. Tickable subsystems tick in the
// order they were initialised.
class UTickableWorldSubsystem : public UWorldSubsystem
{
public:
    using Super = UWorldSubsystem;

protected:
    // Only subclasses are made (this class itself is never created as a subsystem).
    UTickableWorldSubsystem() = default;

public:
    virtual void Tick(float DeltaTime) { (void)DeltaTime; }
    virtual bool IsTickable() const { return true; }
};
