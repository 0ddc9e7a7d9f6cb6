#pragma once

#include "World/EngineTypes.h"

#include <cstdint>
#include <string>

class ARBLGameMode;
class ARBLPlayerPawn;
class UWorld;

// The automation runner's take on a generated location: once the set is built it prints what was
// built (the plan's parameters, setups and set pieces), rolls the first setup's take with scripted
// input, keeps the lead moving, downs every threat that comes on (through the cast's death call, as
// the take cycle does) and waits for the wrap. It prints the phases as they change and asks the
// game to quit when the take wrapped or a step did not come. Runs from a begin-frame callback.
class FRBLGeneratedTakeScript
{
public:
    FRBLGeneratedTakeScript();
    ~FRBLGeneratedTakeScript();
    FRBLGeneratedTakeScript(const FRBLGeneratedTakeScript&) = delete;
    FRBLGeneratedTakeScript& operator=(const FRBLGeneratedTakeScript&) = delete;

    bool Succeeded() const { return bSucceeded; }

private:
    void OnFrame(float DeltaSeconds);
    void Step(UWorld& World, ARBLGameMode& GameMode, ARBLPlayerPawn& Pawn, float DeltaSeconds);
    void DescribeSet(UWorld& World, const ARBLGameMode& GameMode);
    void Next();
    void Fail(UWorld& World, const std::string& Why);

    FDelegateHandle FrameHook;
    int32_t Stage = 0;
    int32_t Frame = 0;
    float StageTime = 0.f;
    int32_t Downed = 0;
    bool bDone = false;
    bool bSucceeded = false;
    uint8_t LastPhase = 0xFF;
};
