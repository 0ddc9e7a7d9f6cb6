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

// Steps 9 onwards of planning: kill groups, slow motion, beats and a camera for each. True when the
// plan holds a cut.
bool RBLPlanBeatsAndCuts(FRBLPlanContext& Context);

// Visibility weights of a shot kind: of seeing the lead, of seeing the action.
float RBLLeadWeight(std::uint8_t ShotKind);
float RBLActionWeight(std::uint8_t ShotKind);
