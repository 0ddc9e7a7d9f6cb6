/*
 * Holds the options record of the process and carries it to and from the user settings. The getter
 * fills the record on the first call that finds a settings path, and saving goes through that
 * getter before it writes. The label and change functions work only on the record passed to them,
 * so a change reaches the settings file only when RBLSaveGameOptions is called afterwards.
 */
#include "Runs/RBLGameOptions.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"
#include "Core/UserSettings.h"

namespace
{
constexpr const char* Section = "Reelbrawl.Settings";

FRBLGameOptions GOptions;
bool GRead = false;

const char* OnOff(bool bOn)
{
    return bOn ? "ON" : "OFF";
}

bool HasSettings()
{
    return !FUserSettings::GetFilePath().empty();
}
} // namespace

FRBLGameOptions& RBLGetGameOptions()
{
    if (GRead || !HasSettings())
    {
        // GRead stays false when there is no settings path, so a later call can still do the read.
        return GOptions;
    }
    GRead = true;
    const FConfigFile& Settings = FUserSettings::Get();
    Settings.GetBool(Section, "bBlood", GOptions.bBlood);
    Settings.GetBool(Section, "bHitFlash", GOptions.bHitFlash);
    Settings.GetBool(Section, "bHaptics", GOptions.bHaptics);
    Settings.GetBool(Section, "bHints", GOptions.bHints);
    Settings.GetBool(Section, "bTimeSound", GOptions.bTimeSound);
    Settings.GetBool(Section, "bLeftHanded", GOptions.bLeftHanded);
    Settings.GetInt(Section, "Volume", GOptions.Volume);
    Settings.GetInt(Section, "CameraShake", GOptions.CameraShake);
    // An out-of-range level from the file is pulled in, 7 to 3 or -2 to 0; the wrap in
    // RBLChangeGameOption would keep a negative level negative.
    GOptions.Volume = FMath::Clamp(GOptions.Volume, 0, 3);
    GOptions.CameraShake = FMath::Clamp(GOptions.CameraShake, 0, 3);
    return GOptions;
}

bool RBLSaveGameOptions()
{
    if (!HasSettings())
    {
        return false;
    }
    // Going through the getter loads the stored values first, so a save that is the very first
    // call doesn't overwrite them with defaults.
    const FRBLGameOptions& Options = RBLGetGameOptions();
    FConfigFile& Settings = FUserSettings::Get();
    Settings.SetBool(Section, "bBlood", Options.bBlood);
    Settings.SetBool(Section, "bHitFlash", Options.bHitFlash);
    Settings.SetBool(Section, "bHaptics", Options.bHaptics);
    Settings.SetBool(Section, "bHints", Options.bHints);
    Settings.SetBool(Section, "bTimeSound", Options.bTimeSound);
    Settings.SetBool(Section, "bLeftHanded", Options.bLeftHanded);
    Settings.SetInt(Section, "Volume", Options.Volume);
    Settings.SetInt(Section, "CameraShake", FMath::Clamp(Options.CameraShake, 0, 3));
    return FUserSettings::Flush();
}

void RBLResetGameOptions()
{
    // Assigned in place, so references handed out earlier stay valid and now see the defaults.
    GOptions = FRBLGameOptions();
    GRead = false;
}

std::string RBLGameOptionLabel(int32_t ButtonId, const FRBLGameOptions& Options)
{
    static const char* const ShakeNames[] = {"OFF", "LOW", "MEDIUM", "HIGH"};
    switch (ButtonId)
    {
    case 11:
        return FStringUtil::Printf("BLOOD:  %s", OnOff(Options.bBlood));
    case 12:
        return FStringUtil::Printf("HIT FLASH:  %s", OnOff(Options.bHitFlash));
    case 13:
        return FStringUtil::Printf("VIBRATION:  %s", OnOff(Options.bHaptics));
    case 14:
        return FStringUtil::Printf("INSTRUCTIONS:  %s", OnOff(Options.bHints));
    case 15:
        return FStringUtil::Printf("POINTER HAND:  %s", Options.bLeftHanded ? "LEFT" : "RIGHT");
    case 16:
        // Levels 0..3 read as 25, 50, 75 and 100 percent: level 2 gives (2 + 1) * 25 = 75.
        return FStringUtil::Printf("VOLUME:  %d%%", (FMath::Clamp(Options.Volume, 0, 3) + 1) * 25);
    case 600:
        // The clamp keeps the index inside the four names whatever the caller's record holds.
        return FStringUtil::Printf("CAMERA SHAKE:  %s", ShakeNames[FMath::Clamp(Options.CameraShake, 0, 3)]);
    case 17:
        return FStringUtil::Printf("TIME SOUND:  %s", OnOff(Options.bTimeSound));
    default:
        return std::string();
    }
}

bool RBLChangeGameOption(int32_t ButtonId, FRBLGameOptions& Options)
{
    switch (ButtonId)
    {
    case 11:
        Options.bBlood = !Options.bBlood;
        return true;
    case 12:
        Options.bHitFlash = !Options.bHitFlash;
        return true;
    case 13:
        Options.bHaptics = !Options.bHaptics;
        return true;
    case 14:
        Options.bHints = !Options.bHints;
        return true;
    case 15:
        Options.bLeftHanded = !Options.bLeftHanded;
        return true;
    case 16:
        // Steps up and wraps: 2 becomes 3, and 3 becomes 4 % 4 = 0.
        Options.Volume = (Options.Volume + 1) % 4;
        return true;
    case 600:
        Options.CameraShake = (Options.CameraShake + 1) % 4;
        return true;
    case 17:
        Options.bTimeSound = !Options.bTimeSound;
        return true;
    default:
        return false;
    }
}
