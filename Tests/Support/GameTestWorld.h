#pragma once

#include "World/Class.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/GameInstance.h"
#include "World/World.h"

#include "Support/PrivateGameFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FMapData;

// How a test game boots.
struct FGameTestOptions
{
    // Seconds per frame (fixed step).
    double FixedDeltaSeconds = 1.0 / 90.0;
    // The game's command line for the test (what the automation runner would set).
    std::string CommandLine;
    UClass* GameInstanceClass = nullptr;
    // The game mode a map gets when it names none (AGameModeBase when null).
    UClass* DefaultGameModeClass = nullptr;
    // Module start-ups to run before the engine starts (physics, render, game, ...). The world
    // module's own start-up always runs.
    std::vector<std::function<void()>> ModuleStartups;
};

// A headless game for one test: the engine, its game instance and the current world, stepped at a
// fixed delta. Saved data and user settings go to a fresh temporary folder (FPrivateGameFolders).
// The destructor shuts the engine down, resets process-wide statics (FProcessStatics), restores the
// environment and removes the folder, so tests do not leak state.
class FGameTestWorld
{
public:
    explicit FGameTestWorld(const FGameTestOptions& Options = {});
    ~FGameTestWorld();
    FGameTestWorld(const FGameTestWorld&) = delete;
    FGameTestWorld& operator=(const FGameTestWorld&) = delete;

    // Opens a map file (package path or short name) with URL options ("Key=Value?Flag"). False with
    // GetLastError set when it does not open.
    bool OpenMap(std::string_view MapName, std::string_view Options = {});
    // Opens a map built in code (registered under its package path, "/Game/Test/L_Test" when empty).
    bool OpenMap(const FMapData& Map, std::string_view Options = {});
    // Opens a map given as JSON text (the map file form).
    bool OpenMapJson(std::string_view JsonText, std::string_view PackagePath = "/Game/Test/L_Test",
                     std::string_view Options = {});

    // Runs frames at the fixed delta (level changes asked for during a frame happen at its end).
    void Step(int Frames = 1);
    // Runs frames until Seconds of world time have passed.
    void StepSeconds(double Seconds);
    // Called at the start of every frame with the frame index (scripted input, test probes).
    void SetBeforeFrame(std::function<void(int64_t Frame)> Callback) { BeforeFrame = std::move(Callback); }

    UEngine* GetEngine() const { return Loop.GetEngine(); }
    UWorld* GetWorld() const { return GetEngine() ? GetEngine()->GetCurrentWorld() : nullptr; }
    UGameInstance* GetGameInstance() const { return GetEngine() ? GetEngine()->GetGameInstance() : nullptr; }
    int64_t GetFramesRun() const { return Loop.GetFramesRun(); }
    double GetFixedDeltaSeconds() const { return Options.FixedDeltaSeconds; }
    const std::string& GetLastError() const { return LastError; }
    // The test's temporary folder (saved data in "Saved", user settings in "Config").
    const std::string& GetTempDir() const { return Folders.GetDir(); }

private:
    FPrivateGameFolders Folders; // made first, removed last
    FGameTestOptions Options;
    FEngineLoop Loop;
    std::function<void(int64_t)> BeforeFrame;
    std::string LastError;
};

// GoogleTest fixture around FGameTestWorld: a fresh game per test.
class FGameTestFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Override to change how the game boots.
    virtual FGameTestOptions MakeOptions() const { return {}; }

    FGameTestWorld& Game() { return *GameWorld; }
    UWorld* GetWorld() const { return GameWorld ? GameWorld->GetWorld() : nullptr; }

private:
    std::unique_ptr<FGameTestWorld> GameWorld;
};
