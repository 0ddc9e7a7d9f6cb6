#pragma once

#include "World/EngineTypes.h"
#include "World/Subsystem.h"

class UWorld;

// A subsystem made with each world whose type it supports, and freed with the world.
class UWorldSubsystem : public USubsystem
{
public:
    using Super = USubsystem;

protected:
    // Only subclasses are made (this class itself is never created as a subsystem).
    UWorldSubsystem() = default;

public:
    UWorld* GetWorld() const override;

    // The base asks DoesSupportWorldType with the world's type.
    bool ShouldCreateSubsystem(UObject* Outer) const override;
    // Game, editor and play-in-editor worlds by default.
    virtual bool DoesSupportWorldType(EWorldType::Type WorldType) const;
    // After every world subsystem is initialised.
    virtual void PostInitialize() {}
    // When the world begins play, before the actors' BeginPlay.
    virtual void OnWorldBeginPlay(UWorld& InWorld) { (void)InWorld; }
};
