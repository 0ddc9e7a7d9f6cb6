// Take filing into the run film, and CREATE RUN MOVIE: the driver that opens each clip's level,
// loads its take, exports it with the cutting room and finally has the film join the clips.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"

#include "Takes/RBLFilmClip.h"
#include "Takes/RBLFilmSubsystem.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"

#include "Locations/RBLPlanVocabulary.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLRunSubsystem.h"

#include "World/MapFile.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
const FColor White(255, 255, 255, 255);
const FColor Red(255, 60, 40, 255);
const FColor Amber(255, 176, 32, 255);
// Added to the film length when ReportRunClipProgress works out how far the Playhead has come, so
// the fraction reaches 1 at 1.6 past the film's end instead of at the end itself.
constexpr float FilmTail = 1.6f;
constexpr const char* MainMenuMap = "/Game/RBL/Maps/L_MainMenu";

// Where the three default cameras stand, from the action area's centre (as the crew places them).
const FVector DefaultCameraOffsets[3] = {FVector(-100.0, 75.0, 185.0), FVector(-100.0, -75.0, 185.0),
                                         FVector(-150.0, 0.0, 235.0)};
} // namespace

// Packs the finished take and the plan values that describe its level into one clip record and
// hands both to the film subsystem. It does nothing in levels that were not generated or that were
// opened to render a clip, since a rendered take must not be filed again.
void ARBLGameMode::FileTakeToRunFilm()
{
    if (bTakeFiled || !bGeneratedLevel || bRunMovieLevel)
    {
        return;
    }
    // Set before the remaining checks, so a call that returns further down still counts as the one
    // offer of this take.
    bTakeFiled = true;
    URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    // The range test on CurrentSetup also guards the index into Plan.setups when the title is read
    // below.
    if (!Film || !Run || !Film->bFilmOpen || Film->bClosed || CurrentSetup < 0 ||
        CurrentSetup >= static_cast<int32_t>(Plan.setups.size()))
    {
        return;
    }
    // An earlier save that failed gets another try before a new take is added behind it.
    if (Film->bSaveFailed)
    {
        Film->RetrySave();
    }
    // A take that is offered once and not filed is reported, never dropped quietly.
    ARBLTakeCache* Cache = TakeCache.Get();
    if (!Cache || !Cache->IsTakeComplete() || TakeLog.LeadTrack.size() < 2)
    {
        ShowMessage("This take is too short to go on the run film.", 4.f, Red);
        return;
    }
    // The record has to describe the level the take was played in: TickRunMovie later opens
    // Clip.Map, and BindRunMovieLevel restores CurrentSetup and bChallengeTake from Setup and
    // bChallenge.
    FRBLFilmClip Clip;
    Clip.Seed = Plan.runSeed;
    Clip.Location = Plan.location;
    Clip.Theme = static_cast<uint8_t>(Plan.theme);
    Clip.Depth = Plan.depth;
    Clip.Heat = Plan.heat;
    Clip.Unlocks = Plan.unlocks;
    Clip.RunLevel = Plan.runLevel;
    Clip.Setup = CurrentSetup;
    Clip.bChallenge = bChallengeTake;
    const UWorld* World = GetWorld();
    Clip.Map = World ? World->GetPackagePath() : std::string();
    Clip.Title = Plan.setups[static_cast<size_t>(CurrentSetup)].title;
    std::vector<uint8_t> Kinds;
    Run->GetTableWeapons(Kinds);
    Clip.Table.assign(Kinds.begin(), Kinds.end());
    Clip.Take = LastTakeNumber;
    Clip.Kills = LastTakeKills;
    Clip.Edits = LastTakeEdits;
    Clip.GameSeconds = LastTakeSeconds;

    std::vector<uint8_t> Bytes;
    // Serialised before AddTake, so a take that cannot be turned into bytes leaves the film as it
    // was.
    if (!Cache->SaveTakeToBytes(Bytes))
    {
        ShowMessage("This take is over the run film's limits and is not on it.", 4.f, Red);
        return;
    }
    if (!Film->AddTake(Clip, Bytes))
    {
        // Film->Status explains a failed save. For another refusal the fixed sentence is shown
        // instead.
        ShowMessage(Film->bSaveFailed ? Film->Status
                                      : std::string("The run film cannot take this setup now; it is not on the film."),
                    4.f, Red);
    }
}

// Starts rendering at once or, when BeginRendering declines, leaves bAwaitingSaves up so that
// TickRunMovie starts it later. True means either of these, not that rendering has begun. A closed
// film with no clips yet is accepted as long as a save is still pending.
bool ARBLGameMode::BeginRunMovie()
{
    URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    if (!Film || !Film->bClosed || (Film->GetClipCount() == 0 && Film->GetPendingSaveCount() == 0) ||
        Film->bRendering || Film->bAssembling)
    {
        return false;
    }
    if (Film->bSaveFailed)
    {
        Film->RetrySave();
    }
    if (Film->BeginRendering())
    {
        return true;
    }
    bAwaitingSaves = true;
    ShowMessage("Finishing take saves before rendering...", 3.f, White);
    return true;
}

// Tells a level opened to render a clip from a level opened for play. The link between the two
// levels is Film->RenderClip, which TickRunMovie writes before it asks for the level.
void ARBLGameMode::BindRunMovieLevel()
{
    const URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    FRBLFilmClip Clip;
    if (Film && Film->bRendering && Film->GetClip(Film->RenderClip, Clip))
    {
        bRunMovieLevel = true;
        RunMovieClip = Film->RenderClip;
        CurrentSetup = Clip.Setup;
        bChallengeTake = Clip.bChallenge;
        // Both flags go down so that TickRunMovie first draws progress for one tick here and then
        // loads the take.
        bRunClipStarted = false;
        bRunClipLevelReady = false;
        return;
    }
    bRunMovieLevel = false;
}

// Steps the run movie by one tick: collect saves, clear up after a finished clip, then either join
// the clips, export the next one or open its level. It returns true on ticks it spends on
// progress, a level change or an ending, and false when it has nothing to drive, is still waiting
// for saves, or has a clip's export running.
bool ARBLGameMode::TickRunMovie()
{
    URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    if (!Film)
    {
        return false;
    }
    // Read before PollAssembly, because the end of the join is recognised by bAssembling falling
    // from true to false within this tick.
    const bool bWasAssembling = Film->bAssembling;
    Film->CollectSaves();
    Film->PollAssembly();
    if (bWasAssembling && !Film->bAssembling)
    {
        EndRunMovie(Film->bMovieReady);
        return true;
    }
    if (Film->bSaveFailed)
    {
        ShowMessage(Film->Status, 2.f, Red);
    }
    if (bAwaitingSaves && !Film->bRendering)
    {
        // A failed save holds the start back just as a pending one does. The flag stays up, so the
        // test is repeated on the next tick.
        if (Film->GetPendingSaveCount() > 0 || Film->bSaveFailed)
        {
            return Film->bRendering;
        }
        bAwaitingSaves = false;
        if (Film->BeginRendering())
        {
            return true;
        }
        ShowMessage("The run movie could not start. Saved takes are safe.", 10.f, Red);
        return false;
    }
    // FinishRunClip only raises bRunClipDone; leaving the cutting room happens here, on a later
    // tick. Setting RunMovieClip to -1 makes the same-clip test below fail, so the next clip has
    // its level opened even when it uses the map already loaded.
    if (bRunClipDone)
    {
        bRunClipDone = false;
        bCamerasFollowLead = false;
        LeavePostProduction();
        ClearButtons();
        bRunClipStarted = false;
        RunMovieClip = -1;
    }
    if (!Film->bRendering)
    {
        if (Film->bAssembling)
        {
            Film->DrawProgress(this, false);
            return true;
        }
        return false;
    }

    // A result equal to the clip count means no scene is left to render. With 3 clips the valid
    // scenes are 0 to 2, and 3 starts the join.
    const int32_t Clip = Film->FirstUnrenderedScene();
    if (Clip == Film->GetClipCount())
    {
        if (Film->StartAssembly())
        {
            Film->DrawProgress(this, false);
            return true;
        }
        // Status must be written before EndRunMovie, which copies it for the closing message. The
        // other failure branches keep the same order.
        Film->Status = "Movie assembly could not start. Saved clips are safe; retry CREATE RUN MOVIE.";
        Film->bRendering = false;
        EndRunMovie(false);
        return true;
    }
    FRBLFilmClip Record;
    if (!Film->GetClip(Clip, Record))
    {
        Film->Status = "A saved clip could not be read. Keep the film folder for recovery.";
        Film->bRendering = false;
        EndRunMovie(false);
        return true;
    }

    // The level for this clip is open. From here the clip passes through three states: one tick of
    // progress, then loading and starting the export, then reporting until FinishRunClip is
    // called.
    if (bRunMovieLevel && RunMovieClip == Clip)
    {
        if (bRunClipStarted)
        {
            ReportRunClipProgress(*Film);
            return false;
        }
        // Lets one tick pass with the progress drawn before the take is read and loaded.
        if (!bRunClipLevelReady)
        {
            Film->DrawProgress(this, false);
            bRunClipLevelReady = true;
            return true;
        }
        std::vector<uint8_t> Bytes;
        ARBLTakeCache* Cache = TakeCache.Get();
        // The order matters: the cache must exist, then the bytes must be read, and only then can
        // they be loaded.
        if (!Cache || !Film->ReadClipTake(Clip, Bytes) || !Cache->LoadTakeFromBytes(Bytes))
        {
            Film->Status = "Saved take could not be read. Keep the film folder for recovery.";
            Film->bRendering = false;
            EndRunMovie(false);
            return true;
        }
        EnterPostProduction();
        // Whether the cutting room really opened is judged by the phase, as the call above gives
        // no result that is checked.
        if (Phase != ERBLPhase::Cutting)
        {
            Film->Status = "Saved take is not ready for playback.";
            Film->bRendering = false;
            EndRunMovie(false);
            return true;
        }
        bRunClipStarted = true;
        // FinishRunClip ignores calls while this flag is down, so it has to be up before
        // StartExport.
        bRenderingRunClip = true;
        ClearButtons();
        // The cameras follow the lead only in a take with no cuts and with the three default
        // cameras still in place. A cut or a moved camera means the framing was chosen by hand and
        // is kept.
        bCamerasFollowLead = Cuts.empty() && AreDefaultCamerasUntouched();
        bRunMovieDefaultFraming = bCamerasFollowLead;
        StartExport();
        Film->DrawProgress(this, true);
        ReportRunClipProgress(*Film);
        return false;
    }

    // An empty PendingLevel means the change has not been asked for yet. Later ticks that still
    // find it set just draw progress, so the request is not repeated. RenderClip goes first
    // because BindRunMovieLevel reads it in the new level.
    if (PendingLevel.empty())
    {
        Film->RenderClip = Clip;
        Film->UpdateProgress(Clip, 0.f, "Building the set");
        PendingLevel = Record.Map;
    }
    Film->DrawProgress(this, false);
    return true;
}

// Maps the two export passes and the finish onto one bar: sound fills 0 to 0.2, picture 0.2 to
// 0.95, and the finish stands at 0.97.
void ARBLGameMode::ReportRunClipProgress(URBLFilmSubsystem& Film)
{
    // The lower bound of 0.01 keeps the division away from zero. With a film length of 8.4 and the
    // Playhead at 5, the fraction is 5 / 10 = 0.5, which shows as 0.1 in the sound pass and 0.575
    // in the picture pass.
    const float Fraction = std::clamp(Playhead / std::max(TakeLog.FilmLength + FilmTail, 0.01f), 0.f, 1.f);
    if (bRecordingSound)
    {
        Film.UpdateProgress(RunMovieClip, 0.2f * Fraction, "Rendering audio");
    }
    else if (bExportPicture)
    {
        Film.UpdateProgress(RunMovieClip, 0.2f + 0.75f * Fraction, "Rendering video");
    }
    else
    {
        Film.UpdateProgress(RunMovieClip, 0.97f, "Finishing the clip");
    }
    Film.DrawProgress(this, false);
}

// Takes the result of an export. One that was not started by TickRunMovie leaves at the first
// test, so ordinary exports do not touch the film.
void ARBLGameMode::FinishRunClip(bool bRenderedWithSound)
{
    if (!bRenderingRunClip)
    {
        return;
    }
    bRenderingRunClip = false;
    bRunMovieDefaultFraming = false;
    URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    if (!Film)
    {
        return;
    }
    // A clip counts as done only if it was rendered with sound and the film accepted the mark.
    // TickRunMovie then moves on to the next scene; otherwise the whole run movie stops here.
    if (bRenderedWithSound && Film->MarkSceneRendered(RunMovieClip))
    {
        bRunClipDone = true;
        return;
    }
    Film->Status = "Rendering failed. Saved takes are safe. Retry CREATE RUN MOVIE.";
    Film->bRendering = false;
    Film->HideProgress();
    EndRunMovie(false);
}

// Ends the run movie, whether it worked or not, and reports the film's Status. In the main menu it
// rebuilds the menu and returns. In another level it also leaves the cutting room, ends the run's
// session, closes the film and asks for the main menu level.
void ARBLGameMode::EndRunMovie(bool bSuccess)
{
    URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    if (Film)
    {
        Film->HideProgress();
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->ShowMonitor(nullptr);
    }
    bAwaitingSaves = false;
    // A copy, so the closing message does not depend on what the calls below do to the film.
    const std::string Status = Film ? Film->Status : std::string();
    if (LevelKind == ERBLLevelKind::MainMenu)
    {
        Phase = ERBLPhase::Menu;
        BuildMainMenu();
        ShowMessage(Status, 30.f, bSuccess ? Amber : Red);
        return;
    }
    if (Phase == ERBLPhase::Cutting)
    {
        LeavePostProduction();
    }
    if (URBLRunSubsystem* Run = URBLRunSubsystem::Get(this))
    {
        Run->EndSession();
    }
    if (Film)
    {
        Film->bFilmOpen = false;
        // With bRendering down, BindRunMovieLevel will not take the next level for a clip's level.
        Film->bRendering = false;
    }
    bRunMovieLevel = false;
    RunMovieClip = -1;
    if (FMapFile::DoesMapExist(MainMenuMap))
    {
        PendingLevel = MainMenuMap;
    }
    else
    {
        // No main-menu level to go back to: the film's sentence stays on screen here.
        ShowMessage(Status, 30.f, bSuccess ? Amber : Red);
    }
}

// True when exactly three cameras stand where the crew put them and none has a follow mode.
// Cameras must be in the same order as DefaultCameraOffsets, as both are read with one index.
bool ARBLGameMode::AreDefaultCamerasUntouched() const
{
    // Tested first, because the offsets table has three entries and a larger index would run past
    // it.
    if (Cameras.size() != 3)
    {
        return false;
    }
    const FVector Center = StartMark.GetLocation();
    for (size_t Index = 0; Index < Cameras.size(); ++Index)
    {
        const ARBLMovieCamera* Camera = Cameras[Index].Get();
        if (!Camera || Camera->FollowMode != 0)
        {
            return false;
        }
        const FVector Gap = Camera->GetActorLocation() - (Center + DefaultCameraOffsets[Index]);
        // Each axis may be off by up to 2 units: a camera moved 1.5 along X still counts as
        // untouched, one moved 2.5 does not.
        if (std::fabs(Gap.X) > 2.0 || std::fabs(Gap.Y) > 2.0 || std::fabs(Gap.Z) > 2.0)
        {
            return false;
        }
    }
    return true;
}
