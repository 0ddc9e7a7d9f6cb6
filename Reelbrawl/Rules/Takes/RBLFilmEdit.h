#pragma once

#include "Takes/RBLCameraSetup.h"

#include "Core/Vector.h"

#include <cstdint>
#include <vector>

// A cut to a film camera. The cut in force at film time t is the one with the greatest Time at or
// before t (the later-added among equal times); before the first cut there is none.
struct FRBLFilmCut
{
    float Time = 0.f;        // film seconds
    std::int32_t Camera = 0; // index into the game mode's Cameras, used modulo their count
};

// A change of playback speed, in force from Time on (same rule as cuts); before the first one the
// game mode's BaseSpeed applies.
struct FRBLSpeedChange
{
    float Time = 0.f;
    float Speed = 1.f; // playback speed factor
};

// A post-production effect placed at a point and moment of the film.
struct FRBLFilmEffect
{
    float Time = 0.f;
    std::int32_t Kind = 0; // index into the cutting room's effect table (0..10)
    FVector Location = FVector::ZeroVector;
    std::int32_t bFired = 0;      // already played in the current pass (not saved)
    std::int32_t TrackIndex = -1; // the take-cache effect track showing its particles, -1 none
};

// A take's edit as a whole. The game mode keeps these as its own members (Cuts, SpeedChanges,
// Effects, Look, BaseSpeed); this record carries them as one value, for instance while a take is
// read back before it replaces the live edit.
struct FRBLFilmEdit
{
    std::vector<FRBLFilmCut> Cuts;
    std::vector<FRBLSpeedChange> SpeedChanges;
    std::vector<FRBLFilmEffect> Effects;
    std::int32_t Look = 0; // 0 NATURAL, 1 ACTION, 2 NOIR, 3 HIGH CONTRAST
    float BaseSpeed = 1.f;
};

// What the cutting room's undo puts back after AUTO or a change of the camera rig: the edit and one
// setup per camera that stood then, in camera order.
struct FRBLFilmEditSnapshot
{
    std::vector<FRBLFilmCut> Cuts;
    std::vector<FRBLSpeedChange> SpeedChanges;
    std::vector<std::uint8_t> EditLog; // the undo log as it was
    std::vector<FRBLCameraSetup> Setups;
    std::int32_t Look = 0;
    std::int32_t LiveCamera = 0;
    bool bDirty = false;
};
