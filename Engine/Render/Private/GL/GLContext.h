#pragma once

#include <memory>
#include <string>

struct FWindowSettings
{
    std::string Title;
    int Width = 1280;
    int Height = 720;
    int X = -1; // negative: centred
    int Y = -1;
    bool bVSync = true;
    bool bFullscreen = false;
};

// A current OpenGL 3.3 core context: either a window (SDL2, GLX underneath) for play, or a
// surfaceless EGL context on Mesa for headless rendering into framebuffer objects.
class FGLContext
{
public:
    virtual ~FGLContext() = default;

    virtual bool IsWindowed() const = 0;
    virtual void MakeCurrent() = 0;
    // Presents the back buffer (window only).
    virtual void Present() {}
    // Drawable size in pixels; 0 x 0 headless.
    virtual void GetDrawableSize(int& OutWidth, int& OutHeight) const = 0;
    // Pumps window events; false once the window was asked to close.
    virtual bool PumpEvents() { return true; }
    virtual std::string GetRendererName() const;

    // A surfaceless EGL context; null (with OutError filled) when EGL or the driver refuses.
    static std::unique_ptr<FGLContext> CreateHeadless(std::string& OutError);
    // An SDL2 window with a GL context; null without a display.
    static std::unique_ptr<FGLContext> CreateWindow(const FWindowSettings& Settings, std::string& OutError);
};
