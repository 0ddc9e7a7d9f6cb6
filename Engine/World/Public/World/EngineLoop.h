#pragma once

#include "World/Class.h"

#include <cstdint>
#include <memory>
#include <string>

class UEngine;

// How the loop runs. Fixed step: every frame advances by FixedDeltaSeconds (tests, unattended play,
// headless runs; deterministic). Real time: each frame advances by the platform clock's elapsed time,
// at most MaxDeltaSeconds (a window; the render module draws in an end-frame callback).
struct FEngineLoopParams
{
    bool bHeadless = true;
    bool bFixedStep = true;
    double FixedDeltaSeconds = 1.0 / 90.0;
    double MaxDeltaSeconds = 0.25;
    // Frames to run before stopping (negative: until quit).
    int64_t MaxFrames = -1;
    // Start map (path or short name) and its options; empty opens no level.
    std::string StartMap;
    std::string StartOptions;
    UClass* GameInstanceClass = nullptr;
};

// The engine loop: makes the engine (GEngine), opens the start map and runs frames.
class FEngineLoop
{
public:
    FEngineLoop() = default;
    ~FEngineLoop();
    FEngineLoop(const FEngineLoop&) = delete;
    FEngineLoop& operator=(const FEngineLoop&) = delete;

    // False with a sentence when the engine is already running or the start map does not open.
    [[nodiscard]] bool Init(const FEngineLoopParams& InParams, std::string& OutError);
    // One frame.
    void Tick();
    // Frames until quit or MaxFrames; returns the frames run.
    int64_t Run();
    // Shuts the engine down (also done by the destructor).
    void Exit();

    bool ShouldExit() const;
    int64_t GetFramesRun() const { return FramesRun; }
    UEngine* GetEngine() const { return Engine.get(); }

private:
    FEngineLoopParams Params;
    std::unique_ptr<UEngine> Engine;
    int64_t FramesRun = 0;
    double LastTime = 0.0;
    double AppTime = 0.0;
};
