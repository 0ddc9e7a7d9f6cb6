#pragma once

class UWorld;

// The game view drawn per eye into the headset runtime's swapchains (OpenGL on the SDL
// window's GLX context). Installed by the render module when a headset session runs.
struct FStereoRendering
{
    // With a windowed device and the headset layer started on OpenXR (or on no system): makes
    // the OpenXR session again with the stereo renderer hooked in; when the runtime refuses it,
    // play is flat-screen. Nothing otherwise (an installed system such as the simulated device
    // stays).
    static void Install();
    // Ends the headset session made with the renderer (before the GL context goes).
    static void Uninstall();
    // The world and frame time the eyes are drawn from (set by the render frame).
    static void SetFrameWorld(UWorld* World, float DeltaSeconds);
};
