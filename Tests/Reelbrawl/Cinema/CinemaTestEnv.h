#pragma once

#include "Cinema/RBLCinemaScene.h"
#include "Cinema/RBLCinemaSubsystem.h"

#include <string>
#include <utility>
#include <vector>

// A fresh AI cinema for one test: saved data, user settings and content in a temporary folder
// (RBL_SAVED_DIR, RBL_CONFIG_DIR, RBL_CONTENT_DIR), the settings file forgotten, the command line
// set per boot. Boot and Shutdown make and end the cinema subsystem as the game instance does, so a
// second Boot is a restart of the game.
class FCinemaTestEnv
{
public:
    FCinemaTestEnv();
    ~FCinemaTestEnv();
    FCinemaTestEnv(const FCinemaTestEnv&) = delete;
    FCinemaTestEnv& operator=(const FCinemaTestEnv&) = delete;

    const std::string& Root() const { return TempDir; }
    std::string Saved() const { return TempDir + "/Saved"; }
    std::string Config() const { return TempDir + "/Config"; }
    std::string Content() const { return TempDir + "/Content"; }

    // Starts the cinema subsystem with that command line (ending one that runs).
    URBLCinemaSubsystem* Boot(const std::string& CommandLine = std::string());
    void Shutdown();
    URBLCinemaSubsystem* Cinema() const { return Subsystem; }

    // Sets an environment variable until the test ends.
    void SetEnv(const char* Name, const std::string& Value);

private:
    std::string TempDir;
    URBLCinemaSubsystem* Subsystem = nullptr;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> SavedEnv;
};

// A scene sheet of a small test movie: 160 x 90 at 30 fps, one shot per second.
FRBLCinemaScene CinemaTestScene(int32_t Frames, int32_t Fps = 30);
// Makes Movie (a tiny movie with ffmpeg's test picture and a tone, Seconds long) and its shot sheet
// Scene beside it. False when ffmpeg failed.
bool CinemaMakeSceneMovie(const std::string& Movie, double Seconds, const FRBLCinemaScene& Scene);
// A file of Bytes bytes (its content does not matter).
void CinemaWriteBytes(const std::string& Path, size_t Bytes);
std::string CinemaRead(const std::string& Path);
// Every regular file below Folder, as full paths.
std::vector<std::string> CinemaListFilesDeep(const std::string& Folder);
