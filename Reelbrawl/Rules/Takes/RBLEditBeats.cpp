// The default edit's second half: kill groups, slow-motion ramps, the beats of the film and a
// camera for every beat.
#include "Takes/RBLEditPlanContext.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Indexed by the numeric value of ERBLBeatKind, as are the rows of Affinity below; reordering the
// enum means reordering both.
constexpr const char* BeatNames[9] = {"establish", "threat",    "hero",   "kill",     "melee",
                                      "lead",      "geography", "finale", "slow kill"};

// How well a beat kind (row) suits a camera's shot kind (column).
constexpr float Affinity[9][9] = {
    {0.3f, 0.8f, 0.2f, 0.1f, 0.5f, 0.0f, 0.3f, 0.6f, 1.0f},  // establish
    {0.3f, 0.4f, 0.8f, 0.0f, 0.5f, 0.9f, 0.2f, 0.3f, 0.3f},  // threat
    {0.3f, 0.2f, 0.0f, 1.0f, 0.3f, 0.0f, 0.7f, 0.0f, 0.2f},  // hero
    {0.3f, 0.4f, 1.0f, 0.1f, 0.7f, 0.8f, 0.5f, 0.1f, 0.3f},  // kill
    {0.3f, 0.8f, 0.4f, 0.4f, 1.0f, 0.0f, 0.6f, 0.35f, 0.6f}, // melee
    {0.3f, 0.4f, 0.9f, 0.6f, 0.6f, 0.1f, 0.9f, 0.2f, 0.3f},  // lead
    {0.3f, 1.0f, 0.2f, 0.0f, 0.5f, 0.0f, 0.3f, 0.8f, 0.9f},  // geography
    {0.3f, 0.8f, 0.0f, 0.1f, 0.3f, 0.0f, 0.2f, 0.6f, 1.0f},  // finale
    {0.3f, 0.3f, 0.9f, 0.2f, 0.8f, 1.0f, 0.7f, 0.0f, 0.2f},  // slow kill
};

bool IsKind(const FRBLAutoEvent& Event, ERBLAutoEventKind Kind)
{
    return Event.Kind == static_cast<std::uint8_t>(Kind);
}

FRBLEditBeat MakeBeat(float Time, ERBLBeatKind Kind, bool bAnchor)
{
    FRBLEditBeat Beat;
    Beat.Time = Time;
    Beat.Kind = Kind;
    Beat.bAnchor = bAnchor;
    return Beat;
}

// The kind two merged kill beats share.
ERBLBeatKind MergedKind(ERBLBeatKind A, ERBLBeatKind B)
{
    // Two plain Kill beats merge into Melee, since the joined shot now covers more than one kill.
    // A SlowKill on either side wins.
    return A == ERBLBeatKind::SlowKill || B == ERBLBeatKind::SlowKill ? ERBLBeatKind::SlowKill : ERBLBeatKind::Melee;
}

void SortBeats(std::vector<FRBLEditBeat>& Beats)
{
    // Stable, so beats at the same time keep the order in which they were added.
    std::stable_sort(Beats.begin(), Beats.end(),
                     [](const FRBLEditBeat& A, const FRBLEditBeat& B) { return A.Time < B.Time; });
}

bool InRamp(const std::vector<FRBLSpeedRamp>& Ramps, float T)
{
    for (const FRBLSpeedRamp& Ramp : Ramps)
    {
        if (Ramp.Start <= T && T <= Ramp.End)
        {
            return true;
        }
    }
    return false;
}

// The time of the first event that is not an entrance, less 0.3 s.
float FindOpening(const FRBLPlanContext& C)
{
    for (const FRBLAutoEvent& Event : C.Analysis.Events)
    {
        if (!IsKind(Event, ERBLAutoEventKind::Entrance))
        {
            return Event.Time - 0.3f;
        }
    }
    // With nothing but entrances, or no events, the whole film counts as opening: a 10 s film
    // gives 9.7.
    const float Length = C.Analysis.FilmLength;
    return (Length > 0.f ? Length : C.End) - 0.3f;
}

void AddOpeningBeats(float Opening, std::vector<FRBLEditBeat>& Beats)
{
    // Action that starts within the first second leaves no room for an establishing shot, so one
    // wide beat opens the film.
    if (Opening < 1.f)
    {
        Beats.push_back(MakeBeat(0.f, ERBLBeatKind::Geography, true));
        return;
    }
    Beats.push_back(MakeBeat(0.f, ERBLBeatKind::Establish, true));
    if (Opening > 3.6f)
    {
        // Threat and hero beats alternate at a quickening pace until 1 s before the opening ends.
        // For Opening = 6, S starts at 2.7 (threat), moves 2.2 to 4.9 (hero), then 1.804 to 6.704,
        // which ends the loop; the lead beat follows at 6.
        float S = FMath::Clamp(0.45f * Opening, 1.8f, 4.5f);
        float Step = 2.2f;
        bool bThreat = true;
        while (S < Opening - 1.f)
        {
            Beats.push_back(MakeBeat(S, bThreat ? ERBLBeatKind::Threat : ERBLBeatKind::Hero, false));
            bThreat = !bThreat;
            S += Step;
            Step = std::max(Step * 0.82f, 1.2f);
        }
    }
    Beats.push_back(MakeBeat(Opening, ERBLBeatKind::Lead, false));
}

// Adds one anchored beat per kill group. It reads the plan's ramps, so RBLLaySlowMotion must have
// run before. A lone last kill at 10 s in a 20 s film has a ramp from 9.88 to 10.42, which gives a
// SlowKill beat at 9.53 with MinEnd 10.72 and HoldUntil 10.9.
void AddKillBeats(const FRBLPlanContext& C, const std::vector<FRBLKillGroup>& Groups, std::vector<FRBLEditBeat>& Beats)
{
    for (const FRBLKillGroup& Group : Groups)
    {
        const FRBLSpeedRamp* Ramp = nullptr;
        for (const FRBLSpeedRamp& R : C.Plan.Ramps)
        {
            // Any overlap counts, touching ends included; if several ramps overlap the group, the
            // last in the list is used.
            if (R.Start <= Group.Last && Group.First <= R.End)
            {
                Ramp = &R;
            }
        }
        FRBLEditBeat Beat = MakeBeat(0.f, ERBLBeatKind::Kill, true);
        float LatestStart = C.End;
        if (Ramp)
        {
            Beat.Kind = ERBLBeatKind::SlowKill;
            Beat.HoldUntil = std::max(Ramp->End + 0.45f, Group.Last + 0.9f);
            Beat.MinEnd = std::max(Ramp->End + 0.3f, Group.Last + 0.6f);
            // Puts the cut at least 0.35 s before the ramp, so the camera is already live when the
            // film slows. The clamp to 0 below takes precedence near the film's start.
            LatestStart = Ramp->Start - 0.35f;
        }
        else
        {
            Beat.Kind = Group.Count >= 2 || Group.bNearLead ? ERBLBeatKind::Melee : ERBLBeatKind::Kill;
            Beat.HoldUntil = std::max(Group.Last + 0.9f, 0.f);
            Beat.MinEnd = std::max(Group.Last + 0.6f, 0.f);
        }
        Beat.Time = std::max(std::min(Group.First - 0.45f, LatestStart), 0.f);
        Beat.KillTime = Group.First;
        Beats.push_back(Beat);
    }
}

// After the last kill beat's hold: a finale, with a hero shot first when the film runs on.
void AddEndingBeats(const FRBLPlanContext& C, float Hold, std::vector<FRBLEditBeat>& Beats)
{
    // With Hold = 10.9 and a film end of 15 there are 4.1 s left: hero at 10.9, finale at 12.4.
    // Between 1.2 and 3.4 s there is room for the finale alone, and below that the kill shot runs
    // to the end.
    if (C.End - Hold > 3.4f)
    {
        Beats.push_back(MakeBeat(std::max(Hold, 0.f), ERBLBeatKind::Hero, false));
        Beats.push_back(MakeBeat(std::max(Hold + 1.5f, 0.f), ERBLBeatKind::Finale, false));
    }
    else if (C.End - Hold >= 1.2f)
    {
        Beats.push_back(MakeBeat(std::max(Hold, 0.f), ERBLBeatKind::Finale, false));
    }
}

// Beats that start while a kill beat still holds its camera move past it, merge into it or go.
void ResolveOverlaps(const FRBLPlanContext& C, std::vector<FRBLEditBeat>& Beats)
{
    std::vector<FRBLEditBeat> Kept;
    // An index into Kept rather than a pointer, because push_back may reallocate the vector.
    int32_t Holder = -1;
    float Held = 0.f;
    for (size_t B = 0; B < Beats.size(); ++B)
    {
        FRBLEditBeat Beat = Beats[B];
        // Strictly less, so a beat placed exactly where the hold ends, as the ending beats are, is
        // not cut off by that hold.
        if (B > 0 && Beat.Time < Held)
        {
            if (!Beat.bAnchor || Holder < 0)
            {
                continue;
            }
            FRBLEditBeat& Hold = Kept[static_cast<size_t>(Holder)];
            const float Moved = std::max(Hold.MinEnd, Beat.Time);
            // An anchored beat may start later if the cut still comes 0.2 s before its kill and
            // the holding shot gets 1 s on screen. Take unramped single kills at 10 and 11 s: the
            // second beat moves from 10.55 to the first one's MinEnd, 10.6, which is before 10.8
            // and leaves the first shot 1.05 s. Otherwise the two beats become one.
            if (!(Moved <= Beat.KillTime - 0.2f && C.Plan.ShotScreenTime(Hold.Time, Moved) >= 1.f))
            {
                Hold.Kind = MergedKind(Hold.Kind, Beat.Kind);
                // The merged beat inherits the later hold, so beats further on are tested against
                // the end of both kills.
                Hold.HoldUntil = std::max(Beat.HoldUntil, Held);
                Held = Hold.HoldUntil;
                Hold.MinEnd = std::max(Hold.MinEnd, Beat.MinEnd);
                continue;
            }
            Beat.Time = Moved;
        }
        Kept.push_back(Beat);
        if (Beat.HoldUntil > 0.f)
        {
            Holder = static_cast<int32_t>(Kept.size()) - 1;
            Held = std::max(Held, Beat.HoldUntil);
        }
    }
    Beats = std::move(Kept);
    SortBeats(Beats);
}

ERBLBeatKind CoverageKind(const FRBLAutoEditAnalysis& A, float U)
{
    bool bEntrance = false;
    bool bClose = false;
    int32_t Shots = 0;
    // Looks at the 1.5 s after the cut. An entrance outranks close fighting, which outranks
    // gunfire; fewer than two shots fired counts as a quiet stretch and gets a wide view.
    for (const FRBLAutoEvent& Event : A.Events)
    {
        if (Event.Time < U || Event.Time > U + 1.5f)
        {
            continue;
        }
        bEntrance = bEntrance || IsKind(Event, ERBLAutoEventKind::Entrance);
        bClose = bClose || IsKind(Event, ERBLAutoEventKind::Punch) || IsKind(Event, ERBLAutoEventKind::Takedown);
        Shots += IsKind(Event, ERBLAutoEventKind::Shot) ? 1 : 0;
    }
    if (bEntrance)
    {
        return ERBLBeatKind::Threat;
    }
    if (bClose)
    {
        return ERBLBeatKind::Melee;
    }
    return Shots < 2 ? ERBLBeatKind::Geography : ERBLBeatKind::Lead;
}

// Called when the new kind equals the one before it; each result differs from its input, so two
// neighbouring coverage shots do not show the same thing.
ERBLBeatKind AvoidRepeat(ERBLBeatKind Kind)
{
    switch (Kind)
    {
    case ERBLBeatKind::Lead:
        return ERBLBeatKind::Geography;
    case ERBLBeatKind::Geography:
        return ERBLBeatKind::Hero;
    case ERBLBeatKind::Threat:
        return ERBLBeatKind::Lead;
    default:
        return ERBLBeatKind::Geography;
    }
}

// Extra shots inside long beats, placed on the events they cover.
void AddCoverageBeats(const FRBLPlanContext& C, float Opening, std::vector<FRBLEditBeat>& Beats)
{
    const FRBLAutoEditAnalysis& A = C.Analysis;
    const std::vector<FRBLSpeedRamp>& Ramps = C.Plan.Ramps;
    // Collected apart because the loop measures from one beat to the next; inserting straight away
    // would change those spans and could invalidate Host.
    std::vector<FRBLEditBeat> Added;
    for (size_t B = 0; B < Beats.size(); ++B)
    {
        const FRBLEditBeat& Host = Beats[B];
        // The stretch before the opening already has its own beats, and establishing and finale
        // shots are left to run uncut.
        if (Host.Time < Opening - 0.01f || Host.Kind == ERBLBeatKind::Finale || Host.Kind == ERBLBeatKind::Establish)
        {
            continue;
        }
        const float S = Host.Time;
        const float N = B + 1 < Beats.size() ? Beats[B + 1].Time : C.End;
        float Sum = 0.f;
        // Averages the intensity at five evenly spread points of the beat. More intensity lowers
        // both the length that triggers extra cuts and the spacing between them.
        for (const float F : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
        {
            Sum += A.IntensityAt(S + F * (N - S));
        }
        const float I = Sum / 5.f;
        const float L = C.Plan.ShotScreenTime(S, N);
        if (!(L > 4.6f - 2.f * I))
        {
            continue;
        }
        // Example: a beat from 10 to 16 s without ramps and with a mean intensity of 0.5 lasts 6
        // s, over the limit of 3.6. 6 / 2.7 rounds down to 2 extra shots, first aimed at 12 and 14
        // s.
        const int32_t Count = std::max(1, FMath::FloorToInt(L / (3.4f - 1.4f * I)));
        const float Y = std::max(Host.HoldUntil, S);
        ERBLBeatKind Previous = Host.Kind;
        for (int32_t K = 1; K <= Count; ++K)
        {
            // Candidates inside the host's hold are pushed to its end. Several may land on the
            // same time; KeepShotsLong later removes such zero-length shots.
            float U = std::max(S + (N - S) * static_cast<float>(K) / static_cast<float>(Count + 1), Y);
            float Best = 0.5f;
            for (const FRBLAutoEvent& Event : A.Events)
            {
                if (IsKind(Event, ERBLAutoEventKind::Kill))
                {
                    continue;
                }
                // Cutting 0.12 s ahead of an event lets the new shot be on screen when it happens.
                // P must not fall before Y, or the snap would break the hold.
                const float P = Event.Time - 0.12f;
                const float D = FMath::Abs(P - U);
                if (P >= Y && D < Best)
                {
                    Best = D;
                    U = P;
                }
            }
            // Skips a candidate just before the next beat, or one for which the cut or a point 0.3
            // s to either side lies in slow motion.
            if (U >= N - 0.2f || InRamp(Ramps, U) || InRamp(Ramps, U + 0.3f) || InRamp(Ramps, U - 0.3f))
            {
                continue;
            }
            ERBLBeatKind Kind = CoverageKind(A, U);
            if (Kind == Previous)
            {
                Kind = AvoidRepeat(Kind);
            }
            Added.push_back(MakeBeat(U, Kind, false));
            Previous = Kind;
        }
    }
    Beats.insert(Beats.end(), Added.begin(), Added.end());
    SortBeats(Beats);
}

// No cut inside slow motion or on top of a kill.
void CleanUp(const FRBLPlanContext& C, std::vector<FRBLEditBeat>& Beats)
{
    // Runs backwards so that erasing does not shift beats still to be visited, and stops at index
    // 1 so that the opening beat stays. Anchored beats inside a ramp go too.
    for (size_t B = Beats.size(); B-- > 1;)
    {
        const float T = Beats[B].Time;
        for (const FRBLSpeedRamp& Ramp : C.Plan.Ramps)
        {
            if (Ramp.Start - 0.05f < T && T < Ramp.End + 0.05f)
            {
                Beats.erase(Beats.begin() + static_cast<std::ptrdiff_t>(B));
                break;
            }
        }
    }
    for (size_t B = Beats.size(); B-- > 1;)
    {
        const float T = Beats[B].Time;
        for (const FRBLAutoEvent& Event : C.Analysis.Events)
        {
            if (!IsKind(Event, ERBLAutoEventKind::Kill) || !(Event.Time - 0.1f < T && T < Event.Time + 0.6f))
            {
                continue;
            }
            // An anchored beat stands for a kill, so its kind and hold pass to the beat before it.
            // Other beats simply vanish.
            if (Beats[B].bAnchor)
            {
                FRBLEditBeat& Before = Beats[B - 1];
                Before.Kind = MergedKind(Before.Kind, Beats[B].Kind);
                Before.HoldUntil = std::max(Before.HoldUntil, Beats[B].HoldUntil);
            }
            Beats.erase(Beats.begin() + static_cast<std::ptrdiff_t>(B));
            break;
        }
    }
}

// Every shot lasts at least a second of screen time.
void KeepShotsLong(const FRBLPlanContext& C, std::vector<FRBLEditBeat>& Beats)
{
    const FRBLEditPlan& Plan = C.Plan;
    // Each pass finds the first shot under a second, erases one beat and starts again, since an
    // erasure changes the neighbouring lengths. Losing a beat per pass also guarantees that the
    // loop ends.
    for (;;)
    {
        size_t J = 0;
        while (J + 1 < Beats.size() && Plan.ShotScreenTime(Beats[J].Time, Beats[J + 1].Time) >= 1.f)
        {
            ++J;
        }
        if (J + 1 >= Beats.size())
        {
            break;
        }
        FRBLEditBeat& A = Beats[J];
        const FRBLEditBeat& B = Beats[J + 1];
        size_t Removed = J + 1; // an unanchored second beat simply goes
        // The opening beat has to stay at 0 s, so it takes over the anchored beat's role instead
        // of being removed.
        if (B.bAnchor && J == 0)
        {
            A.Kind = B.Kind;
            A.bAnchor = true;
            A.HoldUntil = B.HoldUntil;
            A.MinEnd = B.MinEnd;
            A.KillTime = B.KillTime;
        }
        else if (B.bAnchor && !A.bAnchor)
        {
            // The weaker first beat goes; the anchored one keeps its own time and the shot before
            // it grows.
            Removed = J;
        }
        else if (B.bAnchor)
        {
            A.Kind = MergedKind(A.Kind, B.Kind);
            A.HoldUntil = std::max(A.HoldUntil, B.HoldUntil);
            A.MinEnd = std::max(A.MinEnd, B.MinEnd);
        }
        Beats.erase(Beats.begin() + static_cast<std::ptrdiff_t>(Removed));
    }
    // The last shot has no following beat, so it is measured against the film end. One beat is
    // kept even if the film is shorter than a second.
    while (Beats.size() > 1 && Plan.ShotScreenTime(Beats.back().Time, C.End) < 1.f)
    {
        Beats.pop_back();
    }
    // Calling front() on an empty vector is undefined, so there must be a beat before the time is
    // set.
    if (Beats.empty())
    {
        Beats.push_back(MakeBeat(0.f, ERBLBeatKind::Geography, true));
    }
    Beats.front().Time = 0.f;
}

bool IsKillBeat(ERBLBeatKind Kind)
{
    return Kind == ERBLBeatKind::Kill || Kind == ERBLBeatKind::Melee || Kind == ERBLBeatKind::SlowKill;
}

// For these kinds the camera on screen is barred when there is another to cut to. For the rest it
// may win again, which lengthens the running shot instead of cutting.
bool SkipsTheLiveCamera(ERBLBeatKind Kind)
{
    return Kind == ERBLBeatKind::Establish || Kind == ERBLBeatKind::Hero || Kind == ERBLBeatKind::Geography ||
           Kind == ERBLBeatKind::Finale;
}

double AngleDegrees(const FVector& A, const FVector& B)
{
    const double Dot = FVector::DotProduct(A.GetSafeNormal(), B.GetSafeNormal());
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN;
    // the clamp prevents that.
    return FMath::RadiansToDegrees(std::acos(FMath::Clamp(Dot, -1.0, 1.0)));
}

} // namespace

float RBLShotScreenTime(const std::vector<FRBLSpeedRamp>& Ramps, float From, float To)
{
    float Seconds = std::max(To - From, 0.f);
    for (const FRBLSpeedRamp& Ramp : Ramps)
    {
        const float Overlap = std::min(Ramp.End, To) - std::max(Ramp.Start, From);
        // The speed test avoids dividing by zero. Example: 10 to 12 s with a ramp from 10.5 to 11
        // at 0.25 gives 2 + 2 - 0.5 = 3.5 s. Overlapping ramps would each add their share;
        // RBLLaySlowMotion keeps its ramps apart.
        if (Ramp.Speed > 0.f && Overlap > 0.f)
        {
            Seconds += Overlap / Ramp.Speed - Overlap;
        }
    }
    return Seconds;
}

float FRBLEditPlan::ShotScreenTime(float From, float To) const
{
    return RBLShotScreenTime(Ramps, From, To);
}

std::int32_t RBLFindCutAt(const std::vector<FRBLFilmCut>& Cuts, float Time)
{
    std::int32_t Found = -1;
    for (size_t I = 0; I < Cuts.size(); ++I)
    {
        // Looks through the whole list, so the cuts need not be sorted.
        if (Cuts[I].Time <= Time && (Found < 0 || Cuts[I].Time >= Cuts[static_cast<size_t>(Found)].Time))
        {
            Found = static_cast<std::int32_t>(I);
        }
    }
    return Found;
}

void RBLSortCuts(std::vector<FRBLFilmCut>& Cuts)
{
    std::stable_sort(Cuts.begin(), Cuts.end(),
                     [](const FRBLFilmCut& A, const FRBLFilmCut& B) { return A.Time < B.Time; });
}

void RBLSortSpeedRamps(std::vector<FRBLSpeedRamp>& Ramps)
{
    std::stable_sort(Ramps.begin(), Ramps.end(),
                     [](const FRBLSpeedRamp& A, const FRBLSpeedRamp& B) { return A.Start < B.Start; });
}

std::vector<FRBLKillGroup> RBLGroupKills(const FRBLPlanContext& C)
{
    std::vector<FRBLKillGroup> Groups;
    for (const FRBLAutoEvent& Event : C.Analysis.Events)
    {
        if (!IsKind(Event, ERBLAutoEventKind::Kill))
        {
            continue;
        }
        // Measured from the group's first kill, not its latest, so a long chain cannot stretch one
        // group: kills at 10, 10.8 and 11.5 s give {10, 10.8} and {11.5}. Depends on the events
        // being in time order.
        if (Groups.empty() || Event.Time > Groups.back().First + 0.9f)
        {
            Groups.emplace_back();
            Groups.back().First = Event.Time;
        }
        FRBLKillGroup& Group = Groups.back();
        Group.Count += 1;
        Group.Last = Event.Time;
        Group.bFell = Group.bFell || Event.bFell;
        const FVector Lead = RBLSampleVectorTrack(C.Analysis.LeadPath, Event.Time);
        // Ground distance without height, taken from where the lead is at the moment of this kill.
        // One near kill marks the whole group.
        Group.bNearLead = Group.bNearLead || FVector::Dist2D(Event.Point, Lead) < 230.0;
    }
    return Groups;
}

void RBLLaySlowMotion(FRBLPlanContext& C, const std::vector<FRBLKillGroup>& Groups)
{
    std::vector<FRBLSpeedRamp>& Ramps = C.Plan.Ramps;
    if (Groups.empty())
    {
        return;
    }
    const FRBLKillGroup& Final = Groups.back();
    // The last group's ramp goes in first, so the earlier ones must make room for it. It covers
    // the end of the group: kills at 10 and 10.8 s slow the film from 10.23 to 11.22, unless the
    // film ends sooner.
    Ramps.push_back(
        {std::max(std::max(Final.Last - 0.45f, Final.First) - 0.12f, 0.f), std::min(Final.Last + 0.42f, C.End), 0.25f});
    int32_t Added = 0;
    for (size_t G = 0; G + 1 < Groups.size() && Added < 2; ++G)
    {
        const FRBLKillGroup& Group = Groups[G];
        // Earlier groups qualify through a fall; the first group also qualifies without one when
        // there are at least three groups.
        if (!Group.bFell && !(G == 0 && Groups.size() >= 3))
        {
            continue;
        }
        const FRBLSpeedRamp Candidate{std::max(Group.First - 0.08f, 0.f), std::min(Group.Last + 0.32f, C.End), 0.5f};
        // Requires more than 2.5 s of normal speed between ramps. With the last ramp starting at
        // 9.88, a fall at 7 s ends its ramp at 7.32 and fits (9.82), while one at 7.1 s does not
        // (9.92).
        const bool bClear =
            std::all_of(Ramps.begin(), Ramps.end(),
                        [&](const FRBLSpeedRamp& Ramp)
                        { return Candidate.End + 2.5f < Ramp.Start || Candidate.Start - 2.5f > Ramp.End; });
        if (bClear)
        {
            Ramps.push_back(Candidate);
            ++Added;
        }
    }
    RBLSortSpeedRamps(Ramps);
}

// Picks greedily, beat by beat: each choice is scored against the live camera, the one before it
// and earlier use, so the beats must arrive in time order. A beat won by the live camera adds no
// cut.
void RBLChooseCameras(FRBLPlanContext& C, const std::vector<FRBLEditBeat>& Beats)
{
    FRBLEditPlan& Plan = C.Plan;
    const FRBLAutoEditAnalysis& A = C.Analysis;
    const int32_t Cameras = static_cast<int32_t>(Plan.Setups.size());
    std::vector<int32_t> Uses(static_cast<size_t>(Cameras), 0);
    // Far enough in the past that an unused camera gets no penalty for recent use at 0 s.
    std::vector<float> LastOnScreen(static_cast<size_t>(Cameras), -100.f);
    int32_t Current = -1;
    int32_t Before = -1;
    float ShotStart = 0.f;
    for (size_t B = 0; B < Beats.size(); ++B)
    {
        const float S = Beats[B].Time;
        const float N = B + 1 < Beats.size() ? Beats[B + 1].Time : C.End;
        const ERBLBeatKind V = Beats[B].Kind;
        // Coverage is judged over the start of the shot, 1.8 s for kills and 3 s otherwise, but
        // not beyond the next beat.
        const float W = std::min(S + (IsKillBeat(V) ? 1.8f : 3.f), N);
        const FVector Ld = RBLSampleVectorTrack(A.LeadPath, S + 0.3f);
        const FVector Center = RBLSampleVectorTrack(A.ActionCentre, std::min(S + 0.5f, N));
        const FVector M = (Ld + Center) * 0.5;

        int32_t Winner = -1;
        float WinnerScore = 0.f;
        float WinnerCoverage = 0.f;
        for (int32_t K = 0; K < Cameras; ++K)
        {
            const FRBLCameraSetup& Setup = Plan.Setups[static_cast<size_t>(K)];
            if (K == Current && Cameras > 1 && SkipsTheLiveCamera(V))
            {
                continue;
            }
            const float Coverage = C.ScoreCoverage(K, S, W);
            // Kinds outside the table fall back to column 0, which keeps the lookup in range.
            const std::uint8_t Shot = Setup.ShotKind < 9 ? Setup.ShotKind : 0;
            // Example: an establishing beat on a drone (affinity 1) with coverage 0.8 scores 2 +
            // 2.4 = 4.4. At coverage 0.3 the extra 4 points off leave -1.1, so a poor view
            // outweighs a perfect shot kind.
            float Score = 2.f * Affinity[static_cast<size_t>(V)][Shot] + 3.f * Coverage;
            Score -= Coverage < 0.35f ? 4.f : 0.f;
            // Discourages cutting straight back to the previous camera.
            Score -= K == Before ? 0.8f : 0.f;
            Score -= S - LastOnScreen[static_cast<size_t>(K)] < 4.f ? 0.3f : 0.f;
            // Spreads the work among the cameras; the count is capped at 4, so this costs at most
            // 1.2.
            Score -= 0.3f * static_cast<float>(std::min(Uses[static_cast<size_t>(K)], 4));
            if (K == Current)
            {
                // Staying gets dearer the longer the shot has run on screen: after 3 s it costs
                // 1.7.
                Score -= 0.5f + 0.4f * Plan.ShotScreenTime(ShotStart, S);
            }
            else if (Current >= 0)
            {
                const FRBLCameraSetup& Live = Plan.Setups[static_cast<size_t>(Current)];
                const FVector Pk = C.CameraPosition(K, S);
                const FVector Pc = C.CameraPosition(Current, S);
                const double Ratio = (M - Pk).Size() / std::max((M - Pc).Size(), 1.0);
                // Two views less than 30 degrees apart at a similar distance look like a skip
                // rather than a cut. The floor of 1 cm in Ratio avoids dividing by zero.
                if (AngleDegrees(M - Pk, M - Pc) < 30.0 && Ratio > 0.6 && Ratio < 1.6)
                {
                    Score -= 1.5f; // a jump cut
                }
                const auto IsFree = [](const FRBLCameraSetup& X)
                { return X.RigMode == 1 || X.ShotKind == static_cast<std::uint8_t>(ERBLShotKind::TopShot); };
                // With the lead and the action centre within 120 cm the line has no clear
                // direction, and drones and top shots may cross it freely.
                if (!IsFree(Setup) && !IsFree(Live) && FVector::Dist2D(Ld, Center) > 120.0)
                {
                    const FVector Line = (Center - Ld).GetSafeNormal2D();
                    // With Line at unit length, this cross product is the signed ground distance
                    // in cm from the line. Sides of 200 and -150 are a crossing; a camera within
                    // 60 cm of the line counts as on neither side.
                    const double SideK = Line.X * (Pk.Y - Ld.Y) - Line.Y * (Pk.X - Ld.X);
                    const double SideC = Line.X * (Pc.Y - Ld.Y) - Line.Y * (Pc.X - Ld.X);
                    if (SideK * SideC < 0.0 && FMath::Abs(SideK) > 60.0 && FMath::Abs(SideC) > 60.0)
                    {
                        Score -= 1.2f; // crossing the line
                    }
                }
            }
            // The first candidate is taken whatever its score, since scores can be negative. On a
            // tie the lower index stays.
            if (Winner < 0 || Score > WinnerScore)
            {
                Winner = K;
                WinnerScore = Score;
                WinnerCoverage = Coverage;
            }
        }
        if (Winner < 0)
        {
            Winner = 0;
        }
        if (Winner != Current)
        {
            Plan.Cuts.push_back({S, Winner});
            Plan.Shots.push_back({S, N, Winner, BeatNames[static_cast<size_t>(V)], WinnerCoverage});
            Before = Current;
            Current = Winner;
            ShotStart = S;
            Uses[static_cast<size_t>(Winner)] += 1;
        }
        else if (!Plan.Shots.empty())
        {
            // The running shot is extended and keeps its label and coverage. ShotStart also stays,
            // so the cost of holding this camera keeps growing.
            Plan.Shots.back().End = N;
        }
        LastOnScreen[static_cast<size_t>(Winner)] = N;
    }
}

std::vector<FRBLEditBeat> RBLPlanBeats(const FRBLPlanContext& C, const std::vector<FRBLKillGroup>& Groups)
{
    std::vector<FRBLEditBeat> Beats;
    const float Opening = FindOpening(C);
    AddOpeningBeats(Opening, Beats);
    AddKillBeats(C, Groups, Beats);
    if (!Groups.empty())
    {
        // Must come before the sort: the back of the list is still the last group's kill beat,
        // whose hold the ending follows.
        AddEndingBeats(C, Beats.back().HoldUntil, Beats);
    }
    SortBeats(Beats);
    ResolveOverlaps(C, Beats);
    AddCoverageBeats(C, Opening, Beats);
    // Cleaning comes after the coverage beats so that they are checked too. The length pass is
    // last because the erasures before it change how long the shots run.
    CleanUp(C, Beats);
    KeepShotsLong(C, Beats);
    return Beats;
}

bool RBLPlanBeatsAndCuts(FRBLPlanContext& C)
{
    const std::vector<FRBLKillGroup> Groups = RBLGroupKills(C);
    // The ramps must be in the plan before the beats are laid, because kill beats, coverage and
    // screen times all read them.
    RBLLaySlowMotion(C, Groups);
    RBLChooseCameras(C, RBLPlanBeats(C, Groups));
    return !C.Plan.Cuts.empty();
}
