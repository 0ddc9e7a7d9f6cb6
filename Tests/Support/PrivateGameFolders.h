#pragma once

#include <string>
#include <utility>
#include <vector>

// Saved-data and settings folders of one test's own: a fresh temporary folder with "Saved" and
// "Config", named by RBL_SAVED_DIR and RBL_CONFIG_DIR while the object lives, so the game (in this
// process or a child it starts) never touches the player's real folders. The destructor gives the
// variables back their old values and removes the folder.
class FPrivateGameFolders
{
public:
    FPrivateGameFolders();
    ~FPrivateGameFolders();
    FPrivateGameFolders(const FPrivateGameFolders&) = delete;
    FPrivateGameFolders& operator=(const FPrivateGameFolders&) = delete;

    // The folder ("Saved" and "Config" inside); empty when none could be made.
    const std::string& GetDir() const { return Dir; }
    std::string GetSavedDir() const { return Dir + "/Saved"; }

private:
    std::string Dir;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> SavedEnv;
};
