#pragma once

#include "World/EngineTypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class AActor;
class UWorld;

// Notes in the program's log what a maintainer reading it after a run wants to know of the game:
// the levels opened, the game mode's phase changes, what the lead takes in hand, every hit and kill
// of the cast, the lead's hearts, each take's end (the CUT reason or the shot) and wrap, and at exit the frames run
// with their average and slowest time and where the lead stood and faced. It reads the game's state from an end-frame
// callback; the game itself writes nothing.
class FGameStateLog
{
public:
    FGameStateLog();
    ~FGameStateLog();
    FGameStateLog(const FGameStateLog&) = delete;
    FGameStateLog& operator=(const FGameStateLog&) = delete;

    // Writes the frames run and their times, then the lead's place and facing (nothing of the lead
    // without a world or a pawn).
    void WriteFinalState(const UWorld* World) const;

private:
    void OnEndFrame(UWorld* World);
    void NoteTheCast(const UWorld& World);

    struct FCastState
    {
        int32_t Health = 0;
        bool bAlive = true;
    };

    FDelegateHandle FrameHook;
    const UWorld* LastWorld = nullptr;
    uint8_t LastPhase = 0xFF;
    int32_t LastTakeEnd = 0;
    int32_t LastHearts = -1;
    uint8_t LastHeld[2] = {0, 0}; // the weapon kind in each hand
    std::unordered_map<const AActor*, FCastState> Cast;
    int32_t TakeKills = 0;
    // Wall-clock time between the ends of frames.
    int64_t Frames = 0;
    double LastFrameEnd = -1.0;
    double FrameSecondsTotal = 0.0;
    double SlowestFrameSeconds = 0.0;
};

// The phase's name as the game shows it in its status lines ("SLATE", "ACTION").
const char* RBLPhaseNameForLog(uint8_t Phase);
