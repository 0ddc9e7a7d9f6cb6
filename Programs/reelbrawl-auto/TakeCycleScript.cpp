/*
 * Plays the game through scripted input, one stage at a time. On each frame OnFrame looks up the
 * world, game mode and pawn, lets Report print the texts that changed, and then has Step work out
 * the input for the current stage. Stages follow one another through Next, which also resets the
 * stage's frame count and clock that the checks and time limits rest on. Fail, Finish and Pass end
 * the script by setting bDone and asking the game to quit. When a tail was asked for, Finish
 * clears bDone again and the last stages go on in the cutting room, where StepCuttingRoom gives
 * the input.
 */
#include "TakeCycleScript.h"

#include "GameStateLog.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTakeSummary.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLSliceDebris.h"
#include "Takes/RBLAutoCutPointer.h"
#include "Takes/RBLScrubTestHooks.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"

#include "Render/TextRenderComponent.h"

#include "World/Engine.h"
#include "World/EngineHooks.h"
#include "World/GameplayStatics.h"
#include "World/MapFile.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <cstdio>
#include <vector>

namespace
{
// The order here is the order of play, because Next only adds one to Stage. A new stage has to
// stand where it is to be played and needs its own case in Step.
enum EStage : int32_t
{
    WaitForSlate,
    RollFirstTake,
    RunOutOfFilm,
    WaitForEdit,
    CutPieces,
    UndoLastCut,
    CarryTable,
    RollSecondTake,
    DownThreats,
    WindDown,
    WaitForWrapMenu,
    EnterCutting,
    CuttingRoom,
    Done
};

// Where the lead, on its mark, aims to point at one piece and at nothing nearer along the ray.
const FVector CrateAim(900.0, -180.0, 10.0);
const FVector GlassAim(1400.0, 0.0, 110.0);
const FVector BarrelAim(1700.0, -200.0, 50.0);
const FVector RiflemanAim(2400.0, -150.0, 0.0);
const FVector TableAim(600.0, 240.0, 40.0);
const FVector CarryAim(1200.0, 900.0, 40.0); // beyond the edit bounds: the table stops at their edge
const FVector AheadAim(3000.0, 0.0, 165.0);

constexpr float FullMotionPulse = 0.1f;
// The trigger is held for the first 3 s of the carry, and the put-down is checked from 3.1 s on.
constexpr float CarrySeconds = 3.f;
// The blade test is timed from this too: cut at 0.5 s, debris removed from 2.0 - 0.5 = 1.5 s,
// kills at 2.0 s.
constexpr float ActionBeforeKills = 2.f;
constexpr float WrapMenuWait = 1.2f;

const char* PhaseName(ERBLPhase Phase)
{
    return RBLPhaseNameForLog(static_cast<uint8_t>(Phase));
}

// Keeps each report on one line: "TAKE 2" over "ROLL" comes out as "TAKE 2 / ROLL".
std::string OneLine(const std::string& Text)
{
    return FStringUtil::Replace(Text, "\n", " / ");
}

// A missing text component reads as empty, so Report treats it like a surface with nothing on it.
std::string TextOf(const UTextRenderComponent* Text)
{
    return Text ? Text->GetText() : std::string();
}

// Gives the first live piece of that name, or null. Callers look the piece up again on each frame
// instead of keeping the pointer, so a piece that goes away shows up as a failed step.
ARBLSceneActor* FindPiece(const ARBLGameMode& GameMode, const char* Name)
{
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : GameMode.SceneActors)
    {
        if (Weak.IsValid() && Weak->GetName() == Name)
        {
            return Weak.Get();
        }
    }
    return nullptr;
}
} // namespace

bool FRBLTakeCycleScript::PlaysOn(const std::string& MapOption)
{
    // Without a "?" the find gives npos and the whole value is kept. Both sides are resolved and
    // compared as file paths, so a short name and a full /Game/... path for the same file count as
    // the same map.
    const std::string Package = FMapFile::ResolveMapName(MapOption.substr(0, MapOption.find('?')));
    return Package.empty() ||
           FMapFile::GetMapFilePath(Package) == FMapFile::GetMapFilePath(FMapFile::ResolveMapName(StageMap));
}

FRBLTakeCycleScript::FRBLTakeCycleScript(ERBLCycleTail InTail, bool bInDamageTakeCopy)
    : Tail(InTail), bDamageTakeCopy(bInDamageTakeCopy)
{
    // The callback holds this object's address, which is why the class cannot be copied and the
    // destructor has to take the callback out again.
    FrameHook = FEngineHooks::AddBeginFrameCallback([this](float DeltaSeconds) { OnFrame(DeltaSeconds); });
    if (bDamageTakeCopy)
    {
        // One payload byte of the copy flipped on disk, as a failing disk would.
        RBLGetScrubTestHooks().AfterTakeFileWritten = [](const std::string& Path)
        {
            std::vector<uint8_t> Bytes;
            // A copy that cannot be read, or has 20 bytes or fewer, is left as it is.
            if (FFileUtil::LoadFileToBytes(Path, Bytes) && Bytes.size() > 20)
            {
                // The middle byte, such as index 100 of 200. Flipping one bit changes the byte
                // whatever it held and leaves the file length alone, so only a check of the
                // contents can notice.
                Bytes[Bytes.size() / 2] ^= 0x10;
                FFileUtil::SaveBytesToFile(Path, Bytes);
            }
        };
    }
}

FRBLTakeCycleScript::~FRBLTakeCycleScript()
{
    FEngineHooks::RemoveCallback(FrameHook);
    // The test hooks are shared by the whole program and outlive this object, so the hook is
    // emptied even if this run did not set it.
    RBLGetScrubTestHooks().AfterTakeFileWritten = nullptr;
}

void FRBLTakeCycleScript::OnFrame(float DeltaSeconds)
{
    UWorld* World = GEngine ? GEngine->GetCurrentWorld() : nullptr;
    // QuitGame is a request, so a frame may still come after the script has ended. bDone keeps
    // such a frame from sending input or failing a second time.
    if (bDone || !World)
    {
        return;
    }
    ARBLGameMode* GameMode = World->GetAuthGameMode<ARBLGameMode>();
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(World);
    if (!GameMode || !Pawn || !GameMode->bSceneStarted)
    {
        // Until the scene has started, the stage clock serves as the waiting clock, with a limit
        // of 5 s.
        StageTime += DeltaSeconds;
        if (StageTime > 5.f)
        {
            Fail(*World, "the level has no Reelbrawl game mode or player pawn");
        }
        return;
    }
    // Report runs first, so the printed texts are those the player saw before this frame's input
    // is sent.
    Report(*World, *GameMode, *Pawn);
    Step(*World, *GameMode, *Pawn, DeltaSeconds);
}

// Step counts SubStep up before its switch, so the first frame of the new stage sees 1 there, not
// 0. The cut, undo and export steps count on that.
void FRBLTakeCycleScript::Next()
{
    ++Stage;
    SubStep = 0;
    StageTime = 0.f;
}

void FRBLTakeCycleScript::Step(UWorld& World, ARBLGameMode& GameMode, ARBLPlayerPawn& Pawn, float DeltaSeconds)
{
    StageTime += DeltaSeconds;
    const ERBLPhase Phase = GameMode.Phase;
    // Released, not aiming, unless the stage says otherwise.
    bool bTrigger = false;
    bool bGrip = false;
    bool bStart = false;
    bool bAim = false;
    FVector Aim = FVector::ZeroVector;
    // True on a stage's first frame and then on every other one. Start therefore goes down and up
    // again, giving fresh presses instead of one long hold. From here on SubStep is one higher
    // than the value tested.
    const bool bPressFrame = (SubStep++ % 2) == 0;

    switch (Stage)
    {
    case WaitForSlate:
        if (Phase == ERBLPhase::Slate)
        {
            Next();
        }
        else if (Phase == ERBLPhase::Logos)
        {
            bStart = GameMode.PhaseTimer > 0.7f && bPressFrame; // skip the logos like a player
        }
        else
        {
            return Fail(World, std::string("the level opened in phase ") + PhaseName(Phase));
        }
        break;

    // Both takes roll the same way. Next adds one to whichever stage is current, so the first take
    // goes on to RunOutOfFilm and the second to DownThreats.
    case RollFirstTake:
    case RollSecondTake:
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
        bAim = true;
        Aim = AheadAim;
        break;

    case RunOutOfFilm:
        if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(&World))
        {
            // Renewed on each frame of the stage, so game time keeps running at full motion
            // although the lead stands still.
            Time->PulseMotion(FullMotionPulse, 1.f);
        }
        if (Phase == ERBLPhase::Failed)
        {
            // Compared with the game's own wording, so a change to that text has to be made here
            // as well.
            if (GameMode.CutReason != "Ran out of film")
            {
                return Fail(World, "the take failed for another reason: " + GameMode.CutReason);
            }
            // The failed take is what this stage wants; the game should then open the edit by
            // itself, which the next stage waits for.
            Next();
        }
        else if (Phase != ERBLPhase::Action || StageTime > GameMode.FilmSeconds + 10.f)
        {
            return Fail(World, "the film did not run out");
        }
        break;

    case WaitForEdit:
        if (Phase == ERBLPhase::Edit)
        {
            Next();
        }
        else if (StageTime > 3.f)
        {
            return Fail(World, "the failed take did not lead into the edit");
        }
        break;

    case CutPieces:
    {
        // Three frames a piece: grip held, released, then the result looked at.
        struct FCut
        {
            const char* Name;
            FVector Aim;
            bool bAccepted;
        };
        static const FCut Cuts[] = {
            {"Crate", CrateAim, true},
            {"GlassPane", GlassAim, true},
            {"Barrel", BarrelAim, true},
            {"Rifleman", RiflemanAim, false}, // over the budget
        };
        // SubStep starts at 1 here. Frames 1, 2 and 3 are parts 0, 1 and 2 of the crate, frame 4
        // begins the glass, and frame 13 gives index 4, past the last of the four pieces.
        const int32_t Index = (SubStep - 1) / 3;
        const int32_t Part = (SubStep - 1) % 3;
        if (Index >= static_cast<int32_t>(std::size(Cuts)))
        {
            Next();
            break;
        }
        const FCut& Cut = Cuts[Index];
        ARBLSceneActor* Piece = FindPiece(GameMode, Cut.Name);
        if (!Piece)
        {
            return Fail(World, std::string("the stage has no ") + Cut.Name);
        }
        bAim = true;
        Aim = Cut.Aim;
        bGrip = Part == 0;
        // The cut is judged two frames after the grip press, once the press and the release have
        // both gone to the pawn. The rifleman passes only when it is still uncut, since the three
        // cuts before it used up the budget.
        if (Part == 2 && Piece->bCut != Cut.bAccepted)
        {
            return Fail(World, std::string(Cut.bAccepted ? "no cut of " : "an accepted fourth cut of ") + Cut.Name);
        }
        break;
    }

    case UndoLastCut:
    {
        // The same three frames as for a cut: 0 presses UNDO, 1 releases it, 2 looks at the
        // result.
        const int32_t Part = SubStep - 1;
        const UTextRenderComponent* Undo = Pawn.EditButtons[0];
        if (!Undo)
        {
            return Fail(World, "the lead has no UNDO button");
        }
        bAim = true;
        Aim = Undo->GetComponentLocation();
        bTrigger = Part == 0;
        if (Part == 2)
        {
            const ARBLSceneActor* Barrel = FindPiece(GameMode, "Barrel");
            // The barrel was the third accepted cut, so taking it back must leave exactly two
            // edits, the crate and the glass.
            if (!Barrel || Barrel->bCut || GameMode.CountEditsUsed() != 2)
            {
                return Fail(World, "the undo did not bring the barrel back");
            }
            Next();
        }
        break;
    }

    case CarryTable:
    {
        ARBLSceneActor* Table = FindPiece(GameMode, "Table");
        if (!Table)
        {
            return Fail(World, "the stage has no Table");
        }
        bAim = true;
        const bool bCarrying = StageTime < CarrySeconds;
        // The ray has to rest on the table while the trigger goes down, and swings away only after
        // 0.1 s, once the piece is held.
        Aim = StageTime < 0.1f ? TableAim : CarryAim;
        bTrigger = bCarrying;
        // The lower limit gives the press time to arrive: at 1/90 s a frame, 3/90 = 0.033 s makes
        // the third frame the first one checked. The window shuts when the aim moves off.
        if (StageTime > 0.03f && StageTime < 0.1f && GameMode.Grabbed.Get() != Table)
        {
            return Fail(World, "the table was not picked up");
        }
        // Checked on each frame of the carry, not just at its end, because the aim lies outside
        // the bounds and the table must be held at the edge all the way.
        const FVector Home = Table->HomeTransform.GetLocation();
        if (Home.X < GameMode.EditBoundsMin.X || Home.X > GameMode.EditBoundsMax.X ||
            Home.Y < GameMode.EditBoundsMin.Y || Home.Y > GameMode.EditBoundsMax.Y)
        {
            return Fail(World, "the carried table left the edit bounds");
        }
        // The trigger is released at 3.0 s, and the extra tenth lets the game act on that before
        // the result is read.
        if (StageTime > CarrySeconds + 0.1f)
        {
            if (GameMode.Grabbed.IsValid() || !Table->bMoved)
            {
                return Fail(World, "the table was not put down in its new place");
            }
            Next();
        }
        break;
    }

    case DownThreats:
        if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(&World))
        {
            Time->PulseMotion(FullMotionPulse, 1.f);
        }
        // bSliced lets the cut happen once, although the condition stays true for the rest of the
        // stage.
        if (Tail == ERBLCycleTail::ScrubberTest && StageTime >= 0.5f && !bSliced)
        {
            // A blade's cut through the table: its debris is in the take and gone before the wrap.
            ARBLSceneActor* Table = FindPiece(GameMode, "Table");
            UStaticMeshComponent* Mesh = Table ? Table->FindComponentByClass<UStaticMeshComponent>() : nullptr;
            if (!Mesh)
            {
                return Fail(World, "the stage has no Table to cut");
            }
            SlicedPiece = ARBLSliceDebris::SpawnFromStaticMesh(
                Mesh, Mesh->GetComponentLocation(), FVector(0.0, 1.0, 0.2), FVector(0.0, 300.0, 200.0), nullptr);
            if (!SlicedPiece.IsValid())
            {
                return Fail(World, "the blade did not cut the table");
            }
            bSliced = true;
        }
        if (Tail == ERBLCycleTail::ScrubberTest && StageTime >= ActionBeforeKills - 0.5f && SlicedPiece.IsValid())
        {
            SlicedPiece->Destroy();
        }
        if (StageTime >= ActionBeforeKills)
        {
            // Loops over a copy of the list, so a death that takes an enemy out of
            // GameMode.Enemies cannot upset the loop.
            for (const TWeakObjectPtr<ARBLEnemy>& Enemy : std::vector<TWeakObjectPtr<ARBLEnemy>>(GameMode.Enemies))
            {
                if (Enemy.IsValid() && Enemy->IsActiveHostile())
                {
                    Enemy->Die(FVector(1.0, 0.0, 0.0), 85.f, FName("spine_03"), false, 0.f, true);
                }
            }
            // Moves on in the same frame, whatever was downed. If a threat is still up, the take
            // does not wrap and WindDown reports it.
            Next();
        }
        break;

    case WindDown:
        if (Phase == ERBLPhase::Wrapped)
        {
            // The take may stay in Action for up to 6 s after the kills; a change to any phase but
            // Wrapped fails at once.
            Next();
        }
        else if (Phase != ERBLPhase::Action || StageTime > 6.f)
        {
            return Fail(World, "the take did not wrap");
        }
        break;

    case WaitForWrapMenu:
        if (StageTime >= WrapMenuWait)
        {
            Finish(World);
            // Finish leaves bDone set when it failed or when there is no tail. Only a good wrap
            // with a tail to follow gets past this to Next.
            if (bDone || Tail == ERBLCycleTail::None)
            {
                return;
            }
            Next();
        }
        break;

    case EnterCutting:
        // The runner drives the self-tests itself, so the game's own unattended scripts stay off
        // (the scene script would otherwise work the desk beside them).
        GameMode.EnterPostProduction();
        // Read straight after the call, so EnterPostProduction has to change the phase before it
        // returns.
        if (GameMode.Phase != ERBLPhase::Cutting)
        {
            return Fail(World, "the cutting room did not open on the wrapped take");
        }
        Next();
        return;

    case CuttingRoom:
        StepCuttingRoom(World, GameMode, Pawn);
        return;

    default:
        break;
    }
    // Sent on each frame that gets here, so a stage that sets nothing lets go of all buttons. A
    // stage that fails returns earlier and sends nothing.
    Pawn.SetScriptedInput(bTrigger, bGrip, bStart, bAim, Aim);
}

// Flushed line by line, so a reader on a pipe sees each line as it happens and keeps the last ones
// if the program dies.
void FRBLTakeCycleScript::Print(const UWorld& World, const char* What, const std::string& Text) const
{
    std::printf("%8.2fs  %-8s %s\n", World.GetRealTimeSeconds(), What, OneLine(Text).c_str());
    std::fflush(stdout);
}

void FRBLTakeCycleScript::Report(UWorld& World, const ARBLGameMode& GameMode, const ARBLPlayerPawn& Pawn)
{
    const uint8_t Phase = static_cast<uint8_t>(GameMode.Phase);
    if (Phase != LastPhase)
    {
        LastPhase = Phase;
        Print(World, "phase", PhaseName(GameMode.Phase));
        // Printed on each phase change even if the text is the same as before, so every phase
        // shows its status.
        const std::string Status = TextOf(Pawn.StatusText);
        if (!Status.empty())
        {
            Print(World, "status", Status);
        }
    }
    const std::string Main = TextOf(Pawn.HudMain);
    const std::string Sub = TextOf(Pawn.HudSub);
    const std::string Hud = Sub.empty() ? Main : Main + " | " + Sub;
    // The cutting room's texts run with the film: a line a second of them, and every change of status.
    const std::string Status = TextOf(Pawn.StatusText);
    // The status up to its first double space. The rest may hold running figures, which would make
    // each frame look like a change.
    const std::string StatusWord = Status.substr(0, Status.find("  "));
    // While this holds, LastHud is left alone, so the newest text still counts as a change and is
    // printed once the second is over.
    const bool bRunning = GameMode.Phase == ERBLPhase::Cutting && StatusWord == LastStatusWord &&
                          World.GetRealTimeSeconds() - LastCuttingPrint < 1.0;
    if (Hud != LastHud && !bRunning)
    {
        LastHud = Hud;
        LastStatusWord = StatusWord;
        LastCuttingPrint = World.GetRealTimeSeconds();
        if (!Hud.empty())
        {
            Print(World, "hud", Hud);
        }
        if (GameMode.Phase == ERBLPhase::Cutting && !Status.empty())
        {
            Print(World, "status", Status);
        }
    }
    // Empty while the slate is not shown. That resets LastSlate, so the same slate shown a second
    // time is printed again.
    const std::string Slate = Pawn.SlateTime >= 0.f ? TextOf(Pawn.ClapTake) + " | " + TextOf(Pawn.ClapLine) : "";
    if (Slate != LastSlate)
    {
        LastSlate = Slate;
        if (!Slate.empty())
        {
            Print(World, "slate", Slate);
        }
    }
    const std::string Hover = TextOf(Pawn.HoverLabel);
    if (Hover != LastHover)
    {
        LastHover = Hover;
        if (!Hover.empty())
        {
            Print(World, "label", Hover);
        }
    }
}

// Callers return right after this. It leaves bSucceeded false, which is how the run comes out as
// failed.
void FRBLTakeCycleScript::Fail(UWorld& World, const std::string& Why)
{
    Failure = Why;
    bDone = true;
    std::printf("take cycle stopped: %s\n", Why.c_str());
    std::fflush(stdout);
    FSystemLibrary::QuitGame(&World);
}

void FRBLTakeCycleScript::Finish(UWorld& World)
{
    bDone = true;
    const ARBLGameMode* GameMode = World.GetAuthGameMode<ARBLGameMode>();
    if (!GameMode || !GameMode->bLastTakeValid)
    {
        return Fail(World, "no take was wrapped");
    }
    // The summary this wrap wrote: its take and length.
    const std::string Path = FPaths::Combine(FPaths::ProjectSavedDir(), "Takes",
                                             RBLLockedSceneFileName(GameMode->bGeneratedLevel, GameMode->Plan.runSeed,
                                                                    GameMode->Plan.location, GameMode->CurrentSetup,
                                                                    GameMode->SceneIndex, World.GetMapName()));
    std::string Summary;
    // Looks for the exact text, such as "take": 2, with its comma, so take 21 does not match.
    // Spacing and the two decimals of the length must stay as the game writes them.
    const std::string Take = FStringUtil::Printf("\"take\": %d,", GameMode->LastTakeNumber);
    const std::string Length =
        FStringUtil::Printf("\"durationSeconds\": %.2f,", static_cast<double>(GameMode->LastTakeSeconds));
    // A summary left by another take, with a different number or length, counts as no summary for
    // this one.
    if (!FFileUtil::LoadFileToString(Path, Summary) || Summary.find(Take) == std::string::npos ||
        Summary.find(Length) == std::string::npos)
    {
        return Fail(World, "the wrapped take left no locked summary at " + Path);
    }
    if (const ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(&World))
    {
        Print(World, "status", TextOf(Pawn->StatusText));
    }
    Print(World, "summary", Path);
    std::printf("take cycle played through\n");
    std::fflush(stdout);
    // bSucceeded stays false here; with a tail it is Pass that sets it.
    if (Tail != ERBLCycleTail::None)
    {
        bDone = false; // on into the cutting room
        return;
    }
    bSucceeded = true;
    FSystemLibrary::QuitGame(&World);
}

void FRBLTakeCycleScript::Pass(UWorld& World, const std::string& Line)
{
    bDone = true;
    bSucceeded = true;
    std::printf("%s\n", Line.c_str());
    std::fflush(stdout);
    FSystemLibrary::QuitGame(&World);
}

void FRBLTakeCycleScript::StepCuttingRoom(UWorld& World, ARBLGameMode& GameMode, ARBLPlayerPawn& Pawn)
{
    // Used for time limits that grow with the film: 30 s of film gives 31.6, and 600 + 6 x 31.6 =
    // 789.6 s before the step is given up.
    const float Film = GameMode.TakeLog.FilmLength + 1.6f;
    bool bTrigger = false;
    bool bGrip = false;
    bool bAim = false;
    FVector Aim = FVector::ZeroVector;
    switch (Tail)
    {
    case ERBLCycleTail::ExportTake:
        // Step has already counted this frame, so 1 is the first frame in the cutting room. The
        // export is started there once, and later frames only wait for it.
        if (SubStep == 1)
        {
            if (GameMode.Cuts.empty())
            {
                return Fail(World, "AUTO cut nothing when the cutting room opened");
            }
            Print(World, "auto",
                  FStringUtil::Printf("%d cameras, %d cuts", static_cast<int32_t>(GameMode.Cameras.size()),
                                      static_cast<int32_t>(GameMode.Cuts.size())));
            GameMode.HandleDeskButton(39); // EXPORT VIDEO
            if (GameMode.PostMode != ERBLPostMode::Exporting)
            {
                return Fail(World, "EXPORT VIDEO did not start the export");
            }
        }
        else if (!GameMode.IsEncoding() && GameMode.PostMode == ERBLPostMode::CutReady &&
                 !GameMode.ExportResult.empty())
        {
            Print(World, "export", GameMode.ExportResult);
            // rfind with position 0 tests only the start of the text. A result that does not begin
            // with "Saved " is taken as a failure.
            if (GameMode.ExportResult.rfind("Saved ", 0) != 0)
            {
                return Fail(World, "the export failed");
            }
            return Pass(World, "take exported: " + GameMode.MoviePath);
        }
        else if (StageTime > 600.f + 6.f * Film)
        {
            return Fail(World, "the export did not end");
        }
        break;

    case ERBLCycleTail::ScrubberTest:
    {
        // Called on each frame, as the self-test moves on by steps. The failure text is read
        // before the step number, so a test that failed is not reported as passed.
        GameMode.RunScrubberSelfTest();
        if (!GameMode.ScrubTestFailure.empty())
        {
            return Fail(World, "scrubber self-test failed at " + GameMode.ScrubTestFailure);
        }
        if (GameMode.ScrubTestStep > 11)
        {
            return Pass(World, "scrubber self-test passed: seeks, cuts, speeds, effects, undo, the take file and "
                               "the timeline drag");
        }
        // Steps 9 and 10 drag the timeline to 0.3 and 0.65 of the film; 11 lets go.
        const ARBLButton* Bar = GameMode.TimelineBar.Get();
        const int32_t Step = GameMode.ScrubTestStep;
        if (Bar && (Step == 9 || Step == 10))
        {
            // The bar runs from +38 at the film's start to -38 at its end, 76 in all. 0.3 x 76 =
            // 22.8 gives 15.2, and 0.65 x 76 = 49.4 gives -11.4.
            const double Local = 38.0 - (Step == 9 ? 22.8 : 49.4);
            // The offset lies along the bar's own Y axis, so it is turned with the bar before it
            // is added to its place.
            Aim = Bar->GetActorLocation() + Bar->GetActorQuat().RotateVector(FVector(0.0, Local, 0.0));
            bAim = true;
            bTrigger = true;
        }
        if (StageTime > 120.f)
        {
            return Fail(World, FStringUtil::Printf("the scrubber self-test stopped at step %d", Step));
        }
        break;
    }

    case ERBLCycleTail::AutoCutTest:
    {
        if (StageTime > 1.f)
        {
            GameMode.RunAutoCutSelfTest();
        }
        if (GameMode.AutoCutStage == 100)
        {
            const std::string& Result = GameMode.AutoCutResult;
            // A passing result starts with a digit; an empty one or any other first character is a
            // failure, and the text then tells why.
            const bool bPassed = !Result.empty() && Result[0] >= '0' && Result[0] <= '9';
            if (!bPassed)
            {
                return Fail(World, "camera and AUTO self-test failed: " + Result);
            }
            return Pass(World, "camera and AUTO self-test passed: " + Result);
        }
        // The self-test says where to point and when to hold through this shared pointer, and the
        // script passes it on as the lead's input.
        const FRBLAutoCutPointer& Pointer = RBLGetAutoCutPointer();
        bAim = Pointer.bPointing;
        Aim = Pointer.Target;
        bGrip = Pointer.bTriggerHeld; // the carry's button
        if (StageTime > 600.f + 6.f * Film)
        {
            return Fail(
                World, FStringUtil::Printf("the camera and AUTO self-test stopped in stage %d", GameMode.AutoCutStage));
        }
        break;
    }

    case ERBLCycleTail::None:
        break;
    }
    Pawn.SetScriptedInput(bTrigger, bGrip, false, bAim, Aim);
}
