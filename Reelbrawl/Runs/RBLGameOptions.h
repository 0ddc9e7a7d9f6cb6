#pragma once

#include <cstdint>
#include <string>

// The player's options: one process-wide record that outlives level changes, read once from the
// user settings file (section "Reelbrawl.Settings") and written back whole on every change. Every
// reader asks RBLGetGameOptions at the moment of use.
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

// The record. The first call that finds the user settings reads every key present (levels
// clamped to 0..3); missing keys keep their defaults. Later calls return it unchanged.
FRBLGameOptions& RBLGetGameOptions();
// Writes all eight keys and flushes the settings file; false when it could not be written (the
// change still holds for the running game).
bool RBLSaveGameOptions();
// Back to the defaults, not yet read (the module registers it as a test reset).
void RBLResetGameOptions();

// The options page's label of an option button (11 to 17, 600); empty for any other id.
std::string RBLGameOptionLabel(int32_t ButtonId, const FRBLGameOptions& Options);
// The change a press of an option button makes; false (nothing changed) for any other id.
bool RBLChangeGameOption(int32_t ButtonId, FRBLGameOptions& Options);
