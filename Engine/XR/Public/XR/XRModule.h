#pragma once

#include "XR/XRTrackingSystem.h"

#include <memory>

class IXRStereoRenderer;

// The engine's headset layer. Startup tries the OpenXR runtime: with a runtime whose instance
// and session can be made, Get returns its tracking system; with none, or on any failure, Get
// returns null and play is flat-screen, without a message. Start the extension plug-ins (the
// early module) first: their extensions are gathered when the instance is created.
//
// Startup also hooks the engine's frame. Before the world ticks, the current system reads the
// frame's poses and keys, the motion-controller components move to their poses, and the
// motion-controller keys that changed go to the input front as injected keys and axes (start
// the XR module before the input module, so that they arrive in the same frame). After the
// frame is rendered, the system hands the frame to the headset.
struct FXRModule
{
    // Creates the OpenXR system when it can (a second call keeps the current system; the switch
    // "-nohmd" on the command line means none) and hooks the engine's frame.
    static void Startup();
    // Ends the session and the instance (or drops the installed system) and unhooks the frame. The
    // input front's next frame releases every motion-controller key the module had pressed.
    static void Shutdown();

    // The frame hooks (the engine loop calls them through its begin- and end-frame callbacks).
    static void BeginFrame();
    static void EndFrame();

    // The current tracking system; null in flat-screen play.
    static IXRTrackingSystem* Get();
    // True when a system exists and allows head tracking.
    static bool IsHMDEnabled();

    // Installs a system in place of OpenXR's (tests: the simulated device); null removes it.
    static void SetSystem(std::unique_ptr<IXRTrackingSystem> System);

    // The renderer's swapchain hook, used by the next Startup or RestartSystem; null removes it.
    // Not owned.
    static void SetStereoRenderer(IXRStereoRenderer* Renderer);
    static IXRStereoRenderer* GetStereoRenderer();

    // Makes the OpenXR system again, so that its session binds the stereo renderer set now. The
    // begin-frame hook keeps its place (headset keys still reach input in the same frame); the
    // end-frame hook moves behind every end-frame hook added so far, so the headset gets the frame
    // after the renderer has drawn it. False, with nothing changed, when the module is not
    // started, "-nohmd" is set or the current system is not OpenXR's (an installed one stays).
    // False too when the runtime refuses the new session: there is then no system (flat-screen).
    static bool RestartSystem();
};
