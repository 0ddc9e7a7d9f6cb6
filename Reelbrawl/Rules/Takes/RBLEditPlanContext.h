#pragma once

#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLEditPlan.h"

#include <vector>

// The working state of one planning run, shared by its two halves: the cameras
// (RBLEditPlanner.cpp) and the beats and cuts (RBLEditBeats.cpp). Lives for one call.
struct FRBLPlanContext
{
    FRBLPlanContext(const FRBLAutoEditAnalysis& InAnalysis, const FRBLPlacementTracer& InTracer, FRBLEditPlan& InPlan)
        : Analysis(InAnalysis), Tracer(InTracer), Plan(InPlan)
    {
    }

    const FRBLAutoEditAnalysis& Analysis;
    const FRBLPlacementTracer& Tracer;
    FRBLEditPlan& Plan;

    float End = 0.1f;                         // s: the film end, max(Duration, 0.1)
    FVector LeadMean = FVector::ZeroVector;   // Lm
    FVector ActionMean = FVector::ZeroVector; // Cw: the action centre weighted by intensity
    FVector Target = FVector::ZeroVector;     // T: Cw 10 cm up
    FVector Axis = FVector(1.0, 0.0, 0.0);    // the action line, Lm -> Cw
    FVector Perp = FVector(0.0, 1.0, 0.0);
    float Span = 220.f;                           // cm, clamped
    std::vector<std::vector<FVector>> DronePaths; // per setup; empty for cameras on stands

    // Where camera Camera stands at film time Time (a drone with a path flies it).
    FVector CameraPosition(std::int32_t Camera, float Time) const;
    // How well camera Camera shows the lead and the action over From..To, 0..1.
    float ScoreCoverage(std::int32_t Camera, float From, float To) const;
};

// What a beat of the film shows; its name becomes the shot's label.
enum class ERBLBeatKind : std::uint8_t
{
    Establish = 0,
    Threat = 1,
    Hero = 2,
    Kill = 3,
    Melee = 4,
    Lead = 5,
    Geography = 6,
    Finale = 7,
    SlowKill = 8,
};

// Kills within 0.9 s of the group's first.
struct FRBLKillGroup
{
    float First = 0.f; // s
    float Last = 0.f;  // s
    std::int32_t Count = 0;
    bool bFell = false;     // a kill in it fell
    bool bNearLead = false; // a kill in it lies within 230 cm of the lead
};

// A moment the film cuts to a camera (the camera is chosen after the beats are laid).
struct FRBLEditBeat
{
    float Time = 0.f;
    ERBLBeatKind Kind = ERBLBeatKind::Establish;
    bool bAnchor = false;  // must survive the clean-up (the opening, each kill)
    float HoldUntil = 0.f; // s: a kill beat holds its camera until then; 0 otherwise
    float MinEnd = 0.f;    // s: the earliest a kill beat may end
    float KillTime = 0.f;  // s: the group's first kill
};

// Steps 9 onwards of planning: kill groups, slow motion, beats and a camera for each. True when the
// plan holds a cut.
bool RBLPlanBeatsAndCuts(FRBLPlanContext& Context);
// The kills of the analysis in groups, in time order.
std::vector<FRBLKillGroup> RBLGroupKills(const FRBLPlanContext& Context);
// The plan's slow-motion ramps over the groups (the last always; up to two earlier ones).
void RBLLaySlowMotion(FRBLPlanContext& Context, const std::vector<FRBLKillGroup>& Groups);
// The beats of the film in time order, cleaned so that every shot lasts a second of screen time
// and none starts in slow motion or on a kill; the first at 0 s.
std::vector<FRBLEditBeat> RBLPlanBeats(const FRBLPlanContext& Context, const std::vector<FRBLKillGroup>& Groups);
// A camera for every beat: the plan's cuts and shot notes.
void RBLChooseCameras(FRBLPlanContext& Context, const std::vector<FRBLEditBeat>& Beats);

// Visibility weights of a shot kind: of seeing the lead, of seeing the action.
float RBLLeadWeight(std::uint8_t ShotKind);
float RBLActionWeight(std::uint8_t ShotKind);
