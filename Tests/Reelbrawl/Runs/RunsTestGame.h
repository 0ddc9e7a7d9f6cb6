#pragma once

#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLStudioSubsystem.h"

#include "Support/GameTestWorld.h"

#include <functional>
#include <memory>
#include <string>

// A headless game with the studio and run subsystems, its saved data in a fresh temporary folder.
class FRunsTestGame
{
public:
    // BeforeBoot runs once the saved-data folder is set and before the subsystems load (place
    // profiles and run files there).
    explicit FRunsTestGame(const std::string& CommandLine = std::string(),
                           const std::function<void(const std::string& SavedDir)>& BeforeBoot = {});

    URBLRunSubsystem* Run() const;
    URBLStudioSubsystem* Studio() const;
    std::string SavedDir() const;
    std::string RunsDir() const { return SavedDir() + "/Runs"; }
    std::string ProfilePath() const { return SavedDir() + "/Studio/profile.json"; }
    FGameTestWorld& World() { return *Game; }

private:
    std::unique_ptr<FGameTestWorld> Game;
};

// Whole file as text; empty when missing.
std::string RunsTestRead(const std::string& Path);
// A file of the Fixtures folder.
std::string RunsTestFixture(const std::string& Name);
// Writes a file, making its folders.
void RunsTestWrite(const std::string& Path, const std::string& Text);
