#pragma once

#include "World/Class.h"
#include "World/Object.h"
#include "World/Url.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class AGameModeBase;
class UGameInstance;
class UWorld;
struct FMapData;

// The engine: one game instance for the process and the current world. It runs a frame (begin-frame
// hooks, world tick, end-frame hooks, garbage collection) and, at the end of the frame that asked,
// the pending level change: the old world ends play and is freed (game-instance subsystems stay),
// the new map is loaded into a new world, which begins play.
class UEngine : public UObject
{
public:
    using Super = UObject;

    UEngine();
    ~UEngine() override;

    // Makes the game instance of GameInstanceClass (UGameInstance when null) and its subsystems.
    bool Init(UClass* GameInstanceClass = nullptr);
    // Ends the world and the game instance.
    void PreExit();

    UGameInstance* GetGameInstance() const { return GameInstance.get(); }
    // The current game world; null before the first level.
    UWorld* GetCurrentWorld() const { return World.get(); }

    // ---- levels ----
    // Opens a level now (between frames). False with a sentence when the map does not exist or the
    // game mode refuses it; the current world then stays.
    [[nodiscard]] bool Browse(const FURL& URL, std::string& OutError);
    // Opens a level from map data built in code (tests, generated maps).
    [[nodiscard]] bool BrowseMapData(const FMapData& Map, const FURL& URL, std::string& OutError);
    // Requests a level change, performed at the end of the current frame (the last request wins).
    void SetClientTravel(std::string_view URL);
    // Levels opened so far and the last open error (empty when the last open worked).
    int32_t GetLevelChangeCount() const { return LevelChanges; }
    const std::string& GetLastTravelError() const { return LastTravelError; }

    // The game mode class used when a map names none: this engine's override, else the project's
    // global default (set by the game module's start-up), else AGameModeBase.
    void SetDefaultGameModeClass(UClass* Class) { DefaultGameMode = Class; }
    UClass* GetDefaultGameModeClass() const;

    // ---- frame ----
    // One frame of DeltaSeconds (application frame time).
    void Tick(float DeltaSeconds);

    // ---- quit ----
    void RequestExit() { bExitRequested = true; }
    bool IsExitRequested() const { return bExitRequested; }

private:
    [[nodiscard]] bool LoadMap(const FMapData& Map, const FURL& URL, std::string& OutError);
    void TearDownWorld(int Reason);

    std::unique_ptr<UGameInstance> GameInstance;
    std::unique_ptr<UWorld> World;
    std::string PendingTravel;
    std::string LastTravelError;
    UClass* DefaultGameMode = nullptr;
    uint64_t FrameCounter = 0;
    int32_t LevelChanges = 0;
    bool bExitRequested = false;
};

// The running engine; null before start-up and after shut-down.
extern UEngine* GEngine;
// Frames run by the engine since the process started.
extern uint64_t GFrameCounter;
