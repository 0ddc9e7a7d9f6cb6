#pragma once

#include "World/Object.h"
#include "World/Subsystem.h"

class UEngine;
class UWorld;

// The running game across levels: made once when the engine starts, it holds the game-instance
// subsystems (made in Init, in dependency order) until Shutdown. The current world changes with
// each level.
class UGameInstance : public UObject
{
public:
    using Super = UObject;

    UGameInstance();
    ~UGameInstance() override;

    // Makes the game-instance subsystems. Called once by the engine.
    virtual void Init();
    // Deinitialises the subsystems (reverse order). Called once by the engine.
    virtual void Shutdown();

    UWorld* GetWorld() const override { return World; }

    template <class T> T* GetSubsystem() const { return Subsystems.GetSubsystem<T>(); }
    template <class T> static T* GetSubsystem(const UGameInstance* GameInstance)
    {
        return GameInstance ? GameInstance->GetSubsystem<T>() : nullptr;
    }

    // Internal: the engine sets the current world.
    void SetWorld(UWorld* InWorld) { World = InWorld; }
    void SetEngine(UEngine* InEngine) { Engine = InEngine; }

private:
    UWorld* World = nullptr;
    UEngine* Engine = nullptr;
    FSubsystemCollectionBase Subsystems;
    bool bInitialized = false;
};
