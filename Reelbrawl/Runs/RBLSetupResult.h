#pragma once

#include <cstdint>
#include <vector>

// One finished setup of a run as the game mode reports it at the wrap; booked by
// URBLRunSubsystem::RecordSetupResult.
struct FRBLSetupResult
{
    int32_t SetupIndex = 0;   // index of the setup in the location's plan
    bool bFinalStand = false; // the location's final setup (the booking does not read it)
    bool bChallenge = false;  // played as a Director's Challenge
    int32_t EditsUsed = 0;
    int32_t MinEdits = 0; // the setup's minimum edits (its challenge minimum when bChallenge)
    int32_t Take = 0;     // number of the take that wrapped, 1 for the first
    int32_t Kills = 0;
    float FilmSeconds = 0.0f;       // film time of that take, s
    int32_t Infights = 0;           // enemies hit by another enemy
    int32_t DoorsBlocked = 0;       // entrances the director blocked
    int32_t BarrelChains = 0;       // barrel explosions within 2.5 s of film time after another
    bool bSquibUsed = false;        // the free SQUIB barrel was used
    bool bOneWeapon = false;        // a one-weapon setup
    std::vector<uint8_t> ItemsUsed; // once-per-location item ids, once per use
};
