// The cutting room's playback engine: passes (PLAY and the export's two passes), seeking, the
// desk speed, placed effects, the look and the run movie's camera placement.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"

#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLCuttingRoomTables.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTimelineLanes.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Score/RBLMusicSubsystem.h"

#include "Audio/AudioComponent.h"
#include "Audio/AudioStatics.h"

#include "Render/ParticleSystemComponent.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/PhysicsTypes.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// StartPlayback, CountPictureFrames and TickPlayback all add this to the take's length, so the
// made-up cuts, the frame count given to the encoder and the real end of a pass agree.
constexpr float FilmTail = 1.6f; // the film plays on this long past the take
// One step of the picture pass at speed 1. It has to match the export's 30 frames a second, or the
// movie would run at another pace than the recorded sound.
constexpr float PictureFrameSeconds = 1.f / 30.f;
constexpr float ExportCutSeconds = 2.5f; // an export without cuts cycles the cameras this often
// CaptureExportFrame takes a read-back only if it has exactly 1280 x 720 pixels and writes a black
// frame otherwise, so these two must stay equal to the export's own constants.
constexpr uint32_t MonitorWidth = 1280;  // the export size, also the monitor's own
constexpr uint32_t MonitorHeight = 720;
const FName PostEffectTag("RBLPostEffect");
constexpr double EffectTraceLength = 4000.0;
constexpr double EffectMissDistance = 400.0;
constexpr double EffectSurfaceGap = 6.0;
constexpr double LeadPointDrop = 28.0;   // the lead double's head to the lead point
constexpr double CenterLeadRise = 130.0; // the action centre to the lead point without a double

// The particle template and the sound of an effect kind (clamped into the table).
void EffectAssets(const ARBLGameMode& GameMode, int32_t Kind, UParticleSystem*& OutTemplate, USoundBase*& OutSound)
{
    OutTemplate = nullptr;
    OutSound = nullptr;
    // A kind out of range still gives an effect: -3 becomes 0, and one past the table becomes its
    // last entry. An output left null means the kind has no particles or no sound, which callers
    // test.
    switch (std::clamp(Kind, 0, RBLEffectCount - 1))
    {
    case 0:
        OutTemplate = GameMode.PostExplosionFX;
        OutSound = GameMode.PostBoomSound;
        break;
    case 1:
        OutTemplate = GameMode.FleshImpactFX;
        break;
    case 2:
        OutTemplate = GameMode.PostSparksFX;
        break;
    case 3:
        OutTemplate = GameMode.GlassFX;
        OutSound = GameMode.GlassSound;
        break;
    case 4:
        OutTemplate = GameMode.PostDustFX;
        break;
    case 5:
        OutSound = GameMode.PostClapSound;
        break;
    case 6:
        OutSound = GameMode.PostBoomSound;
        break;
    case 7:
        OutSound = GameMode.WhooshSound;
        break;
    case 8:
        OutSound = GameMode.BoneSound;
        break;
    case 9:
        OutSound = GameMode.PainSounds[0];
        break;
    default:
        OutSound = GameMode.GlassSound;
        break;
    }
}

// Takes out the entries whose object is already gone, so the spawn lists don't grow with each
// effect fired.
template <typename T> void DropDead(std::vector<TWeakObjectPtr<T>>& List)
{
    List.erase(std::remove_if(List.begin(), List.end(), [](const TWeakObjectPtr<T>& Weak) { return !Weak.IsValid(); }),
               List.end());
}
} // namespace

float ARBLGameMode::GetSpeedAt(float FilmSecondsAt) const
{
    return RBLSpeedAt(SpeedChanges, BaseSpeed, FilmSecondsAt);
}

// Rewinds the film to zero for PLAY or for an export pass. Both export passes come in with bExport
// true and get the picture pass's settings; StartExport then clears bExportPicture and unfreezes
// the music to turn the first one into the sound pass.
void ARBLGameMode::StartPlayback(bool bExport)
{
    if (MonitorTarget && (MonitorTarget->SizeX != static_cast<int32_t>(MonitorWidth) ||
                          MonitorTarget->SizeY != static_cast<int32_t>(MonitorHeight)))
    {
        MonitorTarget->ResizeTarget(MonitorWidth, MonitorHeight);
    }
    ResetReplay();
    RegisterEffectTracks();
    ARBLTakeCache* Cache = TakeCache.Get();
    if (Cache)
    {
        Cache->StopSounds();
    }
    bPlaybackOn = true;
    Playhead = 0.f;
    bExportPicture = bExport;
    if (URBLMusicSubsystem* Music = URBLMusicSubsystem::Get(this))
    {
        Music->RestartScore(true);
        Music->SetFrozen(bExport);
    }
    LeadCursor = 0;
    EventCursor = 0;
    ExportFrameCount = 0;
    bPaused = false;
    SeekTarget = -1.f;
    for (FRBLFilmEffect& Effect : Effects)
    {
        // Effects fire once per pass, so the marks of the last pass have to go.
        Effect.bFired = 0;
    }
    // PLAY puts the desk speed into the list as a change at time 0, which later changes then
    // follow. An export leaves the list as it is and runs at BaseSpeed where no change is in
    // force.
    if (!bExport && SpeedChanges.empty())
    {
        SpeedChanges.push_back({0.f, RBLSpeedFactor(SpeedIndex)});
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->SetFrozen(false, true);
    }

    const int32_t CameraCount = static_cast<int32_t>(Cameras.size());
    if (bExport)
    {
        PrepareFramesFolder();
        const float End = TakeLog.FilmLength + FilmTail;
        // Only an empty list is filled, so cuts made by hand are kept. A 6 second take ends at
        // 7.6, which gives cuts at 0, 2.5, 5 and 7.5; with three cameras they show 0, 1, 2 and 0.
        if (Cuts.empty() && End > 0.f)
        {
            int32_t Shot = 0;
            for (float Time = 0.f; Time < End; Time += ExportCutSeconds, ++Shot)
            {
                Cuts.push_back({Time, CameraCount > 0 ? Shot % CameraCount : 0});
            }
        }
        if (CameraCount > 0)
        {
            SwitchToCamera(Cuts.empty() ? LiveCamera : Cuts.front().Camera, false);
        }
        PlaceCameraNearLead(LiveCamera);
        PostMode = ERBLPostMode::Exporting;
        return;
    }
    // From here on it is PLAY only. If the first cut lies later than time 0, no camera is chosen
    // here and the live one stays until that cut is reached.
    const int32_t InForce = RBLFindCutAt(Cuts, 0.f);
    if (!Cuts.empty())
    {
        if (InForce >= 0)
        {
            SwitchToCamera(Cuts[static_cast<size_t>(InForce)].Camera, false);
        }
    }
    else
    {
        SwitchToCamera(LiveCamera, true);
    }
    PostMode = ERBLPostMode::Playing;
}

int32_t ARBLGameMode::CountPictureFrames() const
{
    // At speed zero the head would never reach the end; the cap stops the loop.
    constexpr int32_t MaxFrames = 1 << 22;
    const float End = TakeLog.FilmLength + FilmTail;
    float Head = 0.f;
    int32_t Frames = 0;
    // The test comes last because TickPlayback also films its frame before it looks for the end,
    // so even an empty film counts one tick.
    do
    {
        // Keep this the same as the step in TickPlayback, with the speed taken at the old head.
        // FinishPicturePass marks the export's frames as failed when a piped pass ends on another
        // count.
        Head += GetSpeedAt(Head) * PictureFrameSeconds;
        ++Frames;
    } while (Head < End && Frames < MaxFrames);
    return Frames;
}

// Ends a pass and clears its flags, bExportPicture and bRecordingSound among them, so a caller
// that still needs to know which pass it was must read them first.
void ARBLGameMode::StopPlayback()
{
    if (MonitorTarget && (MonitorTarget->SizeX != static_cast<int32_t>(MonitorWidth) ||
                          MonitorTarget->SizeY != static_cast<int32_t>(MonitorHeight)))
    {
        MonitorTarget->ResizeTarget(MonitorWidth, MonitorHeight);
    }
    if (ARBLTakeCache* Cache = TakeCache.Get())
    {
        Cache->StopSounds();
    }
    SeekTarget = -1.f;
    bPaused = false;
    bTimelineDrag = false;
    TouchHand = -1;
    bRecordingSound = false;
    if (URBLMusicSubsystem* Music = URBLMusicSubsystem::Get(this))
    {
        Music->SetFrozen(false);
    }
    bPlaybackOn = false;
    bExportPicture = false;
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->ForcedTimeScale = -1.f;
        Time->SetFrozen(true, false);
    }
}

// Moves the film on by one tick. The playhead goes first, then the replay, music, cursors, effects
// and cut are brought to it, then the cameras aim and the frame is filmed; the end of the pass is
// tested last. SeekFilm calls this too, with no time passed, to lay out the film at a new place.
void ARBLGameMode::TickPlayback(float DeltaSeconds)
{
    const float Speed = GetSpeedAt(Playhead);
    const bool bSeeking = SeekTarget >= 0.f;
    URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);
    // Pause and the desk's speed display belong to PLAY. The export passes and a seek go past this
    // block, so a pause can't hold them up.
    if (!bExportPicture && !bRecordingSound && !bSeeking)
    {
        // The desk follows recorded speed changes.
        const int32_t Index = RBLSpeedIndexOf(Speed);
        if (Index >= 0 && Index != SpeedIndex)
        {
            SpeedIndex = Index;
            BuildDeskButtons();
        }
        if (bPaused)
        {
            if (Time)
            {
                Time->ForcedTimeScale = 0.f;
            }
            // The playhead stands still in a pause, but the cameras go on aiming.
            UpdateCameraAims();
            return;
        }
    }

    const float Previous = Playhead;
    if (!bSeeking)
    {
        // The picture pass moves a fixed step however long the tick took: at half speed that is
        // 1/60 second of film per frame, even if rendering needed 0.2 seconds. The sound pass and
        // PLAY follow real time, since they are heard as they run.
        Playhead += Speed * (bExportPicture ? PictureFrameSeconds : DeltaSeconds);
    }
    if (Time)
    {
        Time->ForcedTimeScale = 0.f;
    }
    ARBLTakeCache* Cache = TakeCache.Get();
    if (Cache)
    {
        Cache->SeekTo(Playhead);
    }
    if (URBLMusicSubsystem* Music = URBLMusicSubsystem::Get(this))
    {
        Music->SetClock(Playhead, Speed);
    }

    const std::vector<FRBLLeadSample>& Lead = TakeLog.LeadTrack;
    // Stops on the last sample at or before the playhead: with samples at 0, 0.5 and 1.0 and the
    // playhead at 0.7, that is index 1. The cursor only moves forward, so a jump back must reset
    // it first.
    while (LeadCursor + 1 < static_cast<int32_t>(Lead.size()) &&
           Lead[static_cast<size_t>(LeadCursor) + 1].FilmTime <= Playhead)
    {
        ++LeadCursor;
    }
    if (ARBLLeadDouble* Double = LeadDouble.Get(); Double && LeadCursor < static_cast<int32_t>(Lead.size()))
    {
        Double->LastHead = Lead[static_cast<size_t>(LeadCursor)].Head;
    }
    const std::vector<FRBLTakeEvent>& Events = TakeLog.Events;
    // Unlike LeadCursor this one ends past the last event reached, so it can equal the size of the
    // list.
    while (EventCursor < static_cast<int32_t>(Events.size()) &&
           Events[static_cast<size_t>(EventCursor)].FilmTime <= Playhead)
    {
        ++EventCursor;
    }

    // A seek only marks what lies behind the new playhead as done, without firing it. Effects
    // further on become unfired and go off when the film gets there.
    if (bSeeking)
    {
        for (FRBLFilmEffect& Effect : Effects)
        {
            Effect.bFired = Effect.Time <= Playhead ? 1 : 0;
        }
    }
    else
    {
        if (!bExportPicture && Cache)
        {
            // The first tick begins its span just below zero, so that a sound at film time 0 lies
            // inside it. The picture pass plays none of these, as the sound pass has already
            // recorded them.
            Cache->PlaySoundsBetween(Previous > 0.f ? Previous : -1e-8f, Playhead);
        }
        for (FRBLFilmEffect& Effect : Effects)
        {
            if (!Effect.bFired && Effect.Time <= Playhead)
            {
                Effect.bFired = 1;
                FireEffect(Effect);
            }
        }
    }

    const int32_t InForce = RBLFindCutAt(Cuts, Playhead);
    if (InForce >= 0)
    {
        const int32_t Count = static_cast<int32_t>(Cameras.size());
        // Wraps a cut's camera number into the cameras there are: with three cameras, 4 shows 1
        // and -1 shows 2. The extra addition is needed because % keeps the sign of a negative
        // number.
        const int32_t Shown = Count < 2 ? 0 : ((Cuts[static_cast<size_t>(InForce)].Camera % Count) + Count) % Count;
        if (Shown != LiveCamera)
        {
            SwitchToCamera(Shown, false);
            // Placed only when the shot changes, so the camera holds its position through the shot
            // while its aim is updated every tick.
            PlaceCameraNearLead(Shown);
        }
    }
    UpdateCameraAims();
    // Filmed once the cameras aim for this frame: the picture is the playhead's, and the live
    // capture is not drawn again at the end of the frame.
    if (bExportPicture)
    {
        CaptureExportFrame();
    }

    // SeekFilm sets the playhead and the target to the same time, so a seek is over within its one
    // tick and leaves the film paused there.
    if (bSeeking && Playhead >= SeekTarget - 1e-8f)
    {
        Playhead = SeekTarget;
        SeekTarget = -1.f;
        bPaused = true;
        BuildDeskButtons();
    }
    DrawTimeline();

    if (Playhead < TakeLog.FilmLength + FilmTail)
    {
        return;
    }
    // FinishSoundPass has already started the picture pass from zero, so this must return before
    // StopPlayback, which would end that new pass.
    if (bRecordingSound)
    {
        FinishSoundPass();
        return;
    }
    // Read before StopPlayback, which clears the flag.
    const bool bPicturePass = bExportPicture;
    StopPlayback();
    if (bPicturePass)
    {
        FinishPicturePass();
    }
    PostMode = ERBLPostMode::CutReady;
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->bTriggerLatch = true;
    }
}

// Jumps to a film time and pauses there, starting PLAY first if nothing is running. It does
// nothing during an export or without a complete take. A time that isn't finite is refused here
// because clamping would let NaN through to the playhead.
void ARBLGameMode::SeekFilm(float FilmSeconds)
{
    ARBLTakeCache* Cache = TakeCache.Get();
    if (Phase != ERBLPhase::Cutting || bExportPicture || bRecordingSound || !Cache || !Cache->IsTakeComplete() ||
        !std::isfinite(FilmSeconds))
    {
        return;
    }
    if (!bPlaybackOn)
    {
        StartPlayback(false);
    }
    ClearEffectSpawns();
    Cache->StopSounds();
    GrabbedCamera = nullptr;
    bPlacingEffect = false;
    bPaused = false;
    // TickPlayback only moves the cursors forward; after a jump from 8 seconds back to 3 they
    // would otherwise stay at 8.
    LeadCursor = 0;
    EventCursor = 0;
    // Limited to the take without its tail: asking for 20 in a 12 second take gives 12, which is
    // short of the end at 13.6, so a seek doesn't finish the pass.
    Playhead = std::clamp(FilmSeconds, 0.f, std::max(TakeLog.FilmLength, 0.f));
    SeekTarget = Playhead;
    TickPlayback(0.f);
    DrawTimeline();
    BuildDeskButtons();
}

void ARBLGameMode::SetSpeedIndex(int32_t Index)
{
    SpeedIndex = std::clamp(Index, 0, RBLSpeedCount - 1);
    // During playback the new speed is also recorded as a change at the playhead, with an undo
    // entry of 2 to go with it (PlaceEffect logs 1). Otherwise only the desk's setting changes.
    if (bPlaybackOn && !bExportPicture)
    {
        SpeedChanges.push_back({Playhead, RBLSpeedFactor(SpeedIndex)});
        UndoLog.push_back(2);
    }
    BuildDeskButtons();
}

void ARBLGameMode::FireEffect(const FRBLFilmEffect& Effect)
{
    UParticleSystem* Template = nullptr;
    USoundBase* Sound = nullptr;
    EffectAssets(*this, Effect.Kind, Template, Sound);
    DropDead(EffectParticles);
    DropDead(EffectSounds);
    // An effect with a track shows its particles through the replay, so they scrub with the film.
    if (Template && Effect.TrackIndex < 0)
    {
        if (UParticleSystemComponent* Spawned = FParticleSpawn::SpawnEmitterAtLocation(
                this, Template, Effect.Location, FRotator(0.0, 0.0, 0.0), FVector::OneVector, true))
        {
            EffectParticles.emplace_back(Spawned);
        }
    }
    // A track carries the particles alone, so the sound is spawned whether or not the effect has
    // one.
    if (Sound)
    {
        if (UAudioComponent* Spawned = FAudioStatics::SpawnSoundAtLocation(this, Sound, Effect.Location,
                                                                           FRotator::ZeroRotator, 1.f, 1.f, 0.f, true))
        {
            EffectSounds.emplace_back(Spawned);
        }
    }
}

// Stops whatever fired effects have left running, so nothing of the old film time is seen or heard
// after a seek. The lists hold weak pointers, and entries already gone are passed over.
void ARBLGameMode::ClearEffectSpawns()
{
    for (const TWeakObjectPtr<UParticleSystemComponent>& Weak : EffectParticles)
    {
        if (UParticleSystemComponent* Particles = Weak.Get())
        {
            Particles->Deactivate();
            Particles->KillParticlesForced();
            Particles->SetVisibility(false);
        }
    }
    for (const TWeakObjectPtr<UAudioComponent>& Weak : EffectSounds)
    {
        if (UAudioComponent* Sound = Weak.Get())
        {
            Sound->Stop();
        }
    }
    EffectParticles.clear();
    EffectSounds.clear();
}

// Gives effects their replay track. It can be called again and again, as an effect that has a
// track is skipped. Kinds without particles stay at -1, and so does everything while there is no
// take cache; FireEffect then spawns any particles itself.
void ARBLGameMode::RegisterEffectTracks()
{
    ARBLTakeCache* Cache = TakeCache.Get();
    if (!Cache)
    {
        return;
    }
    for (FRBLFilmEffect& Effect : Effects)
    {
        if (Effect.TrackIndex != -1)
        {
            continue;
        }
        UParticleSystem* Template = nullptr;
        USoundBase* Sound = nullptr;
        EffectAssets(*this, Effect.Kind, Template, Sound);
        if (RBLEffectHasParticles(Effect.Kind) && Template)
        {
            Effect.TrackIndex = Cache->AddEffectTrack(Template, Effect.Location, Effect.Time);
        }
    }
}

void ARBLGameMode::PlaceEffect(ARBLPlayerPawn* Pawn)
{
    bPlacingEffect = false;
    if (!Pawn)
    {
        return;
    }
    FVector Origin;
    FVector Direction;
    Pawn->GetPointerRay(Origin, Direction);
    FVector Location = Origin + Direction * EffectMissDistance;
    if (UWorld* World = GetWorld())
    {
        FCollisionQueryParams Params(PostEffectTag, false, Pawn);
        FHitResult Hit;
        if (World->LineTraceSingleByChannel(Hit, Origin, Origin + Direction * EffectTraceLength, ECC_Visibility,
                                            Params))
        {
            // Pulled back a little towards the hand, so the effect doesn't sit in the surface: a
            // hit 1000 units away places it at 994. A miss leaves it 400 units out along the ray.
            Location = Hit.Location - Direction * EffectSurfaceGap;
        }
    }
    FRBLFilmEffect Effect;
    Effect.Time = bPlaybackOn ? Playhead : 0.f;
    Effect.Kind = std::clamp(EffectKind, 0, RBLEffectCount - 1);
    Effect.Location = Location;
    // It is fired by hand below, so the next tick must not fire it again.
    Effect.bFired = 1;
    Effect.TrackIndex = -1;
    Effects.push_back(Effect);
    UndoLog.push_back(1);
    // Must come before FireEffect, which takes the stored effect and not the local copy: only the
    // stored one gets the track index, and without it the particles would be spawned on top of the
    // track's.
    RegisterEffectTracks();
    FireEffect(Effects.back());
    if (ARBLTakeCache* Cache = TakeCache.Get())
    {
        // The playhead hasn't moved, but the replay has to be laid out again for the new track to
        // show, also in a pause.
        Cache->SeekTo(Playhead);
    }
    Pawn->Rumble(0.7f, 0.08f, false, 1);
    BuildDeskButtons();
}

void ARBLGameMode::ApplyLook()
{
    const FRBLLookSettings Settings = RBLLookSettings(Look);
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        USceneCaptureComponent2D* Capture = Camera.IsValid() ? Camera->Capture : nullptr;
        if (!Capture)
        {
            continue;
        }
        FPostProcessSettings& Post = Capture->PostProcessSettings;
        // The flags are written both ways, so a look without override switches off what an earlier
        // look had set.
        Post.bOverride_ColorSaturation = Settings.bOverride;
        Post.bOverride_ColorContrast = Settings.bOverride;
        Post.bOverride_VignetteIntensity = Settings.bOverride;
        Post.ColorSaturation = FVector4(Settings.Saturation, Settings.Saturation, Settings.Saturation, 1.0);
        Post.ColorContrast = FVector4(Settings.Contrast, Settings.Contrast, Settings.Contrast, 1.0);
        Post.VignetteIntensity = Settings.Vignette;
        Capture->PostProcessBlendWeight = 1.f;
    }
}

// Puts a camera behind and beside the lead, on the side away from the action, so that the lead
// stands in the foreground. Does nothing unless bCamerasFollowLead is set.
void ARBLGameMode::PlaceCameraNearLead(int32_t Index)
{
    if (!bCamerasFollowLead || Index < 0 || Index >= static_cast<int32_t>(Cameras.size()))
    {
        return;
    }
    ARBLMovieCamera* Camera = Cameras[static_cast<size_t>(Index)].Get();
    if (!Camera)
    {
        return;
    }
    const ARBLLeadDouble* Double = LeadDouble.Get();
    const FVector Lead = Double ? Double->LastHead - FVector(0.0, 0.0, LeadPointDrop)
                                : StartMark.GetLocation() + FVector(0.0, 0.0, CenterLeadRise);
    const FVector Forward = StartMark.GetRotation().RotateVector(FVector(1.0, 0.0, 0.0));
    FVector Target = Lead + Forward * 500.0;
    const ARBLTakeCache* Cache = TakeCache.Get();
    if (Cache && Cache->IsTakeComplete())
    {
        Target = Cache->GetTakeBounds(Target);
    }
    // Direction from the lead to the action on the floor plane. Closer than 60 units it says
    // little, so the start mark's forward direction is used.
    FVector D(Target.X - Lead.X, Target.Y - Lead.Y, 0.0);
    if (D.Size() < 60.0)
    {
        D = FVector(Forward.X, Forward.Y, 0.0);
    }
    // A vector of almost no length has no direction and is left as it is.
    if (D.SizeSquared() > 1e-8)
    {
        D = D.GetSafeNormal();
    }
    // Each row is the distance back, to the side and up. The rows repeat, so camera 3 stands like
    // camera 0.
    static constexpr double Offsets[3][3] = {{150.0, 85.0, 45.0}, {200.0, -115.0, 25.0}, {250.0, 35.0, 125.0}};
    const double* Offset = Offsets[Index % 3];
    const double Back = Offset[0];
    const double Side = Offset[1];
    // The side step is the direction turned by a quarter. With the lead at (0, 0, 100) facing
    // along X, camera 0 goes to (-150, 85, 145) and camera 1 to (-200, -115, 125).
    FVector Place(Lead.X - Back * D.X - Side * D.Y, Lead.Y - Back * D.Y + Side * D.X, Lead.Z + Offset[2]);
    if (bGeneratedLevel && CurrentSetup >= 0 && CurrentSetup < static_cast<int32_t>(Plan.setups.size()))
    {
        const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(CurrentSetup)];
        // Keeps the camera 20 units inside the setup's bounds; the height is not limited. In a
        // setup narrower than 40 units the lower bound wins.
        Place.X = std::max(std::min(Place.X, Setup.boundsMax.X - 20.0), Setup.boundsMin.X + 20.0);
        Place.Y = std::max(std::min(Place.Y, Setup.boundsMax.Y - 20.0), Setup.boundsMin.Y + 20.0);
    }
    Camera->SetActorLocation(Place);
}
