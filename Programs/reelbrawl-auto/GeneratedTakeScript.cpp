/*
 * Plays one take on a generated location from a begin-frame callback, as a small state machine.
 * OnFrame waits for a started scene, describes the set once, logs phase changes and then calls
 * Step, which acts on the current stage and sends the pawn its input. Stage only moves forward
 * through Next, which also restarts StageTime, the clock the stage limits are measured on. Both
 * ways out set bDone and ask the game to quit; main reads Succeeded() after the loop for its exit
 * code.
 */
#include "GeneratedTakeScript.h"

#include "GameStateLog.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Player/RBLPlayerPawn.h"

#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/EngineHooks.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <cstdio>
#include <vector>

namespace
{
// The order is the playing order, because Next moves on by adding one to Stage. A new stage has to
// be put where it is to be played.
enum EStage : int32_t
{
    WaitForSlate,
    RollTake,
    Fight,
    WaitForWrap,
    Done
};

constexpr float FullMotionPulse = 0.1f;
constexpr float ActionBeforeKills = 2.f;
constexpr float WrapMenuWait = 1.2f;

void Print(const UWorld& World, const char* What, const std::string& Text)
{
    // Line breaks inside the text become " / ", so each report stays on one output line.
    std::printf("%8.2fs  %-8s %s\n", World.GetRealTimeSeconds(), What, FStringUtil::Replace(Text, "\n", " / ").c_str());
    std::fflush(stdout);
}
} // namespace

FRBLGeneratedTakeScript::FRBLGeneratedTakeScript()
{
    // The callback holds a bare this pointer, so the object must stay at its address until the
    // destructor removes the hook.
    FrameHook = FEngineHooks::AddBeginFrameCallback([this](float DeltaSeconds) { OnFrame(DeltaSeconds); });
}

FRBLGeneratedTakeScript::~FRBLGeneratedTakeScript()
{
    FEngineHooks::RemoveCallback(FrameHook);
}

void FRBLGeneratedTakeScript::OnFrame(float DeltaSeconds)
{
    UWorld* World = GEngine ? GEngine->GetCurrentWorld() : nullptr;
    if (bDone || !World)
    {
        return;
    }
    ARBLGameMode* GameMode = World->GetAuthGameMode<ARBLGameMode>();
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(World);
    if (!GameMode || !Pawn || !GameMode->bSceneStarted)
    {
        // The wait runs on StageTime, which is not reset when the scene starts; the first Next, on
        // leaving WaitForSlate, clears it.
        StageTime += DeltaSeconds;
        if (StageTime > 5.f)
        {
            Fail(*World, "the level has no Reelbrawl game mode or player pawn");
        }
        return;
    }
    // Frame is still 0 only until the first Step call, which counts it up, so the set is checked
    // and described once.
    if (Stage == WaitForSlate && Frame == 0)
    {
        if (!GameMode->bGeneratedLevel)
        {
            return Fail(*World, "the level is not a generated location");
        }
        DescribeSet(*World, *GameMode);
    }
    const uint8_t Phase = static_cast<uint8_t>(GameMode->Phase);
    // LastPhase starts at 0xFF, so the first phase seen is printed too. Logging before Step puts
    // the phase line ahead of a failure that phase causes.
    if (Phase != LastPhase)
    {
        LastPhase = Phase;
        Print(*World, "phase", RBLPhaseNameForLog(Phase));
    }
    Step(*World, *GameMode, *Pawn, DeltaSeconds);
}

void FRBLGeneratedTakeScript::DescribeSet(UWorld& World, const ARBLGameMode& GameMode)
{
    const FRBLLocationPlan& Plan = GameMode.Plan;
    int32_t Actors = 0;
    for (TActorIterator<AActor> It(&World); It; ++It)
    {
        ++Actors;
    }
    Print(World, "location",
          FStringUtil::Printf("seed %d, %s, depth %d: %d setups, %d shell pieces, %d entrances, %d actors in the level",
                              Plan.runSeed, RBLThemeName(Plan.theme), Plan.depth,
                              static_cast<int32_t>(Plan.setups.size()), static_cast<int32_t>(Plan.shell.size()),
                              static_cast<int32_t>(Plan.entrances.size()), Actors));
    if (GameMode.CurrentSetup >= 0 && GameMode.CurrentSetup < static_cast<int32_t>(Plan.setups.size()))
    {
        const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(GameMode.CurrentSetup)];
        Print(World, "setup",
              FStringUtil::Printf("%d \"%s\" (%s), %d cast, %d set pieces in play", GameMode.CurrentSetup + 1,
                                  Setup.title.c_str(), RBLSetShapeName(Setup.shape), RBLSetupCastCount(Setup, false),
                                  static_cast<int32_t>(GameMode.SceneActors.size())));
    }
}

void FRBLGeneratedTakeScript::Next()
{
    ++Stage;
    StageTime = 0.f;
}

void FRBLGeneratedTakeScript::Step(UWorld& World, ARBLGameMode& GameMode, ARBLPlayerPawn& Pawn, float DeltaSeconds)
{
    StageTime += DeltaSeconds;
    // Start is offered on even frames and released on odd ones: Frame 0 presses, 1 releases, 2
    // presses again. A stage that wants the button thus sends repeated presses instead of one long
    // hold.
    const bool bPressFrame = (Frame++ % 2) == 0;
    const ERBLPhase Phase = GameMode.Phase;
    bool bStart = false;
    switch (Stage)
    {
    case WaitForSlate:
        if (Phase == ERBLPhase::Slate)
        {
            Next();
        }
        else if (Phase == ERBLPhase::Logos)
        {
            bStart = GameMode.PhaseTimer > 0.7f && bPressFrame;
        }
        else
        {
            return Fail(World,
                        std::string("the location opened in phase ") + RBLPhaseNameForLog(static_cast<uint8_t>(Phase)));
        }
        break;
    case RollTake:
        if (Phase == ERBLPhase::Action)
        {
            Next();
            break;
        }
        if (StageTime > 3.f)
        {
            return Fail(World, "the take did not roll");
        }
        bStart = bPressFrame;
        break;
    case Fight:
        if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(&World))
        {
            Time->PulseMotion(FullMotionPulse, 1.f);
        }
        // This test must come before the next one, which treats every phase other than Action as a
        // failed take, Wrapped included.
        if (Phase == ERBLPhase::Wrapped)
        {
            Print(World, "downed", FStringUtil::Printf("%d of the cast", Downed));
            Next();
            break;
        }
        // The limit follows the film length: with FilmSeconds at 20 the take may run 35 seconds
        // before the script gives up.
        if (Phase != ERBLPhase::Action || StageTime > GameMode.FilmSeconds + 15.f)
        {
            return Fail(World, "the take ended without the shot: " + GameMode.CutReason);
        }
        if (StageTime >= ActionBeforeKills)
        {
            // The loop walks a copy of the list, so a change to GameMode.Enemies during Die cannot
            // invalidate it. Threats that are not yet active hostiles are passed over and looked
            // at again next frame.
            for (const TWeakObjectPtr<ARBLEnemy>& Enemy : std::vector<TWeakObjectPtr<ARBLEnemy>>(GameMode.Enemies))
            {
                if (Enemy.IsValid() && Enemy->IsActiveHostile())
                {
                    Enemy->Die(FVector(1.0, 0.0, 0.0), 85.f, FName("spine_03"), false, 0.f, true);
                    ++Downed;
                }
            }
        }
        break;
    case WaitForWrap:
        // Gives the wrap 1.2 seconds before the result is read from bLastTakeValid.
        if (StageTime >= WrapMenuWait)
        {
            bDone = true;
            bSucceeded = GameMode.bLastTakeValid;
            std::printf(bSucceeded ? "generated take played through\n" : "generated take: no take was wrapped\n");
            std::fflush(stdout);
            FSystemLibrary::QuitGame(&World);
            return;
        }
        break;
    default:
        break;
    }
    // Stages that break out of the switch end here, so a frame without a press also sends the
    // release.
    Pawn.SetScriptedInput(false, false, bStart, false, FVector::ZeroVector);
}

void FRBLGeneratedTakeScript::Fail(UWorld& World, const std::string& Why)
{
    // bSucceeded keeps its initial false, which main turns into exit code 1 when the loop itself
    // ended with 0.
    bDone = true;
    std::printf("generated take stopped: %s\n", Why.c_str());
    std::fflush(stdout);
    FSystemLibrary::QuitGame(&World);
}
