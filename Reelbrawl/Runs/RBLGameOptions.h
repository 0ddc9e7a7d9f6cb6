#pragma once

#include <cstdint>

// The player's options: one process-wide record that outlives level changes. Every reader asks
// RBLGetGameOptions at the moment of use.
struct FRBLGameOptions
{
    bool bBlood = true;       // blood and flesh impact effects
    bool bHitFlash = true;    // the red flash of the view when the lead is hit
    bool bHaptics = true;     // controller vibration
    bool bHints = true;       // the instruction labels at the hands
    bool bTimeSound = true;   // the time-speed sound cue of the score
    bool bLeftHanded = false; // the left hand points and takes the scene's starting weapon
    int32_t Volume = 3;       // master volume level 0..3
    int32_t CameraShake = 2;  // view shake level 0..3
};

// The record. Reading it from the user settings is not built yet: it holds the defaults.
inline FRBLGameOptions& RBLGetGameOptions()
{
    static FRBLGameOptions Options;
    return Options;
}
