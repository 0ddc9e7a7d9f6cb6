#pragma once

#include "Audio/AudioDevice.h"

class UWorld;

// The audio module's start-up: opens the main audio device (Auto: the sound card, or the null
// device with -nosound or without one), registers the sound and audio component classes and hooks
// the per-frame update into the engine's end of frame: the listener follows the first player's
// view, positional components follow their location, ended auto-destroying components go, and the
// device hears of the frame (with a fixed step the null device renders the frame's game time).
struct FAudioModule
{
    // Safe to call again: a running module keeps its device.
    static void Startup(EAudioDeviceKind Kind = EAudioDeviceKind::Auto);
    static void Shutdown();

    // The end-of-frame step (the hook calls it; tests may too). Reads the frame's delta and step mode
    // from FApp.
    static void UpdateFrame(UWorld* World);
    // Puts the listener at the first player's view: the camera of the last rendered frame, or the
    // pawn with its control rotation before anything has rendered. Nothing without a player.
    static void UpdateListener(UWorld* World);
};
