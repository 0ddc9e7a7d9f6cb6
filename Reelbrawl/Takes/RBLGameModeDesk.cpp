// The cutting room's desk of buttons behind the director's left shoulder, and the timeline bar
// above it: its lanes, its cursor and label, and scrubbing it with the pointer or a fingertip.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"

#include "SceneFlow/RBLButton.h"
#include "Takes/RBLCuttingRoomTables.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTimelineLanes.h"

#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
struct FDeskColumn
{
    double Yaw; // degrees from the action area's yaw
    std::vector<int32_t> Ids;
};
// Ids run from the top row down. Each one must have a case in BuildDeskButtons to get a label, and
// ids 20 to 39 are acted on in HandleDeskButton; 907 lies outside that range and is handled
// elsewhere.
const FDeskColumn DeskColumns[] = {
    {-158.0, {20, 21, 22, 23, 24, 25, 26, 27}},
    {-122.0, {35, 28, 31, 32, 33, 39, 907}},
    {-194.0, {29, 36, 37, 30, 38}},
};
// Falls inside the desk's id range, but HandleDeskButton gives it no action because TickTimeline
// scrubs the bar.
constexpr int32_t TimelineId = 34;
constexpr int32_t CursorId = 0;
constexpr double DeskDistance = 78.0; // cm from the action area's centre
constexpr double DeskTop = 170.0;
// Row 0 sits at DeskTop and each further row one step lower, so the eighth row of the first column
// is at 170 - 7 * 13.5 = 75.5 cm.
constexpr double DeskRowStep = 13.5;
// Used to size the bar, to place the cursor and to turn a point into a time, so all three have to
// share this one value.
constexpr float TimelineWidth = 76.f;
constexpr double TimelineReach = 700.0; // cm: the pointer scrubs the bar this far away
// mutants: off (colours, looked at in pictures)
const FColor AutoAmber(255, 176, 32, 255);
const FColor Red(255, 60, 40, 255);
const FLinearColor TimelineBeam(0.4f, 0.9f, 1.0f, 1.0f);
// mutants: on

FVector Horizontal(double YawDegrees)
{
    // Yaw 0 gives +X and yaw 90 gives +Y, with no height, so callers set Z themselves.
    const double Radians = FMath::DegreesToRadians(YawDegrees);
    return FVector(std::cos(Radians), std::sin(Radians), 0.0);
}

// What the timeline draw keeps for the whole program: the lanes of the bar it drew last.
struct FTimelineCache
{
    // Result of RBLTimelineKey for the edit the lanes were built from; a different key means a
    // rebuild.
    uint32_t Key = 0;
    TWeakObjectPtr<ARBLButton> Bar;
    FRBLTimelineLanes Lanes;
    // Index of the marker the scrub is resting on, or -1 for none. It keeps the rumble to one
    // pulse per marker.
    int32_t SnappedMarker = -1;
};
FTimelineCache& TimelineCache()
{
    // Made on first use and kept until the program ends, so it can outlive a bar. That is why the
    // bar is held weakly and compared on each draw.
    static FTimelineCache Cache;
    return Cache;
}

int32_t ToNearestEven(double Value)
{
    // lrint follows the current rounding mode, which by default sends halves to the even number:
    // 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::lrint(Value));
}
} // namespace

// Clears the old buttons and lays the desk out anew, turned with the start mark's yaw. Labels are
// spawned empty and filled by BuildDeskButtons at the end, once the bar and cursor exist for
// DrawTimeline.
void ARBLGameMode::BuildDesk()
{
    ClearButtons();
    const FVector Center = StartMark.GetLocation();
    const double Yaw = StartMark.GetRotation().Rotator().Yaw;
    for (const FDeskColumn& Column : DeskColumns)
    {
        const FVector Direction = Horizontal(Yaw + Column.Yaw);
        for (size_t Row = 0; Row < Column.Ids.size(); ++Row)
        {
            FVector Location = Center + Direction * DeskDistance;
            Location.Z = Center.Z + DeskTop - DeskRowStep * static_cast<double>(Row);
            SpawnMenuButton(Column.Ids[Row], std::string(), Location, 46.f, 11.5f, 3.3f, true);
        }
    }
    // The bar hangs between the columns at -158 and -122 degrees, farther out than they are and
    // above their top row.
    FVector BarLocation = Center + Horizontal(Yaw - 140.0) * 96.0;
    BarLocation.Z = Center.Z + 197.0;
    TimelineBar = SpawnMenuButton(TimelineId, std::string(), BarLocation, TimelineWidth, 26.f, 2.8f, true);
    TimelineCursor = SpawnMenuButton(CursorId, "|", BarLocation, 0.9f, 15.f, 5.f, false);
    bTimelineDrag = false;
    TouchHand = -1;
    // Steps are never negative, so -1 matches none and the new bar gets its label on the first
    // draw.
    TimelineLabelStep = -1;
    if (Phase == ERBLPhase::Cutting)
    {
        ShowCinemaButtonAtDesk();
    }
    DrawTimeline();
    BuildDeskButtons();
}

// Places the card and its button under the column at -122 degrees. That column has seven rows, the
// lowest at 170 - 6 * 13.5 = 89 cm, so the card at 74 and the button at 60 follow below it.
void ARBLGameMode::ShowCinemaButtonAtDesk()
{
    if (Phase != ERBLPhase::Cutting)
    {
        return;
    }
    const FVector Center = StartMark.GetLocation();
    const double Yaw = StartMark.GetRotation().Rotator().Yaw;
    const FVector Direction = Horizontal(Yaw - 122.0);
    FVector Card = Center + Direction * DeskDistance;
    FVector Button = Card;
    Card.Z = Center.Z + 74.0;
    Button.Z = Center.Z + 60.0;
    AddCinemaReadyCard(Card, Button, 46.f, 14.5f, 9.5f, 2.64f);
}

// Rewrites the labels of the buttons that already stand, from the current state; it spawns none.
// Code that changes something a label shows, such as the speed, look or live camera, has to call
// this afterwards.
void ARBLGameMode::BuildDeskButtons()
{
    if (Phase != ERBLPhase::Cutting)
    {
        return;
    }
    const int32_t CameraCount = static_cast<int32_t>(Cameras.size());
    // Null when the index is out of range or the camera is gone; the follow label then falls back
    // to mode 0.
    const ARBLMovieCamera* Live =
        LiveCamera >= 0 && LiveCamera < CameraCount ? Cameras[static_cast<size_t>(LiveCamera)].Get() : nullptr;
    for (const TWeakObjectPtr<ARBLButton>& Weak : Buttons)
    {
        ARBLButton* Button = Weak.Get();
        if (!Button)
        {
            continue;
        }
        std::string Label;
        switch (Button->Id)
        {
        case 20:
            Label = bPlaybackOn && !bPaused ? "PAUSE" : "PLAY";
            break;
        case 21:
            Label = "SLOWER";
            break;
        case 22:
            Label = FStringUtil::Printf("FASTER   (%s)", RBLSpeedLabel(SpeedIndex));
            break;
        case 23:
            Label = "JUMP TO NEXT KILL";
            break;
        case 24:
            Label = "FROM THE TOP";
            break;
        case 25:
            Label = "UNDO";
            break;
        case 26:
            Label = "RESET EDIT";
            break;
        case 27:
            Label = "DONE";
            break;
        case 28:
            Label = FStringUtil::Printf("CUT TO NEXT CAMERA   (%d of %d)", LiveCamera + 1, CameraCount);
            break;
        case 29:
            Label = FStringUtil::Printf("ADD A CAMERA   (%d on set)", CameraCount);
            break;
        case 30:
            Label = FStringUtil::Printf("CAM %d FOLLOWS:\n%s", LiveCamera + 1,
                                        RBLFollowModeName(Live ? Live->FollowMode : 0));
            break;
        case 31:
            Label = FStringUtil::Printf("EFFECT:\n%s", RBLEffectName(EffectKind));
            break;
        case 32:
            Label = bPlacingEffect ? "...POINT AND PRESS" : "PLACE EFFECT HERE + NOW";
            break;
        case 33:
            Label = FStringUtil::Printf("LOOK:  %s", RBLLookName(Look));
            break;
        case 35:
            Label = "AUTO\ncameras, cuts, slow motion";
            break;
        case 36:
            Label = "ADD A DRONE";
            break;
        case 37:
            Label = FStringUtil::Printf("REMOVE CAM %d", LiveCamera + 1);
            break;
        case 38:
            Label = FStringUtil::Printf("CAM %d LENS:\n%s", LiveCamera + 1, GetLensName(Live).c_str());
            break;
        case 39:
            Label = "EXPORT VIDEO";
            break;
        case 907:
            Label = GetCinematicCutLabel();
            break;
        default:
            // Skips SetLabel, so the timeline bar and the cursor keep the text they were given
            // elsewhere.
            continue;
        }
        Button->SetLabel(Label);
    }
}

// Returns true when the press is used up, even if it changed nothing, and false when the id is not
// the desk's or the room cannot take it, as during an export pass.
bool ARBLGameMode::HandleDeskButton(int32_t Id)
{
    if (Id < 20 || Id > 39 || Phase != ERBLPhase::Cutting || bExportPicture || bRecordingSound)
    {
        return false;
    }
    // While a seek runs, only play, next kill, from the top, reset and done act. The others are
    // swallowed, so edits are not made at a playhead that is still moving.
    if (SeekTarget >= 0.f && Id != 20 && Id != 23 && Id != 24 && Id != 26 && Id != 27)
    {
        return true;
    }
    ARBLMovieCamera* Live =
        LiveCamera >= 0 && LiveCamera < static_cast<int32_t>(Cameras.size()) ? Cameras[LiveCamera].Get() : nullptr;
    switch (Id)
    {
    case 20:
        if (bPlaybackOn)
        {
            // Pressing play during a seek abandons the target and toggles the pause from wherever
            // the playhead has got to.
            SeekTarget = -1.f;
            bPaused = !bPaused;
        }
        else
        {
            StartPlayback(false);
        }
        break;
    case 21:
        SetSpeedIndex(SpeedIndex - 1);
        break;
    case 22:
        SetSpeedIndex(SpeedIndex + 1);
        break;
    case 23:
    {
        float Next = TakeLog.FilmLength;
        bool bFound = false;
        // Finds the earliest kill after the playhead without relying on the order of events. The
        // 0.05 s margin keeps a second press from finding the same kill: at 4.0 s with kills at
        // 4.03, 7.2 and 6.1, it goes to 6.1. With none left it goes to the end of the take.
        for (const FRBLTakeEvent& Event : TakeLog.Events)
        {
            if (Event.Kind == static_cast<uint8_t>(ERBLTakeEventKind::Kill) && Event.FilmTime > Playhead + 0.05f &&
                (!bFound || Event.FilmTime < Next))
            {
                Next = Event.FilmTime;
                bFound = true;
            }
        }
        SeekFilm(Next);
        break;
    }
    case 24:
        SeekFilm(0.f);
        break;
    case 25:
        UndoEdit();
        break;
    case 26:
        ResetEdit();
        break;
    case 27:
        LeavePostProduction();
        // Returns at once because the phase is no longer Cutting and there are no desk labels to
        // refresh.
        return true;
    case 28:
        SwitchToCamera(LiveCamera + 1, bPlaybackOn);
        // Only a switch made during playback is an edit, so only then is there a cut to undo.
        if (bPlaybackOn)
        {
            UndoLog.push_back(0);
        }
        break;
    case 29:
        AddCamera(0);
        break;
    case 30:
        if (Live)
        {
            Live->FollowMode = (Live->FollowMode + 1) % RBLFollowModeCount;
        }
        bCamerasTouched = true;
        UpdateCameraAims();
        break;
    case 31:
        EffectKind = (EffectKind + 1) % RBLEffectCount;
        if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
        {
            // A preview fired 220 cm ahead of the head, level whatever the pitch of the view. It
            // is not added to Effects, so it leaves nothing to undo.
            FRBLFilmEffect Preview;
            Preview.Kind = EffectKind;
            Preview.Location = Pawn->GetHeadLocation() + Horizontal(Pawn->GetViewYaw()) * 220.0;
            FireEffect(Preview);
        }
        break;
    case 32:
        bPlacingEffect = !bPlacingEffect;
        break;
    case 33:
        Look = (Look + 1) % RBLLookCount;
        ApplyLook();
        break;
    case 35:
        if (RunAuto(true))
        {
            ShowMessage(FStringUtil::Printf("AUTO: %d cameras, %d shots", static_cast<int32_t>(Cameras.size()),
                                            static_cast<int32_t>(Cuts.size())),
                        3.f, AutoAmber);
        }
        else
        {
            ShowMessage("AUTO found nothing to shoot", 3.f, Red);
        }
        break;
    case 36:
        AddCamera(1);
        break;
    case 37:
        RemoveCamera(LiveCamera);
        break;
    case 38:
        NextLens(Live);
        break;
    case 39:
        BaseSpeed = 1.f;
        StartExport();
        break;
    default:
        break; // 34 is the timeline bar: it is scrubbed, not pressed
    }
    BuildDeskButtons();
    return true;
}

// Brings the bar up to date in three stages of rising cost control: fill and cursor on each call,
// lanes only when the edit changes, and the label only when the shown tenth of a second changes.
void ARBLGameMode::DrawTimeline()
{
    ARBLButton* Bar = TimelineBar.Get();
    ARBLButton* Cursor = TimelineCursor.Get();
    if (!Bar || !Cursor || Bar->IsActorBeingDestroyed() || Cursor->IsActorBeingDestroyed())
    {
        return;
    }
    const float Length = TakeLog.FilmLength;
    // A seek shows its target, so the cursor stays with the hand while the film catches up. The
    // clamp holds the cursor at the end while the film plays its tail, and the inner max keeps the
    // upper bound from falling below the lower.
    const float At = std::clamp(SeekTarget >= 0.f ? SeekTarget : Playhead, 0.f, std::max(Length, 0.f));
    const float Fraction = Length > 0.f ? At / Length : 0.f;
    Bar->SetFill(Fraction);
    // Time runs toward negative local Y: fraction 0 sits at +38 cm, 0.25 at +19 and 1 at -38.
    // FractionOf in TickTimeline is the inverse, so the two must change together.
    Cursor->SetActorLocation(Bar->GetActorLocation() +
                             Bar->GetActorQuat().RotateVector(FVector(2.0, (0.5 - Fraction) * TimelineWidth, -4.6)));

    FRBLTimelineEdit Edit;
    Edit.Cuts = &Cuts;
    Edit.SpeedChanges = &SpeedChanges;
    Edit.Effects = &Effects;
    Edit.Log = &TakeLog;
    Edit.Analysis = &AutoAnalysis;
    Edit.CameraCount = static_cast<int32_t>(Cameras.size());
    Edit.BaseSpeed = BaseSpeed;
    FTimelineCache& Cache = TimelineCache();
    const uint32_t Key = RBLTimelineKey(Edit);
    // The bar is compared as well as the key, because a rebuilt desk has a new bar without lanes
    // even when the edit is the same.
    if (Key != Cache.Key || Cache.Bar.Get() != Bar)
    {
        Cache.Key = Key;
        Cache.Bar = Bar;
        RBLBuildTimelineLanes(Edit, Cache.Lanes);
        Bar->SetTimelineLanes(Cache.Lanes.CameraLane, Cache.Lanes.SpeedLane, Cache.Lanes.MarkLane,
                              Cache.Lanes.IntensityLane, Cache.Lanes.Span);
    }

    // Rounds to the nearest tenth of a second: 1.23 s gives 25.1, then 25, then 12, while 1.26 s
    // gives 25.7, then 26, then 13.
    const int32_t Step = ToNearestEven(static_cast<double>(At) * 20.0 + 0.5) >> 1;
    if (Step == TimelineLabelStep)
    {
        return;
    }
    TimelineLabelStep = Step;
    // A negative result means no cut decides the camera at this time, and the live one is shown
    // instead.
    const int32_t Shown = RBLCameraShownAt(Cuts, static_cast<int32_t>(Cameras.size()), At);
    const int32_t Kills = static_cast<int32_t>(Cache.Lanes.KillTimes.size());
    const int32_t KillsBy = static_cast<int32_t>(std::count_if(
        Cache.Lanes.KillTimes.begin(), Cache.Lanes.KillTimes.end(), [At](float Kill) { return Kill <= At + 0.05f; }));
    Bar->SetLabel(FStringUtil::Printf("%.1fs / %.1fs\nCAM %d     %.3gx     KILLS %d/%d", At, Length,
                                      (Shown >= 0 ? Shown : LiveCamera) + 1, GetSpeedAt(At), KillsBy, Kills));
}

// Draws the bar, then works out whether a fingertip or the pointer has hold of it and seeks the
// film to that place. A true result tells TickPostProduction that the bar owns this frame's input.
// A camera being carried or an export pass leaves the bar drawn but deaf.
bool ARBLGameMode::TickTimeline(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input)
{
    DrawTimeline();
    ARBLButton* Bar = TimelineBar.Get();
    if (!Bar || !Pawn || bExportPicture || bRecordingSound || GrabbedCamera.IsValid())
    {
        return false;
    }
    FVector Origin;
    FVector Ray;
    Pawn->GetPointerRay(Origin, Ray);
    float Distance = 0.f;
    const bool bHit = Bar->HitTestRay(Origin, Ray, Distance) && Distance < TimelineReach;

    if (Pawn->bVRPlay)
    {
        int32_t Touching = -1;
        // A hand already on the bar keeps it: the other hand is passed over until the first has
        // left. With neither on it, hand 0 is tried first.
        for (int32_t Hand = 0; Hand < 2 && Touching < 0; ++Hand)
        {
            if (TouchHand >= 0 && Hand != TouchHand)
            {
                continue;
            }
            FVector Tip;
            FQuat Rotation;
            Pawn->GetHandPose(Hand, Tip, Rotation);
            if (Bar->ContainsPoint(Tip))
            {
                Touching = Hand;
            }
        }
        TouchHand = Touching;
    }
    else
    {
        TouchHand = -1;
    }

    const bool bWasDragging = bTimelineDrag;
    // A drag has to begin with a press on the bar, but then lasts while the trigger is held, even
    // when the ray slips off the edge.
    if (Input.bAnyTriggerPressed && bHit)
    {
        bTimelineDrag = true;
    }
    else if (!Input.bPointerTrigger && !Input.bAnyTriggerPressed)
    {
        bTimelineDrag = false;
    }

    Bar->SetHovered(bHit || TouchHand >= 0 || bTimelineDrag);
    if (bHit)
    {
        Pawn->SetPointerBeam(1, Distance, TimelineBeam);
    }
    else if (bTimelineDrag)
    {
        Pawn->SetPointerBeam(1, static_cast<float>(TimelineReach), TimelineBeam);
    }
    // The bar's own frame in cm (its root is scaled to the sign's size).
    const FTransform BarTransform(Bar->GetActorQuat(), Bar->GetActorLocation());
    // Maps a world point to its place along the bar: local Y of +38 cm gives 0, the middle 0.5 and
    // -38 cm gives 1. Points beyond the ends are clamped.
    auto FractionOf = [&BarTransform](const FVector& Point)
    {
        const FVector Local = BarTransform.InverseTransformPosition(Point);
        return std::clamp(0.5f - static_cast<float>(Local.Y) / TimelineWidth, 0.f, 1.f);
    };
    // The progress mark follows the pointer only; -1 is passed when the ray misses or a finger is
    // on the bar.
    Bar->SetProgress(bHit && TouchHand < 0 ? FractionOf(Origin + Ray * static_cast<double>(Distance)) : -1.f);

    bool bHasPoint = false;
    FVector Point;
    // A fingertip takes precedence over the ray, so a touch scrubs without the trigger.
    if (TouchHand >= 0)
    {
        FQuat Rotation;
        Pawn->GetHandPose(TouchHand, Point, Rotation);
        bHasPoint = true;
    }
    else if (bTimelineDrag)
    {
        // Meets the ray with the bar's plane, local X = 0, not with its outline, so a drag can run
        // past the ends. From 100 cm in front with a local ray X of -0.5 the plane is 200 cm
        // ahead. A ray nearly parallel to it, or a plane behind or out of reach, gives no point
        // and no seek.
        const FVector LocalOrigin = BarTransform.InverseTransformPosition(Origin);
        const FVector LocalRay = BarTransform.InverseTransformVector(Ray);
        if (std::fabs(LocalRay.X) > 1e-4)
        {
            const double Ahead = -LocalOrigin.X / LocalRay.X;
            if (Ahead > 0.0 && Ahead < TimelineReach)
            {
                Point = Origin + Ray * Ahead;
                bHasPoint = true;
            }
        }
    }

    if (bHasPoint)
    {
        const float Length = TakeLog.FilmLength;
        float Time = FractionOf(Point) * Length;
        FTimelineCache& Cache = TimelineCache();
        if (ScrubTestStep == 0)
        {
            // Snapping reaches 1.2 percent of the take, but at least 0.02 s: a 10 s take snaps
            // within 0.12 s and a 1 s take within 0.02 s.
            const float Radius = std::max(0.012f * Length, 0.02f);
            int32_t Found = -1;
            float Best = Radius;
            for (size_t Index = 0; Index < Cache.Lanes.MarkerTimes.size(); ++Index)
            {
                const float Gap = std::fabs(Cache.Lanes.MarkerTimes[Index] - Time);
                // The nearest marker inside the radius wins, and of two equally near the earlier
                // in the list.
                if (Gap <= Radius && (Found < 0 || Gap < Best))
                {
                    Found = static_cast<int32_t>(Index);
                    Best = Gap;
                }
            }
            if (Found >= 0)
            {
                Time = Cache.Lanes.MarkerTimes[static_cast<size_t>(Found)];
                // Rumbles on arriving at a marker, not on each frame spent there. Leaving the
                // radius stores -1, so coming back is felt again.
                if (Found != Cache.SnappedMarker)
                {
                    Pawn->Rumble(0.4f, 0.03f, false, 1);
                }
            }
            Cache.SnappedMarker = Found;
        }
        const float Current = SeekTarget >= 0.f ? SeekTarget : Playhead;
        // While the film plays, a held pointer seeks again only after moving more than 0.01 s, so
        // resting on one spot does not restart the seek. A fresh press always seeks, and so does
        // any point on the bar when playback is off.
        if (!bPlaybackOn || (Input.bAnyTriggerPressed && !bWasDragging) || std::fabs(Time - Current) > 0.01f)
        {
            SeekFilm(Time);
        }
    }
    // The frame in which a drag ends still counts as the bar's, so the release does not fall
    // through to the desk or the cameras.
    return bHit || TouchHand >= 0 || bTimelineDrag || bWasDragging;
}
