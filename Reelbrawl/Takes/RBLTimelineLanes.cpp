/*
 * Paints the cutting room's timeline bar from an edit, its take log and, when there is one, the
 * AUTO analysis. RBLBuildTimelineLanes walks the cells and asks, at each cell's middle, which
 * camera and speed are in force, then paints point events over the mark lane through
 * RBLTimelineCellOf. RBLTimelineKey condenses the same inputs into one number. Only the Analysis
 * pointer may be null; the cuts, speed changes, effects and log are dereferenced unchecked.
 */
#include "Takes/RBLTimelineLanes.h"

#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLEditPlan.h"

#include "SceneFlow/RBLTextUtilities.h"

#include "Core/Crc.h"

#include <algorithm>
#include <cmath>

namespace
{
const FColor Separator(4, 5, 7, 255);
const FColor FastSpeed(235, 120, 24, 255);
const FColor NormalSpeed(30, 34, 42, 255);
const FColor EventMark(231, 218, 190, 170);
const FColor ShotMark(231, 218, 190, 110);
const FColor EntranceMark(64, 200, 110, 235);
const FColor KillMark(240, 40, 28, 255);
const FColor EffectMark(70, 210, 240, 255);

// Clamps to 0..1 and rounds to the nearest byte: 0.55 gives 140.25 + 0.5, truncated to 140.
uint8_t Channel(double Value)
{
    return static_cast<uint8_t>(std::trunc(std::clamp(Value, 0.0, 1.0) * 255.0 + 0.5));
}

// Speeds from 0.99 to 1.01 count as normal. Slower ones get a brighter blue the slower they are:
// 0.5 gives (15, 108, 198).
FColor SpeedColor(float Speed)
{
    if (Speed >= 0.99f)
    {
        return Speed > 1.01f ? FastSpeed : NormalSpeed;
    }
    const double Slow = 1.0 - Speed;
    return FColor(15, Channel(Slow * 0.25 + 0.3), Channel(Slow * 0.45 + 0.55), 255);
}

// Paints three cells so that a moment stays visible; at either end of the bar the cells outside it
// are dropped. The lane must already hold RBLTimelineCells entries.
void MarkAround(std::vector<FColor>& Lane, float Time, float Span, const FColor& Color)
{
    const int32_t Cell = RBLTimelineCellOf(Time, Span);
    for (int32_t At = Cell - 1; At <= Cell + 1; ++At)
    {
        if (At >= 0 && At < RBLTimelineCells)
        {
            Lane[static_cast<size_t>(At)] = Color;
        }
    }
}

// Intensity is drawn only with at least two samples and one lead path entry for each.
bool HasIntensity(const FRBLAutoEditAnalysis* Analysis)
{
    return Analysis && Analysis->Intensity.size() > 1 && Analysis->Intensity.size() == Analysis->LeadPath.size();
}
} // namespace

float RBLSpeedAt(const std::vector<FRBLSpeedChange>& Changes, float BaseSpeed, float FilmSeconds)
{
    const FRBLSpeedChange* InForce = nullptr;
    for (const FRBLSpeedChange& Change : Changes)
    {
        // The list need not be sorted. The >= lets a later entry win a tie: with changes at 2, 1
        // and 2 s, the third is in force at 3 s.
        if (Change.Time <= FilmSeconds && (!InForce || Change.Time >= InForce->Time))
        {
            InForce = &Change;
        }
    }
    return InForce ? InForce->Speed : BaseSpeed;
}

std::int32_t RBLCameraShownAt(const std::vector<FRBLFilmCut>& Cuts, std::int32_t CameraCount, float FilmSeconds)
{
    const std::int32_t InForce = RBLFindCutAt(Cuts, FilmSeconds);
    if (InForce < 0 || CameraCount <= 0)
    {
        return -1;
    }
    const std::int32_t Camera = Cuts[static_cast<size_t>(InForce)].Camera;
    // The second modulo brings negative camera numbers into range: with 4 cameras, -1 becomes 3
    // and 5 becomes 1.
    return ((Camera % CameraCount) + CameraCount) % CameraCount;
}

std::int32_t RBLTimelineCellOf(float FilmSeconds, float Span)
{
    // Doubling, adding a half and shifting right rounds to the nearest cell, halves upwards:
    // position 10.4 gives 21 >> 1 = 10, 10.6 gives 22 >> 1 = 11. Span must not be zero. The clamp
    // below puts the film's very end, position 512, in cell 511.
    const long Near = std::lrint(static_cast<double>(FilmSeconds) / Span * 1024.0 + 0.5);
    return static_cast<std::int32_t>(std::clamp<long>(Near >> 1, 0, RBLTimelineCells - 1));
}

std::uint32_t RBLTimelineKey(const FRBLTimelineEdit& Edit)
{
    // Each checksum seeds the next, so order matters. Cuts and speed changes are hashed as raw
    // bytes, an effect by time and kind, the analysis by its sample count, and the log by film
    // length and event count.
    uint32_t Key = FCrc::Crc32(Edit.Cuts->data(), Edit.Cuts->size() * sizeof(FRBLFilmCut),
                               static_cast<uint32_t>(Edit.CameraCount));
    Key = FCrc::Crc32(Edit.SpeedChanges->data(), Edit.SpeedChanges->size() * sizeof(FRBLSpeedChange), Key);
    for (const FRBLFilmEffect& Effect : *Edit.Effects)
    {
        Key = FCrc::Crc32(&Effect.Time, sizeof(Effect.Time), Key + static_cast<uint32_t>(Effect.Kind));
    }
    const uint32_t Samples = Edit.Analysis ? static_cast<uint32_t>(Edit.Analysis->Intensity.size()) : 0u;
    Key = FCrc::Crc32(&Samples, sizeof(Samples), Key);
    const float Length = Edit.Log->FilmLength;
    Key = FCrc::Crc32(&Length, sizeof(Length), static_cast<uint32_t>(Edit.Log->Events.size()) + Key);
    return FCrc::Crc32(&Edit.BaseSpeed, sizeof(Edit.BaseSpeed), Key);
}

void RBLBuildTimelineLanes(const FRBLTimelineEdit& Edit, FRBLTimelineLanes& Out)
{
    // The floor keeps the divisions by Span defined for an empty film.
    const float Span = std::max(Edit.Log->FilmLength, 0.01f);
    Out.Span = Span;
    Out.CameraLane.assign(RBLTimelineCells, FColor(0, 0, 0, 0));
    Out.SpeedLane.assign(RBLTimelineCells, FColor(0, 0, 0, 0));
    Out.MarkLane.assign(RBLTimelineCells, FColor(0, 0, 0, 0));
    Out.IntensityLane.assign(RBLTimelineCells, 0);
    const bool bIntensity = HasIntensity(Edit.Analysis);
    int32_t PreviousCamera = -1;
    for (int32_t Cell = 0; Cell < RBLTimelineCells; ++Cell)
    {
        const float Time = static_cast<float>((Cell / 512.0 + 1.0 / 1024.0) * Span);
        // Where no cut is in force, the lane takes camera 0's colour.
        const int32_t Camera = std::max(RBLCameraShownAt(*Edit.Cuts, Edit.CameraCount, Time), 0);
        Out.CameraLane[static_cast<size_t>(Cell)] =
            Cell > 0 && Camera != PreviousCamera ? Separator : RBLPaletteColor(Camera);
        PreviousCamera = Camera;
        Out.SpeedLane[static_cast<size_t>(Cell)] = SpeedColor(RBLSpeedAt(*Edit.SpeedChanges, Edit.BaseSpeed, Time));
        if (bIntensity)
        {
            Out.IntensityLane[static_cast<size_t>(Cell)] =
                static_cast<uint8_t>(std::clamp(Edit.Analysis->IntensityAt(Time), 0.f, 1.f) * 255.f);
        }
    }

    Out.KillTimes.clear();
    std::vector<float> Entrances;
    if (Edit.Analysis)
    {
        for (const FRBLAutoEvent& Moment : Edit.Analysis->Events)
        {
            if (Moment.Kind == static_cast<uint8_t>(ERBLAutoEventKind::Kill))
            {
                Out.KillTimes.push_back(Moment.Time);
            }
            else if (Moment.Kind == static_cast<uint8_t>(ERBLAutoEventKind::Entrance))
            {
                Entrances.push_back(Moment.Time);
            }
        }
    }
    // Taken before the loop, because the loop itself adds to KillTimes; testing the list there
    // would drop every logged kill after the first.
    const bool bAnalysisKills = !Out.KillTimes.empty();
    for (const FRBLTakeEvent& Event : Edit.Log->Events)
    {
        if (Event.Kind == static_cast<uint8_t>(ERBLTakeEventKind::Kill))
        {
            if (!bAnalysisKills)
            {
                Out.KillTimes.push_back(Event.FilmTime);
            }
            // Logged kills get no mark here, as KillTimes is painted further down.
            continue;
        }
        const bool bShot = Event.Kind == static_cast<uint8_t>(ERBLTakeEventKind::Shot);
        Out.MarkLane[static_cast<size_t>(RBLTimelineCellOf(Event.FilmTime, Span))] = bShot ? ShotMark : EventMark;
    }
    // Later paint covers earlier, so the order sets priority: effects over kills, kills over
    // entrances, entrances over logged events.
    for (float Time : Entrances)
    {
        MarkAround(Out.MarkLane, Time, Span, EntranceMark);
    }
    for (float Time : Out.KillTimes)
    {
        MarkAround(Out.MarkLane, Time, Span, KillMark);
    }
    Out.MarkerTimes.clear();
    for (const FRBLFilmEffect& Effect : *Edit.Effects)
    {
        MarkAround(Out.MarkLane, Effect.Time, Span, EffectMark);
        Out.MarkerTimes.push_back(Effect.Time);
    }
    for (const FRBLFilmCut& Cut : *Edit.Cuts)
    {
        // A cut at the very start gives no marker, while effects are listed whatever their time.
        // The list is left unsorted.
        if (Cut.Time > 0.01f)
        {
            Out.MarkerTimes.push_back(Cut.Time);
        }
    }
    for (const FRBLSpeedChange& Change : *Edit.SpeedChanges)
    {
        if (Change.Time > 0.01f)
        {
            Out.MarkerTimes.push_back(Change.Time);
        }
    }
}
