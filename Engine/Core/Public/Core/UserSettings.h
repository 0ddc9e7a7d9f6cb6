#pragma once

#include <string>

#include "Core/ConfigFile.h"

// The process-wide user settings file "GameUserSettings.ini" in the user-settings folder
// (FPaths::ProjectConfigDir). Loaded on first use; game thread only.
struct FUserSettings
{
    // The loaded settings. A missing or malformed file gives an empty config (the malformed file
    // stays on disk until the next Flush, which first keeps it aside with FFileUtil::KeepAside).
    static FConfigFile& Get();
    // True when the file loaded last was present but malformed.
    static bool LoadFailed();
    // Writes the settings file; false on a write error, or when a malformed file it loaded cannot be
    // kept aside (it is never overwritten).
    static bool Flush();
    // Forgets the loaded settings so the next Get reads the file again (tests, folder changes).
    static void Reset();
    static std::string GetFilePath();
};
