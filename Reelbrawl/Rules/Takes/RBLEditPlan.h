#pragma once

#include "Takes/RBLCameraSetup.h"
#include "Takes/RBLFilmEdit.h"

#include "Core/Vector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FRBLAutoEditAnalysis;

// The automatic edit's plan of a take: camera setups, cuts, slow-motion ramps and a note per shot.
// Made by RBLPlanDefaultEdit from the take analysis and checked by RBLCheckEdit; the cutting room's
// AUTO puts it on the camera rig. Pure: the only outside calls are the scene queries of the tracer.

enum class ERBLShotKind : std::uint8_t
{
    None = 0,
    Master = 1,
    OverTheShoulder = 2,
    Hero = 3,
    Profile = 4,
    LongLens = 5,
    Reverse = 6,
    TopShot = 7,
    Drone = 8,
};

enum class ERBLFollowMode : std::int32_t
{
    TheAction = 0,
    TheLead = 1,
    TheCast = 2,
    HoldThisAim = 3,
};

// A span of slowed film.
struct FRBLSpeedRamp
{
    float Start = 0.f; // film s
    float End = 0.f;   // film s
    float Speed = 1.f; // 0.25 is a quarter of normal speed
};

// One planned shot.
struct FRBLShotNote
{
    float Start = 0.f;
    float End = 0.f;
    std::int32_t Camera = 0;
    std::string Label;    // the beat kind's name
    float Coverage = 0.f; // how well the camera saw the lead and the action, 0..1
};

// The scene queries the planner may make; an empty query counts as clear (TraceFraction 1) or free.
struct FRBLPlacementTracer
{
    // Fraction of From -> To before the first blocking hit on the visibility channel; 1 when clear.
    std::function<float(const FVector& From, const FVector& To)> TraceFraction;
    // True when a 28 cm sphere at Point overlaps nothing.
    std::function<bool(const FVector& Point)> IsFree;
    FVector BoundsMin = FVector(-1.0e6, -1.0e6, -1.0e6); // where cameras may stand
    FVector BoundsMax = FVector(1.0e6, 1.0e6, 1.0e6);

    float Trace(const FVector& From, const FVector& To) const { return TraceFraction ? TraceFraction(From, To) : 1.f; }
    bool Free(const FVector& Point) const { return IsFree ? IsFree(Point) : true; }
};

struct FRBLEditPlan
{
    std::vector<FRBLCameraSetup> Setups; // camera i of the plan is setup i
    std::vector<FRBLFilmCut> Cuts;       // in time order, the first at 0 s
    std::vector<FRBLSpeedRamp> Ramps;    // sorted by start
    std::vector<FRBLShotNote> Shots;
    std::int32_t Side = 1; // of the action line, +1 or -1

    // Appends a default setup and returns it.
    FRBLCameraSetup& AddSetup();
    // Keeps the first Count setups.
    void RemoveSetups(std::int32_t Count);
    // Seconds the film span From..To lasts on screen through the ramps.
    float ShotScreenTime(float From, float To) const;
};

// Screen seconds of From..To: its length plus, for every ramp with a positive speed overlapping
// it, the overlap / speed - overlap.
float RBLShotScreenTime(const std::vector<FRBLSpeedRamp>& Ramps, float From, float To);

// Fills Plan from the analysis (Plan.Side is the caller's 1 on entry). True when the plan holds at
// least one cut; false at once, with an empty plan, for an invalid analysis or MaxCameras < 1.
bool RBLPlanDefaultEdit(const FRBLAutoEditAnalysis& Analysis, const FRBLPlacementTracer& Tracer,
                        std::int32_t MaxCameras, FRBLEditPlan& Plan);

// Angles (degrees) of Point off the view direction from Camera: horizontal and vertical; both 180
// for a point behind (or within 1 cm of) the camera's plane, or a zero direction.
void RBLViewAngles(const FVector& Camera, const FVector& ViewDirection, const FVector& Point, float& OutHorizontal,
                   float& OutVertical);
// The horizontal field of view (degrees, 16:9 frame) that frames a box of that half width and half
// height (cm) centred on Point.
float RBLRequiredFov(const FVector& Camera, const FVector& ViewDirection, const FVector& Point, float HalfWidth,
                     float HalfHeight);
// AUTO ZOOM's lens for this frame; 0 when the zoom is off or the camera holds its aim.
float RBLAutoZoomFov(float ZoomMin, float ZoomMax, std::int32_t FollowMode, const FVector& Camera,
                     const FVector& LookTarget, const FVector& LeadPoint, const FVector& CenterPoint, float Gap);
// A drone's orbit for a side of the action line: radius, height, phase and speed.
void RBLMakeDroneOrbit(const FRBLAutoEditAnalysis& Analysis, std::int32_t Side, FRBLCameraSetup& Setup);
// The drone's flight path for its orbit, one point per analysis sample, kept inside the tracer's
// bounds and out of walls; returns the mean reach (0.15..1) along the way to the orbit.
float RBLPlanDronePath(const FRBLAutoEditAnalysis& Analysis, const FRBLCameraSetup& Setup,
                       const FRBLPlacementTracer& Tracer, std::vector<FVector>& OutPath);

// Among cuts at or before Time, the latest (the later in the array on equal times); -1 none.
std::int32_t RBLFindCutAt(const std::vector<FRBLFilmCut>& Cuts, float Time);
// Stable sorts by time.
void RBLSortCuts(std::vector<FRBLFilmCut>& Cuts);
void RBLSortSpeedRamps(std::vector<FRBLSpeedRamp>& Ramps);

// Tests a plan against the house rules of the edit; false with the first broken rule as one
// lower-case sentence in OutMessage (untouched when every rule holds).
[[nodiscard]] bool RBLCheckEdit(const FRBLAutoEditAnalysis& Analysis, const FRBLEditPlan& Plan,
                                std::string& OutMessage);
