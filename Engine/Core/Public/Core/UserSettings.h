#pragma once

#include <string>

#include "Core/ConfigFile.h"

// The process-wide user settings file "GameUserSettings.ini" in the user-settings folder
// (FPaths::ProjectConfigDir). Loaded on first use; game thread only.
struct FUserSettings
{
    // The loaded settings. A missing or malformed file gives an empty config (the malformed text is
    // left on disk until the next Flush replaces it).
    static FConfigFile& Get();
    // True when the file loaded last was present but malformed.
    static bool LoadFailed();
    // Writes the settings file; false on a write error.
    static bool Flush();
    // Forgets the loaded settings so the next Get reads the file again (tests, folder changes).
    static void Reset();
    static std::string GetFilePath();
};
