#pragma once

#include "World/EngineTypes.h"

#include <chrono>
#include <cstdint>
#include <string>

class ARBLGameMode;
class UWorld;
class URBLFilmSubsystem;

// The automation runner's production run: on the first level it starts a saved run of the given
// seed, as SEEDED RUN does, and leaves the playing to the game's run bot (unattended play on
// generated locations). It prints a line as each location opens, as each take ends (wrapped or
// failed, with the reason) and as the run movie renders and is joined, each with the wall time
// since the start, then where the 16:9 and 9:16 movies and the run file are. It asks the game to
// quit once the movie is joined (or, without the movie, once the bot took its last pick), or when the
// bot stopped early. Runs from a begin-frame
// callback.
class FRBLRunScript
{
public:
    // bInWantMovie: the run ends with the run movie (else it ends at the bot's last draft pick).
    FRBLRunScript(int32_t InSeed, int32_t InLocations, bool bInWantMovie);
    ~FRBLRunScript();
    FRBLRunScript(const FRBLRunScript&) = delete;
    FRBLRunScript& operator=(const FRBLRunScript&) = delete;

    bool Succeeded() const { return bSucceeded; }

private:
    void OnFrame();
    void Step(UWorld& World, ARBLGameMode& GameMode, URBLFilmSubsystem* Film);
    void NoteLevel(const ARBLGameMode& GameMode);
    void NoteTakeEnd(const ARBLGameMode& GameMode);
    void NoteMovie(const URBLFilmSubsystem& Film);
    void Print(const std::string& Text) const;
    void Finish(UWorld& World, bool bPassed, const std::string& Line);

    int32_t Seed = 1;
    int32_t Locations = 2;
    bool bWantMovie = true;
    FDelegateHandle FrameHook;
    std::chrono::steady_clock::time_point Start;
    int32_t LastLocation = -1;
    std::string LastWrapText;
    bool bRunStarted = false;
    bool bMovieStarted = false;
    bool bDone = false;
    bool bSucceeded = false;
    uint8_t LastPhase = 0xFF;
    int32_t Takes = 0;
    int32_t Wrapped = 0;
    int32_t RenderClip = -1;
    bool bAssembling = false;
    std::string RunFolder;
    std::string FilmFolder;
    float WaitSeconds = 0.f;
};
