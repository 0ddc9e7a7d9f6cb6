#pragma once

#include "WorldStateHash.h"

#include "Support/GameTestWorld.h"

#include <functional>
#include <vector>

// The busy take: a stage built for the test with three gunmen (a pistol behind a glass pane, a
// rifle beside a barrel, a rifle of slow rounds at the back), a brawler who runs at the lead and
// fights him, a crate, and the lead with a pistol firing at fixed frames (the floor, the barrel,
// through the pane, the gunmen).
// Scene time runs at full speed but for a slow stretch in the middle. Everything the take does
// comes from the game's rules and the fixed script, so the state after a given frame is the same
// every time.
struct FBusyTakeRun
{
    // Frames after the stage opens.
    int Frames = 630;
    // Frames per Step call, cycled; empty steps all frames in one call.
    std::vector<int> Chunks;
    // Between Step calls: hash the world and trace through it (reading the game must not change it).
    bool bWatchBetween = false;
    // More module start-ups (a renderer) after physics and the game module.
    std::vector<std::function<void()>> ExtraStartups;
};

// What the take did, to tell that it stayed busy.
struct FBusyTakeReport
{
    bool bOpened = false;
    std::string Error;
    int32_t Kills = 0;
    int32_t HeartsLost = 0;
    int32_t RoundsInFlight = 0; // the cast's, at the end
    bool bPaneBroken = false;
    bool bBarrelExploded = false;
    int32_t Ragdolls = 0;
    bool bBrawlerStriking = false; // the brawler is in a strike at the end, or has struck
    bool bSlowStretch = false;     // the time scale fell below 0.5 during the take
};

// Plays the busy take in a fresh headless game and returns the world's digest after Run.Frames.
FWorldStateHash RBLPlayBusyTake(const FBusyTakeRun& Run, FBusyTakeReport& OutReport);
