#pragma once

#include "World/EngineTypes.h"

#include <cstdint>
#include <string>

class UWorld;

// Notes in the program's log what a maintainer reading it after a run wants to know of the game:
// the levels opened, the game mode's phase changes, and where the lead stood and faced at the
// end. It reads the game's state from an end-frame callback; the game itself writes nothing.
class FGameStateLog
{
public:
    FGameStateLog();
    ~FGameStateLog();
    FGameStateLog(const FGameStateLog&) = delete;
    FGameStateLog& operator=(const FGameStateLog&) = delete;

    // Writes the lead's place and facing (nothing without a world or a pawn).
    void WriteFinalState(const UWorld* World) const;

private:
    void OnEndFrame(UWorld* World);

    FDelegateHandle FrameHook;
    const UWorld* LastWorld = nullptr;
    uint8_t LastPhase = 0xFF;
};

// The phase's name as the game shows it in its status lines ("SLATE", "ACTION").
const char* RBLPhaseNameForLog(uint8_t Phase);
