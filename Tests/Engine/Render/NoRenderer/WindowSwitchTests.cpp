/*
 * Feeds command lines to ApplyCommandLine and compares the resulting window parameters with a
 * table of expected values. Nothing is started, so no window is needed.
 */
#include "Render/RenderModule.h"

#include <gtest/gtest.h>

// The window switches the early filter keeps reach the window through the render start-up.
TEST(WindowSwitches, CommandLineSetsTheWindow)
{
    struct FCase
    {
        const char* Line;
        bool bFullscreen;
        int Width;
        int Height;
        bool bVSync;
        int X;
    };
    // Switches ignore case and must match whole, so -fullscreenish changes nothing. Sizes are
    // clamped: 100 becomes 320 and 99999 becomes 8192, while the non-numeric abc keeps 1280.
    const FCase Cases[] = {
        {"", false, 1280, 720, true, -1},
        {"-fullscreen", true, 1280, 720, true, -1},
        {"-FullScreen -windowed", false, 1280, 720, true, -1},
        {"/fullscreen -ResX=1920 -ResY=1080", true, 1920, 1080, true, -1},
        {"-resx=100 -resy=99999", false, 320, 8192, true, -1},
        {"-ResX=abc", false, 1280, 720, true, -1},
        {"-novsync", false, 1280, 720, false, -1},
        {"-vsync -novsync", false, 1280, 720, false, -1},
        {"-WinX=40 -WinY=30", false, 1280, 720, true, 40},
        {"-fullscreenish", false, 1280, 720, true, -1},
    };
    for (const FCase& Case : Cases)
    {
        // Fresh parameters for each case keep one line's switches from leaking into the next.
        FRenderStartupParams Params;
        FRenderModule::ApplyCommandLine(Case.Line, Params);
        EXPECT_EQ(Params.bFullscreen, Case.bFullscreen) << Case.Line;
        EXPECT_EQ(Params.Width, Case.Width) << Case.Line;
        EXPECT_EQ(Params.Height, Case.Height) << Case.Line;
        EXPECT_EQ(Params.bVSync, Case.bVSync) << Case.Line;
        EXPECT_EQ(Params.WindowX, Case.X) << Case.Line;
    }
}
