/*
 * Creates the OpenGL 3.3 core context that rendering runs on, either surfaceless through EGL or in
 * an SDL2 window. Both factories construct an object, run its Init and return null with OutError
 * filled when a step fails. A successful Init leaves the context current on the calling thread.
 * Init has no clean-up code on its error paths, because the members record how far it got and the
 * destructor undoes just those steps.
 */
#include "GL/GLContext.h"

#include <cstdlib>
#include <string>

#include "GL/GLApi.h"
#include "WindowEventsInternal.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

std::string FGLContext::GetRendererName() const
{
    // Needs a current context. A null result is turned into an empty string, since a std::string
    // must not be built from a null pointer.
    const GLubyte* Renderer = glGetString(GL_RENDERER);
    return Renderer ? reinterpret_cast<const char*>(Renderer) : std::string();
}

namespace
{
class FEGLHeadlessContext final : public FGLContext
{
public:
    ~FEGLHeadlessContext() override
    {
        if (Display != EGL_NO_DISPLAY)
        {
            // Released first, because EGL only marks a context for deletion while it is still
            // current.
            eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (Context != EGL_NO_CONTEXT)
            {
                eglDestroyContext(Display, Context);
            }
            eglTerminate(Display);
        }
    }

    bool Init(std::string& OutError)
    {
        // With EGL_NO_DISPLAY this asks for the client extensions, which can be read before a
        // display exists. Null means the query is unsupported, and the empty string then fails the
        // search below.
        const char* ClientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        const std::string Extensions = ClientExtensions ? ClientExtensions : "";
        auto GetPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // Both tests are needed: eglGetProcAddress may return a non-null pointer for a function
        // that the implementation does not support.
        if (Extensions.find("EGL_MESA_platform_surfaceless") == std::string::npos || !GetPlatformDisplay)
        {
            OutError = "EGL: the surfaceless platform is not available";
            return false;
        }
        Display = GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint Major = 0;
        EGLint Minor = 0;
        if (Display == EGL_NO_DISPLAY || !eglInitialize(Display, &Major, &Minor))
        {
            // Reset so that the destructor does not terminate a display that was never
            // initialised.
            Display = EGL_NO_DISPLAY;
            OutError = "EGL: cannot initialise the surfaceless display";
            return false;
        }
        // eglCreateContext makes a context for the API bound to the thread, and EGL's default is
        // OpenGL ES, so desktop OpenGL has to be bound before it.
        if (!eglBindAPI(EGL_OPENGL_API))
        {
            OutError = "EGL: desktop OpenGL is not supported";
            return false;
        }
        const EGLint ConfigAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_NONE};
        EGLConfig Config = nullptr;
        EGLint NumConfigs = 0;
        eglChooseConfig(Display, ConfigAttribs, &Config, 1, &NumConfigs);
        const EGLint ContextAttribs[] = {
            EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        // If no config matched, NumConfigs is 0 and the context is created without one. That can
        // work because no EGL surface is ever attached to it.
        Context =
            eglCreateContext(Display, NumConfigs > 0 ? Config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ContextAttribs);
        if (Context == EGL_NO_CONTEXT)
        {
            OutError = "EGL: cannot create an OpenGL 3.3 core context";
            return false;
        }
        if (!eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context))
        {
            OutError = "EGL: cannot make the surfaceless context current";
            return false;
        }
        return true;
    }

    bool IsWindowed() const override { return false; }
    void MakeCurrent() override { eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context); }
    void GetDrawableSize(int& OutWidth, int& OutHeight) const override
    {
        OutWidth = 0;
        OutHeight = 0;
    }

private:
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLContext Context = EGL_NO_CONTEXT;
};

class FSDLWindowContext final : public FGLContext
{
public:
    ~FSDLWindowContext() override
    {
        // Undone in the reverse order of Init: the context, its window, then the video subsystem.
        // SDL counts subsystem initialisations, so bVideoInit makes sure the quit is paired with a
        // successful init.
        if (Context)
        {
            SDL_GL_DeleteContext(Context);
        }
        if (Window)
        {
            SDL_DestroyWindow(Window);
        }
        if (bVideoInit)
        {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    bool Init(const FWindowSettings& Settings, std::string& OutError)
    {
        const char* Forced = std::getenv("SDL_VIDEODRIVER");
        // A non-empty SDL_VIDEODRIVER skips this test, and the driver SDL then picks is judged by
        // name below. An empty value counts as unset.
        if ((!Forced || !*Forced) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        {
            OutError = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            OutError = std::string("SDL: ") + SDL_GetError();
            return false;
        }
        bVideoInit = true;
        // Without a display SDL falls back to drivers that show nothing: a window there would be
        // a game nobody can see.
        const std::string Driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (Driver == "offscreen" || Driver == "dummy" || Driver == "evdev")
        {
            OutError = "no display to open a window on (SDL's video driver is \"" + Driver + "\")";
            return false;
        }
        // These attributes have to be set before SDL_CreateWindow, because the window's pixel
        // format is chosen from them.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
        // With high DPI allowed, the drawable can be larger than the window: 1280 x 720 may give
        // 2560 x 1440 pixels. Viewports should therefore use GetDrawableSize and not the settings.
        Uint32 Flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (Settings.bFullscreen)
        {
            Flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        // Each axis is centred on its own: X = 100 with Y = -1 puts the window at 100 and centres
        // it vertically.
        const int X = Settings.X >= 0 ? Settings.X : static_cast<int>(SDL_WINDOWPOS_CENTERED);
        const int Y = Settings.Y >= 0 ? Settings.Y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
        Window = SDL_CreateWindow(Settings.Title.c_str(), X, Y, Settings.Width, Settings.Height, Flags);
        if (!Window)
        {
            OutError = std::string("SDL: ") + SDL_GetError();
            return false;
        }
        Context = SDL_GL_CreateContext(Window);
        if (!Context)
        {
            OutError = std::string("SDL: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(Window, Context);
        // The swap interval applies to the current context, so this has to follow
        // SDL_GL_MakeCurrent.
        SDL_GL_SetSwapInterval(Settings.bVSync ? 1 : 0);
        return true;
    }

    bool IsWindowed() const override { return true; }
    void MakeCurrent() override { SDL_GL_MakeCurrent(Window, Context); }
    void Present() override { SDL_GL_SwapWindow(Window); }
    void GetDrawableSize(int& OutWidth, int& OutHeight) const override
    {
        SDL_GL_GetDrawableSize(Window, &OutWidth, &OutHeight);
    }
    bool PumpEvents() override;

private:
    SDL_Window* Window = nullptr;
    SDL_GLContext Context = nullptr;
    bool bVideoInit = false;
};
} // namespace

// Empties the whole queue even after a close request. The false result covers only this call: the
// next one starts from true again, so the caller must act on it or rely on
// RBLNoteWindowCloseRequest, which is told as well.
bool FSDLWindowContext::PumpEvents()
{
    bool bOpen = true;
    SDL_Event Event;
    while (SDL_PollEvent(&Event))
    {
        if (Event.type == SDL_QUIT || (Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_CLOSE))
        {
            RBLNoteWindowCloseRequest();
            bOpen = false;
        }
    }
    return bOpen;
}

std::unique_ptr<FGLContext> FGLContext::CreateHeadless(std::string& OutError)
{
    auto Result = std::make_unique<FEGLHeadlessContext>();
    if (!Result->Init(OutError))
    {
        return nullptr;
    }
    return Result;
}

std::unique_ptr<FGLContext> FGLContext::CreateWindow(const FWindowSettings& Settings, std::string& OutError)
{
    auto Result = std::make_unique<FSDLWindowContext>();
    if (!Result->Init(Settings, OutError))
    {
        return nullptr;
    }
    return Result;
}
