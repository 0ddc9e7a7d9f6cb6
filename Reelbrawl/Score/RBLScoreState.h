#pragma once

#include "Score/RBLScoreBank.h"
#include "Score/RBLScoreQueue.h"

#include "Core/Future.h"

#include <cstdint>
#include <memory>

// The game-thread state of the score: the score clock (a beat 0..128 of the 128-beat piece that
// runs at 2.4 beats a second times the time scale), the banks held, the background load in flight
// and the choice of the tempo bank. The music subsystem owns it and feeds the mixer one clock
// command per frame through Queue. Game thread only; the load job touches none of it.
struct FRBLScoreState
{
    TFuture<FRBLScoreLoadResult> PendingLoad; // the background load in flight
    FRBLScoreBankPtr CurrentBank;             // the tempo bank playing
    FRBLScoreBankPtr SpareBank;               // the previous tempo bank, for a quick switch back
    FRBLScoreBankPtr FreezeBank;
    std::shared_ptr<FRBLScoreQueue> Queue; // the synth's command queue
    double Beat = 64.0;                    // 0 <= beat < 128
    double DebugTimer = 0.0;               // seconds, for rbl.Music.Debug
    double WishStableSeconds = 0.0;        // how long the wished tempo has stayed the same
    double SecondsSinceSwitch = 1.0;
    float Scale = 0.0f; // time scale the score follows, 0..2
    int32_t CurrentTempo = -1;
    int32_t WishedTempo = -1;
    int32_t JumpStamp = 1; // raised by each restart
    bool bPaused = true;
    bool bHold = false;   // the clock follows SetClock only
    bool bFrozen = false; // muted, no bank switching
    bool bFailed[RBLScoreTempoCount] = {false, false, false, false, false, false};

    // Queues a background load of the tempo bank of TempoIndex (and the freeze bank) from the
    // content folder; its future replaces PendingLoad.
    void LoadBankAsync(int32_t TempoIndex, bool bWithFreeze);

    // The clock operations of the music subsystem.
    void RestartScore(bool bInHold);
    void SetClock(double FilmSeconds, float InScale);
    void Advance(double DeltaSeconds, float InScale, bool bInPaused);

    // One game frame: takes up a finished load, picks and switches tempo banks, and pushes the
    // clock command. bCueAllowed: the level and the player's options let the time-speed cue sound.
    // Returns the cue volume sent; nothing is sent (0) without a queue.
    float Tick(double DeltaSeconds, bool bCueAllowed);
};
