// The house rules a planned edit keeps, tested in order; the first broken one is the answer.
#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLEditPlan.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <set>

namespace
{
// Checks a finished plan against the editing rules and reports the first one broken. RBLCheckEdit
// goes through the cuts in order, testing camera, order, repetition, length and slow motion for
// one cut before the next, then turns to the kills, the ramps and the variety of cameras. The
// early tests protect the later ones, since the loop relies on there being a camera and an opening
// cut.
constexpr float MinScreenSeconds = 0.95f;
constexpr float ShortFilm = 1.5f; // s: a film this short has no screen-time rule

// Returns false so a rule can store its message and leave in one statement. OutMessage is
// untouched when the edit passes.
bool Fail(std::string& OutMessage, std::string Message)
{
    OutMessage = std::move(Message);
    return false;
}

bool IsKill(const FRBLAutoEvent& Event)
{
    return Event.Kind == static_cast<std::uint8_t>(ERBLAutoEventKind::Kill);
}
} // namespace

bool RBLCheckEdit(const FRBLAutoEditAnalysis& Analysis, const FRBLEditPlan& Plan, std::string& OutMessage)
{
    const std::vector<FRBLFilmCut>& Cuts = Plan.Cuts;
    const std::vector<FRBLSpeedRamp>& Ramps = Plan.Ramps;
    const int32_t Cameras = static_cast<int32_t>(Plan.Setups.size());
    if (Cameras < 1 || Cuts.empty())
    {
        return Fail(OutMessage, "no cameras or no cuts");
    }
    if (Cuts.front().Time > 0.001f)
    {
        return Fail(OutMessage, "the film does not open on a cut at 0 s");
    }
    for (size_t I = 0; I < Cuts.size(); ++I)
    {
        const FRBLFilmCut& Cut = Cuts[I];
        const float End = I + 1 < Cuts.size() ? Cuts[I + 1].Time : Analysis.Duration;
        const int Index = static_cast<int>(I);
        if (Cut.Camera < 0 || Cut.Camera >= Cameras)
        {
            return Fail(OutMessage, FStringUtil::Printf("cut %d is to a camera that is not there", Index));
        }
        // Written as a negation so that equal times, and a time that is not a number, fail too.
        // For the last cut the end is the film's duration.
        if (!(End > Cut.Time))
        {
            return Fail(OutMessage, FStringUtil::Printf("cut %d is out of order", Index));
        }
        if (I >= 1 && Cut.Camera == Cuts[I - 1].Camera)
        {
            return Fail(OutMessage, FStringUtil::Printf("cut %d is to the camera already live", Index));
        }
        if (Analysis.Duration > ShortFilm)
        {
            const float Seconds = Plan.ShotScreenTime(Cut.Time, End);
            if (Seconds < MinScreenSeconds)
            {
                return Fail(OutMessage, FStringUtil::Printf("shot %d is %.2f s on screen", Index, Seconds));
            }
        }
        // The ends of a ramp are allowed: with a ramp from 4 to 5 s, cuts at 4.0 and 5.0 pass and
        // one at 4.5 fails. The opening cut is exempt.
        if (I >= 1 &&
            std::any_of(Ramps.begin(), Ramps.end(),
                        [&](const FRBLSpeedRamp& Ramp) { return Ramp.Start < Cut.Time && Cut.Time < Ramp.End; }))
        {
            return Fail(OutMessage, FStringUtil::Printf("cut %d is inside slow motion", Index));
        }
    }
    float LastKill = -1.f;
    bool bAnyKill = false;
    for (const FRBLAutoEvent& Event : Analysis.Events)
    {
        if (!IsKill(Event))
        {
            continue;
        }
        // Takes the latest kill without relying on the events being sorted.
        LastKill = bAnyKill ? std::max(LastKill, Event.Time) : Event.Time;
        bAnyKill = true;
        for (size_t I = 1; I < Cuts.size(); ++I)
        {
            // A kill at 5.0 s bars cuts between 4.9 and 5.6 s, ends excluded. The opening cut is
            // skipped, as the film has to start on it.
            if (Event.Time - 0.1f < Cuts[I].Time && Cuts[I].Time < Event.Time + 0.6f)
            {
                return Fail(OutMessage, FStringUtil::Printf("cut %d is on top of the kill at %.2f s",
                                                            static_cast<int>(I), Event.Time));
            }
        }
    }
    if (bAnyKill && std::none_of(Ramps.begin(), Ramps.end(),
                                 [&](const FRBLSpeedRamp& Ramp)
                                 { return Ramp.Start <= LastKill && LastKill <= Ramp.End && Ramp.Speed < 1.f; }))
    {
        return Fail(OutMessage, "the last kill is not in slow motion");
    }
    // Still needed after the kill rule: a ramp that starts and ends exactly on the last kill
    // satisfies that rule but has no length.
    if (std::any_of(Ramps.begin(), Ramps.end(),
                    [](const FRBLSpeedRamp& Ramp) { return !(Ramp.Start < Ramp.End) || !(Ramp.Speed > 0.f); }))
    {
        return Fail(OutMessage, "a speed ramp is empty");
    }
    if (Cameras >= 4 && Cuts.size() >= 6)
    {
        std::set<int32_t> Used;
        for (const FRBLFilmCut& Cut : Cuts)
        {
            Used.insert(Cut.Camera);
        }
        // Applies from 4 cameras and 6 cuts upwards, so a small rig or a short edit may alternate
        // between two cameras.
        if (Used.size() < 3)
        {
            return Fail(OutMessage, FStringUtil::Printf("%d shots through only %d cameras",
                                                        static_cast<int>(Cuts.size()), static_cast<int>(Used.size())));
        }
    }
    return true;
}
