#pragma once

#include "Takes/RBLFilmEdit.h"
#include "Takes/RBLTakeLog.h"

#include "Core/Color.h"

#include <cstdint>
#include <vector>

struct FRBLAutoEditAnalysis;

// The cutting room's timeline bar as data: four lanes of 512 cells over the film (cell i stands
// for film time (i / 512 + 1/1024) x max(L, 0.01)), the kill times and the marker times the
// scrubbing snaps to. Pure: built from the edit, the take log and the AUTO analysis.
inline constexpr std::int32_t RBLTimelineCells = 512;

struct FRBLTimelineEdit
{
    const std::vector<FRBLFilmCut>* Cuts = nullptr;
    const std::vector<FRBLSpeedChange>* SpeedChanges = nullptr;
    const std::vector<FRBLFilmEffect>* Effects = nullptr;
    const FRBLTakeLog* Log = nullptr;
    const FRBLAutoEditAnalysis* Analysis = nullptr;
    std::int32_t CameraCount = 0;
    float BaseSpeed = 1.f;
};

struct FRBLTimelineLanes
{
    std::vector<FColor> CameraLane;
    std::vector<FColor> SpeedLane;
    std::vector<FColor> MarkLane;
    std::vector<std::uint8_t> IntensityLane;
    std::vector<float> KillTimes;   // the analysis's kills, else the take log's
    std::vector<float> MarkerTimes; // effects, then cuts and speed changes after 0.01 s
    float Span = 0.01f;             // max(L, 0.01)
};

// The speed of the edit at a film time: the change with the latest time at or before it (the
// later-added among equal times), else BaseSpeed.
float RBLSpeedAt(const std::vector<FRBLSpeedChange>& Changes, float BaseSpeed, float FilmSeconds);
// The camera playback shows at a film time: the cut in force's camera modulo the camera count;
// -1 when no cut is in force (or there are no cameras).
std::int32_t RBLCameraShownAt(const std::vector<FRBLFilmCut>& Cuts, std::int32_t CameraCount, float FilmSeconds);
// The cell of a film time on a bar spanning Span seconds.
std::int32_t RBLTimelineCellOf(float FilmSeconds, float Span);
// A checksum of everything the lanes show; the bar is redrawn when it changes.
std::uint32_t RBLTimelineKey(const FRBLTimelineEdit& Edit);
void RBLBuildTimelineLanes(const FRBLTimelineEdit& Edit, FRBLTimelineLanes& Out);
