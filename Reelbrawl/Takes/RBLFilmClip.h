#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One clip of a run film: a wrapped setup of a run, with what it takes to build its set again
// (the location's generator parameters, the setup and the map) and the take's statistics. The
// first seven fields are the location's generator parameters in their usual order.
struct FRBLFilmClip
{
    std::int32_t Seed = 1;
    std::int32_t Location = 0;
    std::uint8_t Theme = 0; // ERBLTheme
    std::int32_t Depth = 1;
    std::int32_t Heat = 0;
    std::int32_t Unlocks = 0;
    std::int32_t RunLevel = 0;
    std::int32_t Setup = 0;          // setup index within the location plan
    bool bChallenge = false;         // played as the director's challenge
    std::string Map;                 // object path of the level the take was played on
    std::string Title;               // the setup's title
    std::vector<std::int32_t> Table; // the run's props table (weapon kinds)
    std::int32_t Take = 1;
    std::int32_t Kills = 0;
    std::int32_t Edits = 0;
    float GameSeconds = 0.f; // film seconds of the take
};
