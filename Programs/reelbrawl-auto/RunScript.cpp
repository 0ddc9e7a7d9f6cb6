/*
 * Starts a production run and then watches the run bot play it, reporting from a begin-frame
 * callback. The first Step call starts the run; later ones compare the game mode and film
 * subsystem with remembered values and print what changed. Takes are counted as they end, and the
 * totals go into the closing line. The script ends through Finish in one of three ways: the wanted
 * movie is joined, the last wrap menu is reached with no movie wanted, or something stopped early.
 */
#include "RunScript.h"

#include "Locations/RBLPlanVocabulary.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLFilmSubsystem.h"

#include "World/Engine.h"
#include "World/EngineHooks.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <cstdio>

namespace
{
// The first level waits this long for its game mode before the run gives up (real seconds).
constexpr float StartTimeout = 5.f;
// These names serve only to print the finished paths; the script does not open the files, and
// takes bMovieReady as the sign that they were made.
constexpr const char* WideMovie = "Reelbrawl_16x9.mp4";
constexpr const char* VerticalMovie = "Reelbrawl_9x16.mp4";
} // namespace

// Start is taken here, so the times in the report count from the creation of the script. They come
// from the steady clock and do not follow game time.
FRBLRunScript::FRBLRunScript(int32_t InSeed, int32_t InLocations, bool bInWantMovie)
    : Seed(InSeed), Locations(InLocations), bWantMovie(bInWantMovie), Start(std::chrono::steady_clock::now())
{
    FrameHook = FEngineHooks::AddBeginFrameCallback([this](float) { OnFrame(); });
}

FRBLRunScript::~FRBLRunScript()
{
    FEngineHooks::RemoveCallback(FrameHook);
}

void FRBLRunScript::Print(const std::string& Text) const
{
    const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("[%6.1fs] %s\n", Wall, Text.c_str());
    std::fflush(stdout);
}

void FRBLRunScript::OnFrame()
{
    UWorld* World = GEngine ? GEngine->GetCurrentWorld() : nullptr;
    if (bDone || !World)
    {
        return;
    }
    ARBLGameMode* GameMode = World->GetAuthGameMode<ARBLGameMode>();
    if (!GameMode || !GameMode->bSceneStarted)
    {
        WaitSeconds += World->GetDeltaSeconds();
        // The time limit holds only until the run has started. Later frames without a started
        // scene, as between levels, are waited out.
        if (!bRunStarted && WaitSeconds > StartTimeout)
        {
            Finish(*World, false, "run stopped: the first level has no Reelbrawl game mode");
        }
        return;
    }
    Step(*World, *GameMode, URBLFilmSubsystem::Get(World));
}

void FRBLRunScript::Step(UWorld& World, ARBLGameMode& GameMode, URBLFilmSubsystem* Film)
{
    if (!bRunStarted)
    {
        // Set before StartRun, so the start is tried once whatever its result. Both outcomes
        // return, which keeps the checks below from judging the level the run was started from.
        bRunStarted = true;
        Print(FStringUtil::Printf("run      seed %d, %d location%s%s", Seed, Locations, Locations == 1 ? "" : "s",
                                  bWantMovie ? ", then the run movie" : ""));
        if (!GameMode.StartRun(Seed, 0))
        {
            return Finish(World, false, "run stopped: the run could not start (" + GameMode.MessageText + ")");
        }
        if (const URBLRunSubsystem* Run = URBLRunSubsystem::Get(&World))
        {
            RunFolder = Run->GetRunFolder(Run->id);
        }
        return;
    }
    if (GameMode.bGeneratedLevel && !GameMode.bRunMovieLevel && !GameMode.bRenderingRunClip &&
        GameMode.Plan.location != LastLocation)
    {
        // A new location forgets the last phase, so its first phase counts as a change even if it
        // equals the one the previous location ended on. Movie levels and clip rendering are kept
        // out, here and in the phase check below, so they do not add to the take counts.
        LastLocation = GameMode.Plan.location;
        LastPhase = 0xFF;
        NoteLevel(GameMode);
    }
    // A pick leaves "Taken: <item>" on the wrap menu, even the last one before the next level.
    if (GameMode.RunWrapText != LastWrapText)
    {
        LastWrapText = GameMode.RunWrapText;
        if (FStringUtil::StartsWith(LastWrapText, "Taken: "))
        {
            // The 7 skips the characters of "Taken: ", leaving the item's name. The text is
            // compared with the last one seen, so a pick is printed once, not on each frame the
            // menu shows it.
            Print(FStringUtil::Printf("draft    L%d: %s", GameMode.Plan.location + 1, LastWrapText.c_str() + 7));
        }
    }
    if (GameMode.bGeneratedLevel && !GameMode.bRunMovieLevel && !GameMode.bRenderingRunClip)
    {
        const uint8_t Phase = static_cast<uint8_t>(GameMode.Phase);
        if (Phase != LastPhase)
        {
            LastPhase = Phase;
            if (GameMode.Phase == ERBLPhase::Wrapped || GameMode.Phase == ERBLPhase::Failed)
            {
                NoteTakeEnd(GameMode);
            }
        }
    }
    if (Film)
    {
        NoteMovie(*Film);
    }
    // NoteMovie may just have finished the script; going on could reach the end checks below and
    // call Finish a second time.
    if (bDone)
    {
        return;
    }
    // While any of these holds, the bot, the saves or the movie still has work. Once bMovieStarted
    // is set, only NoteMovie can end the script.
    if (!GameMode.bGeneratedLevel || GameMode.bAutoPlay || bMovieStarted || GameMode.bAwaitingSaves ||
        (Film && (Film->bRendering || Film->bAssembling)))
    {
        return;
    }
    // The bot ended: at the wrap menu after its last draft pick, or early (a setup that kept
    // failing, a take that never ended, or a movie that would not start).
    const bool bAtEnd = GameMode.Phase == ERBLPhase::Wrapped &&
                        (GameMode.RunWrapState == static_cast<int32_t>(ERBLRunWrap::LocationCleared) ||
                         GameMode.RunWrapState == static_cast<int32_t>(ERBLRunWrap::RunOver));
    if (bAtEnd && !bWantMovie)
    {
        Print("run file " + FPaths::Combine(RunFolder, "run.json"));
        return Finish(World, true, FStringUtil::Printf("run played through: %d takes, %d wrapped", Takes, Wrapped));
    }
    // Reached when the bot stopped early, or stood at the end with a movie wanted that never
    // began. Indexes are zero-based, so location 1 and setup 2 print as "location 2, setup 3".
    Finish(World, false,
           FStringUtil::Printf("run stopped: the run bot ended in location %d, setup %d%s", GameMode.Plan.location + 1,
                               GameMode.CurrentSetup + 1, bAtEnd ? ", and the run movie did not start" : ""));
}

void FRBLRunScript::NoteLevel(const ARBLGameMode& GameMode)
{
    const FRBLLocationPlan& Plan = GameMode.Plan;
    std::string Modifier = Plan.modifier.empty() ? std::string() : ", " + Plan.modifier;
    Print(FStringUtil::Printf("location %d of %d: %s, depth %d, %d setups%s", Plan.location + 1, Locations,
                              RBLThemeTitle(Plan.theme), Plan.depth, static_cast<int32_t>(Plan.setups.size()),
                              Modifier.c_str()));
}

void FRBLRunScript::NoteTakeEnd(const ARBLGameMode& GameMode)
{
    // Counts wrapped and failed takes alike, while Wrapped counts only the good ones: five wraps
    // and three failures end as "8 takes, 5 wrapped".
    ++Takes;
    const bool bWrap = GameMode.Phase == ERBLPhase::Wrapped;
    Wrapped += bWrap ? 1 : 0;
    const std::string Title =
        GameMode.CurrentSetup >= 0 && GameMode.CurrentSetup < static_cast<int32_t>(GameMode.Plan.setups.size())
            ? GameMode.Plan.setups[static_cast<size_t>(GameMode.CurrentSetup)].title
            : std::string();
    // The joined failure text is a temporary that lives until this whole statement ends, so its
    // c_str() must be used inside the call and not kept in a variable first.
    Print(FStringUtil::Printf("take     L%d S%d take %d \"%s\": %s", GameMode.Plan.location + 1,
                              GameMode.CurrentSetup + 1, GameMode.TakeNumber, Title.c_str(),
                              bWrap ? "wrapped" : ("failed, " + GameMode.CutReason).c_str()));
}

void FRBLRunScript::NoteMovie(const URBLFilmSubsystem& Film)
{
    // bMovieStarted latches, so the folder and the take totals are recorded once, when rendering
    // is first seen.
    if (Film.bRendering && !bMovieStarted)
    {
        bMovieStarted = true;
        FilmFolder = Film.GetRunFolder();
        Print(FStringUtil::Printf("movie    %d takes played, %d wrapped; rendering %d clips", Takes, Wrapped,
                                  Film.GetClipCount()));
    }
    if (Film.bRendering && Film.RenderClip != RenderClip && Film.RenderClip >= 0)
    {
        RenderClip = Film.RenderClip;
        Print(FStringUtil::Printf("movie    clip %d of %d", RenderClip + 1, Film.GetClipCount()));
    }
    if (Film.bAssembling && !bAssembling)
    {
        bAssembling = true;
        Print("movie    joining the clips (16:9 and 9:16)");
    }
    // Joining is over when the remembered flag is set and the film's own flag has dropped. The
    // block above can only set the flag while the film is still joining, so both never fire on one
    // frame.
    if (bAssembling && !Film.bAssembling)
    {
        UWorld* World = GEngine ? GEngine->GetCurrentWorld() : nullptr;
        if (!World)
        {
            return;
        }
        // The end of joining alone does not mean success; bMovieReady decides between the two
        // endings.
        if (!Film.bMovieReady)
        {
            return Finish(*World, false, "run stopped: the run movie was not made: " + Film.Status);
        }
        Print("run file " + FPaths::Combine(RunFolder, "run.json"));
        Print("16:9     " + FPaths::Combine(FilmFolder, WideMovie));
        Print("9:16     " + FPaths::Combine(FilmFolder, VerticalMovie));
        Finish(*World, true, FStringUtil::Printf("run played through: %d takes, %d wrapped", Takes, Wrapped));
    }
}

void FRBLRunScript::Finish(UWorld& World, bool bPassed, const std::string& Line)
{
    // Set first, because frames can still arrive after the quit request and OnFrame must ignore
    // them.
    bDone = true;
    bSucceeded = bPassed;
    Print(Line);
    FSystemLibrary::QuitGame(&World);
}
