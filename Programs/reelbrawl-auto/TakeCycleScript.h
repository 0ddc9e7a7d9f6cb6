#pragma once

#include "World/EngineTypes.h"
#include "World/WeakObjectPtr.h"

#include <cstdint>
#include <string>

class ARBLGameMode;
class ARBLPlayerPawn;
class AActor;
class UWorld;

// The automation runner's take cycle: plays one cycle of takes on the test stage with scripted
// input, the way the scene auto-play drives the lead (trigger, grip, start and an aim point): the
// slate, a take that runs out of film at full motion, the director's edit (three cuts, a fourth
// refused, an undo, a carry), a second take in which every threat goes down, its wind-down and
// wrap. It prints the lines the player reads on the lead's surfaces (the HUD text with the message
// and hint lines it shows, the status line at each phase, the slate and the hover label) as they
// change, and asks the game to quit when the cycle is over or a step did not come.
//
// After the wrap the cycle can go on into the cutting room (ERBLCycleTail): EXPORT VIDEO of the
// take AUTO cut, the scrubber self-test (with a sliced-off piece in the second take, and the take
// copy damaged on disk when asked, so the test must refuse it) or the camera and AUTO self-test.
//
// Runs from a begin-frame callback, before the world ticks; the threats are downed through the
// cast's death call, as nothing in the scene can be hurt by the lead's input yet.
enum class ERBLCycleTail : uint8_t
{
    None,
    ExportTake,
    ScrubberTest,
    AutoCutTest,
};

class FRBLTakeCycleScript
{
public:
    // The only level the cycle plays: its steps aim at the test stage's own pieces.
    static constexpr const char* StageMap = "/Game/RBL/Maps/L_TestStage";
    // Whether a --map value (options after "?" allowed) is a level the cycle plays: the test stage,
    // or a map that does not exist (the runner then names the maps there are).
    static bool PlaysOn(const std::string& MapOption);

    explicit FRBLTakeCycleScript(ERBLCycleTail InTail = ERBLCycleTail::None, bool bInDamageTakeCopy = false);
    ~FRBLTakeCycleScript();
    FRBLTakeCycleScript(const FRBLTakeCycleScript&) = delete;
    FRBLTakeCycleScript& operator=(const FRBLTakeCycleScript&) = delete;

    // The cycle played through every step.
    bool Succeeded() const { return bSucceeded; }
    // Why it stopped early; empty when it did not.
    const std::string& GetFailure() const { return Failure; }

private:
    void OnFrame(float DeltaSeconds);
    void Step(UWorld& World, ARBLGameMode& GameMode, ARBLPlayerPawn& Pawn, float DeltaSeconds);
    void Report(UWorld& World, const ARBLGameMode& GameMode, const ARBLPlayerPawn& Pawn);
    void Print(const UWorld& World, const char* What, const std::string& Text) const;
    void Next();
    void Fail(UWorld& World, const std::string& Why);
    void Finish(UWorld& World);
    // The cutting room after the wrap; false once the tail has ended (passed or failed).
    void StepCuttingRoom(UWorld& World, ARBLGameMode& GameMode, ARBLPlayerPawn& Pawn);
    void Pass(UWorld& World, const std::string& Line);

    ERBLCycleTail Tail = ERBLCycleTail::None;
    bool bDamageTakeCopy = false;
    FDelegateHandle FrameHook;
    TWeakObjectPtr<AActor> SlicedPiece; // the scrubber's sliced-off piece, gone before the wrap
    bool bSliced = false;
    std::string LastExportLine;
    int32_t Stage = 0;
    int32_t SubStep = 0;
    float StageTime = 0.f; // real seconds in the current stage
    bool bDone = false;
    bool bSucceeded = false;
    std::string Failure;

    // What was printed last, so only changes are printed.
    uint8_t LastPhase = 0xFF;
    std::string LastHud;
    std::string LastSlate;
    std::string LastHover;
    std::string LastStatusWord;
    double LastCuttingPrint = -1.0;
};
