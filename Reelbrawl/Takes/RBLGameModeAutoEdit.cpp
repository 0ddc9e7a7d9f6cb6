// The automatic edit: the wrapped take condensed into the analysis, and AUTO, which plans the
// default edit from it and puts it on the cutting room's camera rig.
#include "SceneFlow/RBLGameMode.h"

#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float FilmTail = 1.6f;      // s the cutting room plays past the take's end
constexpr float LongestFilm = 3600.f; // s; a longer, negative or unreadable length: nothing to shoot
constexpr double HeadToLead = 28.0;   // cm from the lead's head down to the point filmed
constexpr std::int32_t MaxAutoCameras = 10;

// The lead's head, 28 cm lower, at every 0.1 s sample: the last lead sample at or before it.
std::vector<FVector> SampleLeadPath(const std::vector<FRBLLeadSample>& Track, std::int32_t Count)
{
    std::vector<FVector> Raw(static_cast<size_t>(Count));
    // Sample times rise with I, so Cursor only moves forward and one walk serves the whole track.
    // Samples before the first logged one use that first entry. Track must not be empty.
    size_t Cursor = 0;
    for (std::int32_t I = 0; I < Count; ++I)
    {
        const float T = RBLAutoSampleTime(I);
        while (Cursor + 1 < Track.size() && Track[Cursor + 1].FilmTime <= T)
        {
            ++Cursor;
        }
        Raw[static_cast<size_t>(I)] = Track[Cursor].Head - FVector(0.0, 0.0, HeadToLead);
    }
    // A three-point mean softens the steps left by the sampling. It goes into a second vector so
    // that each mean reads unsmoothed neighbours. An end sample counts itself twice: heights 0 and
    // 3 at the start give (0 + 0 + 3) / 3 = 1.
    std::vector<FVector> Path(Raw.size());
    for (size_t I = 0; I < Raw.size(); ++I)
    {
        const FVector& Before = Raw[I > 0 ? I - 1 : 0];
        const FVector& After = Raw[std::min(I + 1, Raw.size() - 1)];
        Path[I] = (Before + Raw[I] + After) / 3.0;
    }
    return Path;
}

// A logged kind other than shot, punch or kill is planned as a takedown, unknown values included.
std::uint8_t AutoKindOf(std::uint8_t LogKind)
{
    switch (static_cast<ERBLTakeEventKind>(LogKind))
    {
    case ERBLTakeEventKind::Shot:
        return static_cast<std::uint8_t>(ERBLAutoEventKind::Shot);
    case ERBLTakeEventKind::Punch:
        return static_cast<std::uint8_t>(ERBLAutoEventKind::Punch);
    case ERBLTakeEventKind::Kill:
        return static_cast<std::uint8_t>(ERBLAutoEventKind::Kill);
    default:
        return static_cast<std::uint8_t>(ERBLAutoEventKind::Takedown);
    }
}
} // namespace

// Starts from a blank analysis, so a take that can't be used leaves no data of an earlier one
// behind. RunAuto tests IsValid after the call to learn whether it worked.
void ARBLGameMode::PrepareTakeAnalysis()
{
    AutoAnalysis = FRBLAutoEditAnalysis();
    FRBLAutoEditAnalysis& A = AutoAnalysis;
    const float Length = TakeLog.FilmLength;
    // The range test is negated on purpose: every comparison with NaN is false, so an unreadable
    // length is turned away too.
    if (TakeLog.LeadTrack.size() < 2 || !(Length >= 0.f && Length <= LongestFilm))
    {
        return;
    }
    A.FilmLength = TakeLog.FilmLength;
    A.Duration = A.FilmLength + FilmTail;
    A.ActionForward = StartMark.GetRotation().RotateVector(FVector(1.0, 0.0, 0.0));
    // Ten samples a second, plus one to close the last interval. A take of 2.05 s lasts 3.65 s
    // with its tail, which gives 37 + 1 = 38 samples, the last at 3.7 s.
    const std::int32_t Count = FMath::CeilToInt(10.f * A.Duration) + 1;
    A.LeadPath = SampleLeadPath(TakeLog.LeadTrack, Count);

    const ARBLTakeCache* Cache = TakeCache.Get();
    // Without a complete cache Subjects stays empty, and the analysis has only the lead path and
    // the events to go on.
    if (Cache && Cache->IsTakeComplete())
    {
        std::vector<int32_t> Tracks;
        Cache->GetCameraSubjects(Tracks);
        A.Subjects.resize(Tracks.size());
        for (size_t S = 0; S < Tracks.size(); ++S)
        {
            FRBLAutoSubject& Subject = A.Subjects[S];
            Subject.Pelvis.assign(static_cast<size_t>(Count), FVector::ZeroVector);
            Subject.Head.assign(static_cast<size_t>(Count), FVector::ZeroVector);
            Subject.Visible.assign(static_cast<size_t>(Count), 0);
            for (std::int32_t I = 0; I < Count; ++I)
            {
                FVector Pelvis = FVector::ZeroVector;
                FVector Head = FVector::ZeroVector;
                // Samples in the tail ask for the take's last moment again. With a take of 2.05 s,
                // samples 21 to 37 all read 2.05 s.
                const float T = std::min(RBLAutoSampleTime(I), A.FilmLength);
                const bool bVisible = Cache->GetSubjectPoint(Tracks[S], T, Pelvis, Head);
                Subject.Visible[static_cast<size_t>(I)] = bVisible ? 1 : 0;
                Subject.Pelvis[static_cast<size_t>(I)] = Pelvis;
                Subject.Head[static_cast<size_t>(I)] = Head;
            }
        }
    }
    for (const FRBLTakeEvent& Logged : TakeLog.Events)
    {
        FRBLAutoEvent Event;
        Event.Kind = AutoKindOf(Logged.Kind);
        Event.Time = Logged.FilmTime;
        Event.Point = Logged.PointA;
        A.Events.push_back(Event);
    }
    // Runs once the lead path, subjects and events are in place, and before the drone paths, which
    // are planned from its result.
    RBLAnalyseTake(A);

    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        if (Camera.IsValid() && Camera->RigMode == 1)
        {
            RefreshDronePath(Camera.Get());
        }
    }
}

// Everything that can fail comes first, so a false return leaves cuts, speeds and look as they
// were.
bool ARBLGameMode::RunAuto(bool bUndoable)
{
    if (!AutoAnalysis.IsValid())
    {
        PrepareTakeAnalysis();
        if (!AutoAnalysis.IsValid())
        {
            return false;
        }
    }
    FRBLEditPlan Planned;
    Planned.Side = 1;
    if (!RBLPlanDefaultEdit(AutoAnalysis, MakePlacementTracer(), MaxAutoCameras, Planned))
    {
        return false;
    }
    if (bUndoable)
    {
        // Must precede the first change, since ApplyCameraSetups overwrites or destroys the
        // cameras whose setups the snapshot keeps.
        PushFilmEditSnapshot();
    }
    if (bPlaybackOn)
    {
        StopPlayback();
        ResetReplay();
        PostMode = ERBLPostMode::Idle;
    }
    ApplyCameraSetups(Planned.Setups);

    Cuts = Planned.Cuts;
    SpeedChanges.clear();
    // Normal speed holds from 0, and each ramp adds its own speed and a return to 1. A ramp from 2
    // s to 3 s at 0.5 gives {0, 1}, {2, 0.5}, {3, 1}.
    SpeedChanges.push_back({0.f, 1.f});
    for (const FRBLSpeedRamp& Ramp : Planned.Ramps)
    {
        SpeedChanges.push_back({Ramp.Start, Ramp.Speed});
        SpeedChanges.push_back({Ramp.End, 1.f});
    }
    SpeedIndex = 3;
    BaseSpeed = 1.f;
    if (Look == 0)
    {
        Look = 1; // NATURAL becomes ACTION
    }
    if (bUndoable)
    {
        // RemoveCamera logs the same 4, also after a snapshot. The snapshot was taken before this
        // entry, so restoring it drops the entry as well.
        UndoLog.push_back(4);
    }
    bCamerasTouched = false;

    ApplyLook();
    SwitchToCamera(Cuts.front().Camera, false);
    UpdateCameraAims();
    BuildDeskButtons();
    return true;
}

// Speed changes and the look are not examined themselves.
bool ARBLGameMode::IsFilmEditEmpty() const
{
    return Cuts.empty() && Effects.empty() && UndoLog.empty() && !bCamerasTouched;
}
