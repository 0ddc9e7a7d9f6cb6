#pragma once

#include "Core/Vector.h"

#include <cstdint>
#include <vector>

// What the automatic edit reads of a wrapped take, condensed by the game mode (PrepareTakeAnalysis)
// when the cutting room opens or AUTO finds it stale. Every track is sampled at 0.1 s steps: sample
// i lies at film time i * 0.1 s. Positions are world centimetres. Pure data: the planner, the edit
// rules and the camera rig read it; only the game mode writes it.

enum class ERBLAutoEventKind : std::uint8_t
{
    Shot = 0,
    Punch = 1,
    Kill = 2,
    Entrance = 3, // a subject first seen after 0.35 s (added by the analysis)
    Takedown = 4, // a disarm or a grab move
};

// One recorded cast member's body track.
struct FRBLAutoSubject
{
    std::vector<FVector> Pelvis;
    std::vector<FVector> Head;
    std::vector<std::uint8_t> Visible; // 1 where the track had a visible key
    float FirstSeen = -1.f;            // s; -1 never visible
    float DownTime = -1.f;             // s the subject went down or left the take; -1 never
    float KillTime = -1.f;             // s of the kill assigned to it; -1 none
};

struct FRBLAutoEvent
{
    std::uint8_t Kind = 0; // ERBLAutoEventKind
    float Time = 0.f;      // film s
    FVector Point = FVector::ZeroVector;
    std::int32_t Subject = -1; // index into Subjects; -1 none
    bool bFell = false;        // the killed subject dropped more than 170 cm within 3 s
};

struct FRBLAutoEditAnalysis
{
    float FilmLength = 0.f; // s: when the take wrapped
    float Duration = 0.f;   // s: FilmLength + 1.6, the film the cutting room plays
    FVector ActionForward = FVector(1.0, 0.0, 0.0);
    std::vector<FVector> LeadPath;
    std::vector<FRBLAutoSubject> Subjects;
    std::vector<FRBLAutoEvent> Events; // sorted by time
    std::vector<FVector> ActionCentre;
    std::vector<FVector> FramePoint; // between the lead and the action centre
    std::vector<float> FrameRadius;  // cm: lead to framing point plus 90
    std::vector<float> CentreGap;    // cm: action centre to the nearest active subject
    std::vector<float> Intensity;    // 0..1

    // At least two lead samples and a centre for each: anything less has nothing to shoot.
    bool IsValid() const { return LeadPath.size() >= 2 && ActionCentre.size() == LeadPath.size(); }
    float IntensityAt(float Time) const;
    float CentreGapAt(float Time) const;
};

// Film time of sample Index.
inline float RBLAutoSampleTime(std::int32_t Index)
{
    return static_cast<float>(Index) * 0.1f;
}

// Linear reads of a 0.1 s track at a film time, clamped to its ends; zero for an empty track.
FVector RBLSampleVectorTrack(const std::vector<FVector>& Track, float Time);
float RBLSampleFloatTrack(const std::vector<float>& Track, float Time);
// The uniform Catmull-Rom read of a path sampled every 0.1 s (drone flight); zero when empty.
FVector RBLSamplePathSmooth(const std::vector<FVector>& Path, float Time);
// Passes of a running mean over 2 * HalfWindow + 1 elements, ends clamped.
void RBLSmoothFloats(std::vector<float>& Values, std::int32_t HalfWindow, std::int32_t Passes);
void RBLSmoothVectors(std::vector<FVector>& Values, std::int32_t HalfWindow, std::int32_t Passes);
// Stable sort by time: events of equal time keep their order.
void RBLSortAutoEvents(std::vector<FRBLAutoEvent>& Events);

// How much a subject visible at film time Time draws the action centre, before it is cubed: 1, or
// 2.5 as the next victim; raised around its kill and quiet (0.15) once it is over or the subject
// is down; lifted for 1.2 s after an entrance.
float RBLActionCentreWeight(const FRBLAutoSubject& Subject, float Time, bool bNextVictim);

// Derives everything but the lead path, the subjects' tracks and the logged events from them: the
// subjects' times, the kill assignment, the entrances, the action centre, the centre gap, the
// intensity and the framing. Fewer than 2 lead samples leave every derived track empty.
void RBLAnalyseTake(FRBLAutoEditAnalysis& Analysis);
