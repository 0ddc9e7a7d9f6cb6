/*
 * Keeps one settings object for the process, loaded by the first Get and shared until Reset drops
 * it. The state also remembers whether that load failed, which Flush consults before it writes
 * over the file.
 */
#include "Core/UserSettings.h"

#include <memory>

#include "Core/FileUtil.h"
#include "Core/Paths.h"

namespace
{
struct FState
{
    std::unique_ptr<FConfigFile> Settings;
    bool bLoadFailed = false;
};

FState& GetState()
{
    static FState State;
    return State;
}
} // namespace

FConfigFile& FUserSettings::Get()
{
    FState& State = GetState();
    if (!State.Settings)
    {
        State.Settings = std::make_unique<FConfigFile>();
        State.bLoadFailed = !State.Settings->Load(GetFilePath());
    }
    return *State.Settings;
}

bool FUserSettings::LoadFailed()
{
    // Makes sure a load has been tried, since the flag says nothing before that.
    Get();
    return GetState().bLoadFailed;
}

bool FUserSettings::Flush()
{
    FConfigFile& Settings = Get();
    // The player's unreadable file is kept, never replaced by what could be read of it.
    if (GetState().bLoadFailed && FFileUtil::Exists(GetFilePath()) && FFileUtil::KeepAside(GetFilePath()).empty())
        return false;
    if (!Settings.Save(GetFilePath()))
        return false;
    // Cleared only once the save succeeds; after a failed save the next Flush makes the same check
    // again.
    GetState().bLoadFailed = false;
    return true;
}

void FUserSettings::Reset()
{
    // Destroys the object, so references from an earlier Get dangle and unsaved changes are lost;
    // the next Get loads again.
    GetState().Settings.reset();
    GetState().bLoadFailed = false;
}

std::string FUserSettings::GetFilePath()
{
    return FPaths::Combine(FPaths::ProjectConfigDir(), "GameUserSettings.ini");
}
