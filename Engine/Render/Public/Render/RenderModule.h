#pragma once

#include "Core/Color.h"

#include <string>
#include <vector>

// The render module's start-up. Programs and test fixtures call Startup once: it registers the
// render classes with the class registry and, unless Mode is None, opens a GL context (an SDL2
// window for play, a surfaceless EGL context on Mesa headless) and adds the end-frame hook that
// draws the current world after its ticks. Without a context nothing draws and every render
// query returns its empty result; the classes still work as data.
enum class ERenderMode : unsigned char
{
    None,     // classes only, nothing draws
    Headless, // off-screen rendering (captures, screenshots)
    Window,   // a window on the display
};

struct FRenderStartupParams
{
    ERenderMode Mode = ERenderMode::Headless;
    std::string Title = "Reelbrawl";
    // Window size, or the size of the off-screen game view headless (pixels).
    int Width = 1280;
    int Height = 720;
    // Window position on the desktop; negative: centred.
    int WindowX = -1;
    int WindowY = -1;
    bool bVSync = true;
    bool bFullscreen = false;
    // Headless, the game view is drawn only for a screenshot unless this is set (tests).
    bool bDrawGameViewHeadless = false;
    // A window draws the game view at this share of its size (MinRenderScale to 1) and stretches
    // it to fill the window: fewer pixels to shade on a slow machine.
    float RenderScale = 1.f;
};

struct FRenderModule
{
    // False (with GetLastError) when the context could not be made; the classes are registered
    // either way and the end-frame hook is only added with a context. A window takes the
    // process command line's switches first (ApplyCommandLine).
    static bool Startup(const FRenderStartupParams& Params = {});
    // The window switches of a command line: -fullscreen, -windowed (wins over -fullscreen),
    // ResX=, ResY= (320 to 8192), WinX=, WinY=, -vsync, -novsync (wins over -vsync).
    static void ApplyCommandLine(const std::string& CommandLine, FRenderStartupParams& InOutParams);
    // Removes the hook and closes the context.
    static void Shutdown();

    static constexpr float MinRenderScale = 0.25f;
    // The window's render scale from now on (clamped to MinRenderScale..1; headless ignores it).
    static void SetRenderScale(float Scale);
    static float GetRenderScale();

    // True while a GL context exists.
    static bool IsRendering();
    static bool IsWindowed();
    static const std::string& GetLastError();
    // The GL renderer's name ("llvmpipe (...)"); empty without a context.
    static std::string GetRendererName();
    // Frames the end-frame hook has drawn.
    static unsigned long long GetFramesDrawn();
    // Draw calls of the colour pass of the last scene drawn (game view or capture); 0 before any.
    static int GetLastSceneDrawCount();
    // Scene colour targets the renderer has made: one for each output size it draws at, kept while
    // that size is in use (the window's view and a headset's eyes alternate without re-making one).
    static int GetSceneColorTargetsMade();
    // The last game view drawn: its pixels (top row first) and size; false when none was drawn.
    static bool ReadGameViewPixels(std::vector<FColor>& OutPixels, int& OutWidth, int& OutHeight);
};
