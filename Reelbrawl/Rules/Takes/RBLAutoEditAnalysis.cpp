/*
 * Turns a take's body tracks and logged events into one value per 0.1 s lead sample for where the
 * action is, how intense it is and what to frame. RBLAnalyseTake runs the passes over one shared
 * FRBLAutoEditAnalysis in a fixed order: subject times, kill victims, entrances, then the derived
 * tracks. The action centre weighs subjects by those times, and the gap and framing passes read
 * the finished centre. The sampling functions read tracks between samples, and the smoothing
 * functions rewrite them in place.
 */
#include "Takes/RBLAutoEditAnalysis.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float EntranceAfter = 0.35f;    // s: a subject first seen later enters the take
constexpr double LyingHead = 32.0;        // cm: a head this little above its pelvis lies down
constexpr int32_t DownSamples = 5;        // samples lying down that make a subject go down
constexpr int32_t KillSearch = 3;         // samples around a kill searched for its victim
constexpr float KillScoreFloor = 0.75f;   // a victim must score above this
constexpr double FellDrop = 170.0;        // cm
constexpr int32_t FellWindow = 30;        // samples after the kill
constexpr double MissedKillReach = 380.0; // cm from the lead along the kill direction
constexpr double CenterLift = 30.0;       // cm above the pelvis
constexpr double FallenFar = 220.0;       // cm of pelvis height change that leaves a body out
// FindActionCentre cubes this to about 0.0034, so a finished subject barely pulls the centre
// beside an active one but still defines it when nobody else is visible.
constexpr float QuietWeight = 0.15f;
constexpr double FrameReach = 600.0; // cm: the framing point never lies farther from the lead
constexpr float FrameMargin = 90.f;  // cm

// The sample a time falls on: x = clamp(t * 10, 0, n - 1), its floor and the fraction past it.
struct FTrackPlace
{
    size_t Index = 0;
    size_t Next = 0;
    float Fraction = 0.f;
};

// Count must be at least 1, because Count - 1 would wrap on zero; the samplers return early for
// empty tracks. With 5 samples, 0.25 s gives index 2, next 3 and fraction 0.5. At the end both
// indices are the last sample and the fraction is 0.
FTrackPlace PlaceOnTrack(size_t Count, float Time)
{
    const float X = FMath::Clamp(Time * 10.f, 0.f, static_cast<float>(Count - 1));
    FTrackPlace Place;
    Place.Index = static_cast<size_t>(FMath::FloorToInt(X));
    Place.Next = std::min(Place.Index + 1, Count - 1);
    Place.Fraction = X - static_cast<float>(Place.Index);
    return Place;
}

FVector RaisedPelvis(const FRBLAutoSubject& Subject, size_t Index)
{
    const FVector& P = Subject.Pelvis[Index];
    return FVector(P.X, P.Y, P.Z + CenterLift);
}

// The first and last visible samples; false when there is none.
bool FindVisibleSpan(const FRBLAutoSubject& Subject, int32_t& OutFirst, int32_t& OutLast)
{
    OutFirst = -1;
    OutLast = -1;
    for (size_t Index = 0; Index < Subject.Visible.size(); ++Index)
    {
        if (Subject.Visible[Index])
        {
            OutFirst = OutFirst < 0 ? static_cast<int32_t>(Index) : OutFirst;
            OutLast = static_cast<int32_t>(Index);
        }
    }
    return OutFirst >= 0;
}

// Derives when a subject appears and when it goes down from its visible span. KillTime is only
// reset here; AssignKill fills it later and may overwrite DownTime.
void FindSubjectTimes(FRBLAutoSubject& Subject, size_t Count)
{
    Subject.FirstSeen = -1.f;
    Subject.DownTime = -1.f;
    Subject.KillTime = -1.f;
    // Brings all three tracks to the lead path's length, so later passes can index them with any
    // lead sample. Padded samples count as invisible.
    Subject.Pelvis.resize(Count, FVector::ZeroVector);
    Subject.Head.resize(Count, FVector::ZeroVector);
    Subject.Visible.resize(Count, 0);
    int32_t First = 0;
    int32_t Last = 0;
    if (!FindVisibleSpan(Subject, First, Last))
    {
        return;
    }
    Subject.FirstSeen = RBLAutoSampleTime(First);
    int32_t Run = 0;
    for (int32_t J = First; J <= Last; ++J)
    {
        const size_t S = static_cast<size_t>(J);
        const bool bLying = Subject.Visible[S] && Subject.Head[S].Z - Subject.Pelvis[S].Z < LyingHead;
        // A hidden sample breaks the run just as an upright one does.
        Run = bLying ? Run + 1 : 0;
        // Five lying samples count as down, or two if the subject's visibility ends on them. The
        // time is that of the first: lying from sample 20 is detected at 24 and gives 24 - 5 + 1 =
        // 20, so 2.0 s.
        if (Run >= DownSamples || (Run >= 2 && J == Last))
        {
            Subject.DownTime = RBLAutoSampleTime(J - Run + 1);
            break;
        }
    }
    // A subject that vanishes before the take ends without lying down counts as down from the
    // sample after its last visible one.
    if (Subject.DownTime < 0.f && Last < static_cast<int32_t>(Count) - 1)
    {
        Subject.DownTime = RBLAutoSampleTime(Last + 1);
    }
}

// The visible sample nearest to H within KillSearch samples (earlier first on a tie); -1 none.
int32_t NearestVisible(const FRBLAutoSubject& Subject, int32_t H, int32_t Count)
{
    // H must already lie within 0..Count - 1, since each side is checked against only one bound.
    for (int32_t K = 0; K <= KillSearch; ++K)
    {
        if (H - K >= 0 && Subject.Visible[static_cast<size_t>(H - K)])
        {
            return H - K;
        }
        if (H + K < Count && Subject.Visible[static_cast<size_t>(H + K)])
        {
            return H + K;
        }
    }
    return -1;
}

bool HasDirection(const FVector& D)
{
    return FMath::Abs(D.X) > 1e-4 || FMath::Abs(D.Y) > 1e-4 || FMath::Abs(D.Z) > 1e-4;
}

// Finds the victim of a kill by scoring each subject on how well it lines up with the kill
// direction seen from the lead. Event.Point comes in as that direction and leaves as a world
// position. The lead path must not be empty.
void AssignKill(FRBLAutoEditAnalysis& A, FRBLAutoEvent& Event)
{
    const int32_t Count = static_cast<int32_t>(A.LeadPath.size());
    const int32_t H = FMath::Clamp(FMath::RoundToInt(Event.Time * 10.f), 0, Count - 1);
    const FVector D = Event.Point.GetSafeNormal2D(1e-8);
    const FVector& Lead = A.LeadPath[static_cast<size_t>(H)];
    int32_t Winner = -1;
    int32_t WinnerSample = -1;
    float Best = KillScoreFloor;
    for (size_t S = 0; S < A.Subjects.size(); ++S)
    {
        const FRBLAutoSubject& Subject = A.Subjects[S];
        // A subject can be claimed by one kill only, and one already down for more than 0.5 s
        // before the event is no candidate.
        if (Subject.KillTime >= 0.f || Subject.FirstSeen < 0.f ||
            (Subject.DownTime >= 0.f && Subject.DownTime < Event.Time - 0.5f))
        {
            continue;
        }
        const int32_t P = NearestVisible(Subject, H, Count);
        if (P < 0)
        {
            continue;
        }
        // Without a direction every candidate starts above the 0.75 floor, so the bonus below
        // decides, and then the lower index.
        float Score = 0.8f;
        if (HasDirection(D))
        {
            const FVector Toward = (Subject.Pelvis[static_cast<size_t>(P)] - Lead).GetSafeNormal2D();
            // The cosine of the horizontal angle off the kill direction. Alone it must exceed
            // 0.75, about 41 degrees; with the bonus for going down in time, about 0.6 is enough,
            // or 53 degrees.
            Score = static_cast<float>(FVector::DotProduct(D, Toward));
        }
        if (Subject.DownTime >= 0.f && Subject.DownTime <= Event.Time + 3.f)
        {
            Score += 0.15f;
        }
        if (Score > Best)
        {
            Best = Score;
            Winner = static_cast<int32_t>(S);
            WinnerSample = P;
        }
    }
    if (Winner < 0)
    {
        // With no victim the event still gets a plausible place, along the kill direction or,
        // lacking one, along the action's forward axis.
        FVector V = D;
        if (!HasDirection(V))
        {
            V = A.ActionForward.GetSafeNormal2D();
        }
        Event.Point = Lead + V * MissedKillReach - FVector(0.0, 0.0, 20.0);
        return;
    }
    FRBLAutoSubject& Victim = A.Subjects[static_cast<size_t>(Winner)];
    const FVector At = Victim.Pelvis[static_cast<size_t>(WinnerSample)];
    Event.Subject = Winner;
    Event.Point = At;
    // The kill replaces the time read from the body track, so every later pass sees the subject go
    // down exactly at the event.
    Victim.DownTime = Event.Time;
    Victim.KillTime = Event.Time;
    double Lowest = At.Z;
    for (int32_t J = WinnerSample; J < std::min(WinnerSample + FellWindow, Count); ++J)
    {
        if (Victim.Visible[static_cast<size_t>(J)])
        {
            Lowest = std::min(Lowest, Victim.Pelvis[static_cast<size_t>(J)].Z);
        }
    }
    // With the pelvis at 100 when killed, a lowest visible height of -80 counts as a fall, because
    // 100 - 170 = -70 lies above it.
    Event.bFell = At.Z - FellDrop > Lowest;
}

// Averages the raised pelvis positions of the visible subjects at each sample, weighted by
// RBLActionCentreWeight. Needs the kill and down times to be final.
void FindActionCentre(FRBLAutoEditAnalysis& A, const std::vector<int32_t>& FirstVisible)
{
    const size_t Count = A.LeadPath.size();
    A.ActionCentre.assign(Count, FVector::ZeroVector);
    std::vector<bool> bHasCenter(Count, false);
    for (size_t I = 0; I < Count; ++I)
    {
        const float T = RBLAutoSampleTime(static_cast<int32_t>(I));
        int32_t NextVictim = -1;
        for (size_t S = 0; S < A.Subjects.size(); ++S)
        {
            const float Kill = A.Subjects[S].KillTime;
            // Picks the earliest kill still to come; for equal times the lower subject index
            // stays.
            if (Kill > T && (NextVictim < 0 || Kill < A.Subjects[static_cast<size_t>(NextVictim)].KillTime))
            {
                NextVictim = static_cast<int32_t>(S);
            }
        }
        FVector Sum = FVector::ZeroVector;
        float Total = 0.f;
        for (size_t S = 0; S < A.Subjects.size(); ++S)
        {
            const FRBLAutoSubject& Subject = A.Subjects[S];
            if (!Subject.Visible[I])
            {
                continue;
            }
            const float E = RBLActionCentreWeight(Subject, T, static_cast<int32_t>(S) == NextVictim);
            // FirstVisible is -1 for a subject never seen, but the visibility check above has
            // already skipped it.
            const double Start = Subject.Pelvis[static_cast<size_t>(FirstVisible[S])].Z;
            // A body that ended up far above or below its starting height would drag the centre
            // off the fight, so it is dropped 1.2 s after going down.
            if (Subject.DownTime >= 0.f && T > Subject.DownTime + 1.2f &&
                FMath::Abs(Subject.Pelvis[I].Z - Start) > FallenFar)
            {
                continue;
            }
            // Cubing sharpens the preference: a next victim at 2.5 weighs 15.625 against 1 for a
            // bystander and takes about 94 % of the average.
            const float W = E * E * E;
            Sum += RaisedPelvis(Subject, I) * W;
            Total += W;
        }
        if (Total > 0.f)
        {
            A.ActionCentre[I] = Sum / Total;
            bHasCenter[I] = true;
        }
    }
    const auto FirstCenter = std::find(bHasCenter.begin(), bHasCenter.end(), true);
    if (FirstCenter == bHasCenter.end())
    {
        // With no usable subject in the whole take, the centre runs 4.5 m ahead of the lead.
        const FVector Ahead = A.ActionForward.GetSafeNormal2D() * 450.0;
        for (size_t I = 0; I < Count; ++I)
        {
            A.ActionCentre[I] = A.LeadPath[I] + Ahead;
        }
    }
    else
    {
        const size_t First = static_cast<size_t>(FirstCenter - bHasCenter.begin());
        for (size_t I = 0; I < Count; ++I)
        {
            if (!bHasCenter[I])
            {
                // Samples before the first centre borrow it, and later gaps hold the previous
                // value. That needs ascending order, so that I - 1 is already filled.
                A.ActionCentre[I] = I < First ? A.ActionCentre[First] : A.ActionCentre[I - 1];
            }
        }
    }
    RBLSmoothVectors(A.ActionCentre, 3, 2);
}

// Measures from the smoothed centre, so FindActionCentre must have run. A sample without an active
// subject gets 0, the same value as a subject standing right on the centre.
void FindCentreGap(FRBLAutoEditAnalysis& A)
{
    const size_t Count = A.LeadPath.size();
    A.CentreGap.assign(Count, 0.f);
    for (size_t I = 0; I < Count; ++I)
    {
        const float T = RBLAutoSampleTime(static_cast<int32_t>(I));
        // Negative means that no subject has been found yet.
        double Nearest = -1.0;
        for (const FRBLAutoSubject& Subject : A.Subjects)
        {
            if (!Subject.Visible[I] || (Subject.DownTime >= 0.f && T > Subject.DownTime + 1.5f))
            {
                continue;
            }
            const double Distance = FVector::Dist(A.ActionCentre[I], RaisedPelvis(Subject, I));
            Nearest = Nearest < 0.0 ? Distance : std::min(Nearest, Distance);
        }
        A.CentreGap[I] = Nearest < 0.0 ? 0.f : static_cast<float>(Nearest);
    }
    RBLSmoothFloats(A.CentreGap, 2, 1);
}

float EventWeight(std::uint8_t Kind)
{
    switch (static_cast<ERBLAutoEventKind>(Kind))
    {
    case ERBLAutoEventKind::Kill:
        return 2.f;
    case ERBLAutoEventKind::Shot:
        return 0.45f;
    case ERBLAutoEventKind::Entrance:
        return 0.7f;
    // Punches and takedowns land here.
    default:
        return 1.f;
    }
}

void FindIntensity(FRBLAutoEditAnalysis& A)
{
    const size_t Count = A.LeadPath.size();
    A.Intensity.assign(Count, 0.f);
    for (size_t I = 0; I < Count; ++I)
    {
        const float T = RBLAutoSampleTime(static_cast<int32_t>(I));
        float Sum = 0.f;
        for (const FRBLAutoEvent& Event : A.Events)
        {
            // The factor is 1 / 0.7, so an event's share falls to about 37 % at 0.7 s on either
            // side, and intensity rises before the event as well as fading after it.
            Sum += EventWeight(Event.Kind) * std::exp(-FMath::Abs(T - Event.Time) * 1.4285715f);
        }
        // A lone kill peaks at 2 / 3; weights adding up to 3 at one moment reach the full 1.
        A.Intensity[I] = FMath::Clamp(Sum * 0.33333334f, 0.f, 1.f);
    }
}

void FindFraming(FRBLAutoEditAnalysis& A)
{
    const size_t Count = A.LeadPath.size();
    A.FramePoint.assign(Count, FVector::ZeroVector);
    A.FrameRadius.assign(Count, 0.f);
    for (size_t I = 0; I < Count; ++I)
    {
        const FVector& C = A.ActionCentre[I];
        const FVector& L = A.LeadPath[I];
        const float U = static_cast<float>(FVector::Dist(C, L));
        // Halfway to the centre until the distance passes 1200 cm, then capped. At 2000 cm the
        // fraction is 0.3, giving a point 600 cm from the lead and a radius of 690. Tiny distances
        // skip the division.
        const float F = U > 1.f ? std::min(0.5f, static_cast<float>(FrameReach) / U) : 0.5f;
        A.FramePoint[I] = L + (C - L) * F;
        A.FrameRadius[I] = F * U + FrameMargin;
    }
    // A window of 21 samples, run twice, makes the framing drift far more slowly than the action
    // centre. Point and radius get the same smoothing so that they stay in step.
    RBLSmoothVectors(A.FramePoint, 10, 2);
    RBLSmoothFloats(A.FrameRadius, 10, 2);
}
} // namespace

float FRBLAutoEditAnalysis::IntensityAt(float Time) const
{
    return RBLSampleFloatTrack(Intensity, Time);
}

float FRBLAutoEditAnalysis::CentreGapAt(float Time) const
{
    return RBLSampleFloatTrack(CentreGap, Time);
}

float RBLActionCentreWeight(const FRBLAutoSubject& Subject, float T, bool bNextVictim)
{
    float E = bNextVictim ? 2.5f : 1.f;
    // An assigned kill takes precedence over DownTime, which AssignKill sets to the same moment;
    // otherwise the subject would turn quiet after 0.8 s instead of 1.5 s.
    if (Subject.KillTime >= 0.f)
    {
        const float Age = T - Subject.KillTime;
        if (Age >= 1.5f)
        {
            E = QuietWeight;
        }
        else if (Age >= 0.f)
        {
            // The boost falls from 5 at the kill to 0 at 1.5 s, with 8 more during the first 0.35
            // s. At 0.3 s a base of 1 becomes 1 + 4 + 8 = 13.
            E += 5.f - 3.3333335f * Age;
            if (Age < 0.35f)
            {
                E += 8.f;
            }
        }
        else if (Age > -0.9f)
        {
            // Climbs from 0 at 0.9 s before the kill to 5 at the kill, so the centre moves to the
            // victim in advance.
            E += 5.f + 5.555556f * Age;
        }
    }
    else if (Subject.DownTime >= 0.f && T > Subject.DownTime + 0.8f)
    {
        E = QuietWeight;
    }
    if (Subject.FirstSeen > EntranceAfter && T >= Subject.FirstSeen && T < Subject.FirstSeen + 1.2f)
    {
        // Starts at 2 and fades to 0 over 1.2 s, on top of whatever weight was chosen above, even
        // the quiet one.
        E += 2.f * (1.f - 0.8333333f * (T - Subject.FirstSeen));
    }
    return E;
}

FVector RBLSampleVectorTrack(const std::vector<FVector>& Track, float Time)
{
    if (Track.empty())
    {
        return FVector::ZeroVector;
    }
    const FTrackPlace P = PlaceOnTrack(Track.size(), Time);
    return Track[P.Index] + (Track[P.Next] - Track[P.Index]) * P.Fraction;
}

float RBLSampleFloatTrack(const std::vector<float>& Track, float Time)
{
    if (Track.empty())
    {
        return 0.f;
    }
    const FTrackPlace P = PlaceOnTrack(Track.size(), Time);
    return Track[P.Index] + (Track[P.Next] - Track[P.Index]) * P.Fraction;
}

FVector RBLSamplePathSmooth(const std::vector<FVector>& Path, float Time)
{
    if (Path.empty())
    {
        return FVector::ZeroVector;
    }
    const FTrackPlace Place = PlaceOnTrack(Path.size(), Time);
    const size_t Last = Path.size() - 1;
    // Neighbours past either end repeat the end sample, so short paths work too.
    const FVector& P0 = Path[Place.Index > 0 ? Place.Index - 1 : 0];
    const FVector& P1 = Path[Place.Index];
    const FVector& P2 = Path[Place.Next];
    const FVector& P3 = Path[std::min(Place.Index + 2, Last)];
    const float S = Place.Fraction;
    const float S2 = S * S;
    const float S3 = S2 * S;
    // At S = 0 this gives P1 and at S = 1 it gives P2, so the curve passes through every sample.
    return (P1 * 2.0 + (P2 - P0) * S + (P0 * 2.0 - P1 * 5.0 + P2 * 4.0 - P3) * S2 +
            (P1 * 3.0 - P0 - P2 * 3.0 + P3) * S3) *
           0.5;
}

void RBLSmoothFloats(std::vector<float>& Values, std::int32_t HalfWindow, std::int32_t Passes)
{
    if (Values.empty() || HalfWindow <= 0)
    {
        return;
    }
    const int32_t Last = static_cast<int32_t>(Values.size()) - 1;
    const float Width = static_cast<float>(2 * HalfWindow + 1);
    for (int32_t Pass = 0; Pass < Passes; ++Pass)
    {
        // Each pass reads a snapshot; averaging in place would feed already smoothed values into
        // the next elements.
        const std::vector<float> Copy = Values;
        for (int32_t I = 0; I <= Last; ++I)
        {
            float Sum = 0.f;
            for (int32_t K = I - HalfWindow; K <= I + HalfWindow; ++K)
            {
                // Repeating the end values keeps the divisor constant. With a half window of 1,
                // {3, 0, 0} becomes {2, 1, 0}.
                Sum += Copy[static_cast<size_t>(FMath::Clamp(K, 0, Last))];
            }
            Values[static_cast<size_t>(I)] = Sum / Width;
        }
    }
}

// Works like RBLSmoothFloats, applied to whole vectors with a double divisor.
void RBLSmoothVectors(std::vector<FVector>& Values, std::int32_t HalfWindow, std::int32_t Passes)
{
    if (Values.empty() || HalfWindow <= 0)
    {
        return;
    }
    const int32_t Last = static_cast<int32_t>(Values.size()) - 1;
    const double Width = static_cast<double>(2 * HalfWindow + 1);
    for (int32_t Pass = 0; Pass < Passes; ++Pass)
    {
        const std::vector<FVector> Copy = Values;
        for (int32_t I = 0; I <= Last; ++I)
        {
            FVector Sum = FVector::ZeroVector;
            for (int32_t K = I - HalfWindow; K <= I + HalfWindow; ++K)
            {
                Sum += Copy[static_cast<size_t>(FMath::Clamp(K, 0, Last))];
            }
            Values[static_cast<size_t>(I)] = Sum / Width;
        }
    }
}

void RBLSortAutoEvents(std::vector<FRBLAutoEvent>& Events)
{
    std::stable_sort(Events.begin(), Events.end(),
                     [](const FRBLAutoEvent& A, const FRBLAutoEvent& B) { return A.Time < B.Time; });
}

void RBLAnalyseTake(FRBLAutoEditAnalysis& A)
{
    // Cleared before the length check, so a take that is too short cannot keep tracks from an
    // earlier run and IsValid returns false.
    A.ActionCentre.clear();
    A.FramePoint.clear();
    A.FrameRadius.clear();
    A.Intensity.clear();
    A.CentreGap.clear();
    const size_t Count = A.LeadPath.size();
    if (Count < 2)
    {
        return;
    }
    if (A.Duration <= 0.f)
    {
        // Falls back to the time of the last lead sample.
        A.Duration = RBLAutoSampleTime(static_cast<int32_t>(Count) - 1);
    }
    if (A.ActionForward.IsNearlyZero(1e-4))
    {
        A.ActionForward = FVector(1.0, 0.0, 0.0);
    }

    std::vector<int32_t> FirstVisible(A.Subjects.size(), 0);
    for (size_t S = 0; S < A.Subjects.size(); ++S)
    {
        FindSubjectTimes(A.Subjects[S], Count);
        int32_t Last = 0;
        FindVisibleSpan(A.Subjects[S], FirstVisible[S], Last);
    }

    // Entrances are rebuilt below, so those of an earlier run must go or they would be counted
    // twice.
    std::erase_if(A.Events, [](const FRBLAutoEvent& Event)
                  { return Event.Kind == static_cast<std::uint8_t>(ERBLAutoEventKind::Entrance); });
    // Kills must be handled in time order, because an earlier kill claims its victim and takes it
    // away from later ones.
    RBLSortAutoEvents(A.Events);
    for (FRBLAutoEvent& Event : A.Events)
    {
        if (Event.Kind == static_cast<std::uint8_t>(ERBLAutoEventKind::Kill))
        {
            AssignKill(A, Event);
        }
    }

    for (size_t S = 0; S < A.Subjects.size(); ++S)
    {
        const FRBLAutoSubject& Subject = A.Subjects[S];
        // Sample 3, at 0.3 s, still counts as present from the start; sample 4 is an entrance.
        // Passing this test also means that FirstVisible holds a real index.
        if (Subject.FirstSeen > EntranceAfter)
        {
            FRBLAutoEvent Entrance;
            Entrance.Kind = static_cast<std::uint8_t>(ERBLAutoEventKind::Entrance);
            Entrance.Time = Subject.FirstSeen;
            Entrance.Subject = static_cast<int32_t>(S);
            Entrance.Point = Subject.Pelvis[static_cast<size_t>(FirstVisible[S])];
            A.Events.push_back(Entrance);
        }
    }
    // The entrances were appended at the end. Being stable, the sort puts one after a logged event
    // of the same time.
    RBLSortAutoEvents(A.Events);

    // The centre comes first because the gap and the framing read it; the intensity needs only the
    // complete event list.
    FindActionCentre(A, FirstVisible);
    FindCentreGap(A);
    FindIntensity(A);
    FindFraming(A);
}
