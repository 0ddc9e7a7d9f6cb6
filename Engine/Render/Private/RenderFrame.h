#pragma once

#include "Core/Color.h"

#include <string>
#include <vector>

class UWorld;
struct FMinimalViewInfo;
struct FPostSettings;

// The per-frame work of the renderer, run from the engine's frame hooks: window events before
// the world ticks; after it, the scene captures that are due, the game view (into the window,
// or off-screen when headless and asked for), and a pending screenshot.
struct FRenderFrame
{
    static void Configure(int ViewWidth, int ViewHeight, bool bDrawGameViewHeadless);
    // The share of the window's size the game view is drawn at (clamped to FRenderModule::MinRenderScale..1).
    static void SetRenderScale(float Scale);
    static float GetRenderScale();
    static void BeginFrame();
    static void EndFrame(UWorld* World, float DeltaSeconds);
    static void Release();
    static unsigned long long GetFramesDrawn();
    static bool ReadGameView(std::vector<FColor>& OutPixels, int& OutWidth, int& OutHeight);
    // The player's view of the world this frame (camera manager, view target, fade).
    static void ComputeMainView(UWorld& World, float DeltaSeconds, FMinimalViewInfo& OutView, FPostSettings& OutPost);
};

// Records the outcome of a screenshot write (FScreenshotRequest reports it).
void RBLNoteScreenshotWritten(const std::string& Path, bool bOk);
