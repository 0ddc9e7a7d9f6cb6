#pragma once

#include <functional>

// The play window's event stream. The renderer pumps the window's events once per frame and
// hands each to the listeners (the input module reads keys and mouse from them); a close
// request of the window is kept until asked for.
struct FWindowEvents
{
    // NativeEvent points at the window system's event record (an SDL_Event) for the call only.
    using FListener = std::function<void(const void* NativeEvent)>;

    // Returns a handle for RemoveListener (never 0).
    static int AddListener(FListener Listener);
    static void RemoveListener(int Handle);

    // True once the window was asked to close (cleared by the call).
    static bool ConsumeCloseRequest();
    // True while a play window is open.
    static bool HasWindow();
    // Window drawable size in pixels; 0 x 0 without a window.
    static void GetWindowSize(int& OutWidth, int& OutHeight);
};
