#pragma once

class UWorld;

// The game view drawn per eye into the headset runtime's swapchains (OpenGL on the SDL
// window's GLX context). Installed by the render module when a headset session runs.
struct FStereoRendering
{
    // With a windowed device and a running headset system: restarts the headset layer with the
    // stereo renderer hooked in. Nothing otherwise.
    static void Install();
    // Ends the headset session made with the renderer (before the GL context goes).
    static void Uninstall();
    // The world and frame time the eyes are drawn from (set by the render frame).
    static void SetFrameWorld(UWorld* World, float DeltaSeconds);
};
