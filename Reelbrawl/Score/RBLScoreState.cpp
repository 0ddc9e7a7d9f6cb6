/*
 * Keeps the score's beat clock and decides which tempo bank plays. SetClock derives the beat from
 * film time while Advance adds it up step by step; both leave beat, scale and pause in shared
 * fields. Tick then reads those fields, takes in a finished background load, may swap or load a
 * bank, and pushes a clock command to the queue. A switch thus completes either within one Tick,
 * from the spare bank, or over several, through PendingLoad.
 */
#include "Score/RBLScoreState.h"

#include "Score/RBLScoreTempo.h"

#include "SceneFlow/RBLConsoleVariables.h"

#include "Core/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Floor rather than truncation keeps negative beats in range: 130 becomes 2 and -1 becomes 127.
double WrapBeat(double Value)
{
    return Value - 128.0 * std::floor(Value / 128.0);
}

// Clamped to Low..High; a value that is not a number gives Low.
float ClampOrLow(float Value, float Low, float High)
{
    return Value >= Low ? std::min(Value, High) : Low;
}
} // namespace

void FRBLScoreState::LoadBankAsync(int32_t TempoIndex, bool bWithFreeze)
{
    // The folder is resolved on the calling thread and moved into the job, which captures values
    // only and no pointer to this state.
    std::string Folder = RBLScoreBankFolder();
    PendingLoad = FWorkerPool::Get().Launch([Folder = std::move(Folder), TempoIndex, bWithFreeze]()
                                            { return RBLLoadScoreBanks(Folder, TempoIndex, bWithFreeze); });
}

void FRBLScoreState::RestartScore(bool bInHold)
{
    Beat = 64.0;
    bHold = bInHold;
    ++JumpStamp;
}

void FRBLScoreState::SetClock(double FilmSeconds, float InScale)
{
    if (RBLGetCVarFloat(RBLCVar::MusicTestScale) >= 0.0f)
    {
        return;
    }
    if (std::isfinite(FilmSeconds))
    {
        // Film second 0 falls on beat 64, the same beat RestartScore sets; at 30 seconds, 72 + 64
        // = 136 wraps to 8. A film time that is not finite keeps the old beat, but the scale below
        // is still taken.
        Beat = WrapBeat(2.4 * FilmSeconds + 64.0);
    }
    Scale = ClampOrLow(InScale, 0.0f, 2.0f);
}

void FRBLScoreState::Advance(double DeltaSeconds, float InScale, bool bInPaused)
{
    const float Test = RBLGetCVarFloat(RBLCVar::MusicTestScale);
    const bool bAudition = Test >= 0.0f;
    // Scale and pause are stored before the early return, because Tick still reports them and
    // picks a tempo from them while the clock stands. A test scale of 0 or more overrides the
    // caller's scale, the pause and the hold.
    Scale = ClampOrLow(bAudition ? Test : InScale, 0.0f, 2.0f);
    bPaused = bAudition ? false : bInPaused;
    if ((bHold && !bAudition) || bPaused)
    {
        return;
    }
    const double Delta = DeltaSeconds > 0.0 ? DeltaSeconds : 0.0; // also refuses a NaN step
    Beat = WrapBeat(Beat + 2.4 * double(Scale) * Delta);
}

float FRBLScoreState::Tick(double DeltaSeconds, bool bCueAllowed)
{
    if (!Queue)
    {
        return 0.0f;
    }
    const double Delta = DeltaSeconds > 0.0 ? DeltaSeconds : 0.0;

    // A finished load; the tick never waits for one.
    if (PendingLoad.IsValid() && PendingLoad.IsReady())
    {
        FRBLScoreLoadResult Result = std::move(PendingLoad.Get());
        PendingLoad.Reset();
        FRBLScoreCommand Command;
        if (Result.TempoBank)
        {
            SpareBank = std::move(CurrentBank);
            CurrentBank = Result.TempoBank;
            CurrentTempo = Result.TempoIndex;
            Command.TempoBank = std::move(Result.TempoBank);
            SecondsSinceSwitch = 0.0;
        }
        else if (Result.TempoIndex >= 0 && Result.TempoIndex < RBLScoreTempoCount)
        {
            // A tempo that failed to load is not requested again; the current bank plays on.
            bFailed[Result.TempoIndex] = true;
        }
        if (Result.FreezeBank)
        {
            FreezeBank = Result.FreezeBank;
            Command.FreezeBank = std::move(Result.FreezeBank);
        }
        RBLPushScoreCommand(*Queue, std::move(Command));
    }

    // The wished tempo and how long it has held.
    SecondsSinceSwitch += Delta;
    const int32_t Wish = RBLPickTempoIndex(Scale, CurrentTempo);
    if (Wish == WishedTempo)
    {
        WishStableSeconds += Delta;
    }
    else
    {
        WishedTempo = Wish;
        WishStableSeconds = 0.0;
    }

    // A bank switch, only while the game moves and the spare is free again.
    const bool bSpareFree = !SpareBank || SpareBank.use_count() == 1;
    // The wish must hold for a while so that a scale hovering between two tempos does not cause
    // repeated switches. With steps of 0.125 s, the frame that changes the wish sets 0 and the
    // second frame after it reaches 0.25.
    if (!bPaused && !bFrozen && Scale >= 0.22f && WishStableSeconds >= 0.25 && SecondsSinceSwitch >= 1.0 &&
        !PendingLoad.IsValid() && bSpareFree && Wish != CurrentTempo && !bFailed[Wish])
    {
        if (SpareBank && SpareBank->Bpm == RBLScoreTempoBpm(Wish))
        {
            std::swap(CurrentBank, SpareBank);
            CurrentTempo = Wish;
            SecondsSinceSwitch = 0.0;
            FRBLScoreCommand Command;
            Command.TempoBank = CurrentBank;
            RBLPushScoreCommand(*Queue, std::move(Command));
        }
        else
        {
            // Dropping the spare first frees it before the new bank is loaded; the current bank
            // becomes the spare once the load arrives.
            SpareBank.reset();
            LoadBankAsync(Wish, false);
        }
    }

    // The clock command, every frame.
    FRBLScoreCommand Clock;
    Clock.Beat = Beat;
    Clock.Scale = Scale;
    Clock.bPaused = bPaused;
    Clock.JumpStamp = JumpStamp;
    Clock.bHasClock = true;
    Clock.Volume = bFrozen ? 0.0f : ClampOrLow(RBLGetCVarFloat(RBLCVar::MusicVolume), 0.0f, 1.0f);
    Clock.CueVolume =
        (!bFrozen && bCueAllowed) ? ClampOrLow(RBLGetCVarFloat(RBLCVar::TimeSoundVolume), 0.0f, 1.0f) : 0.0f;
    const float CueVolume = Clock.CueVolume;
    RBLPushScoreCommand(*Queue, std::move(Clock));

    // The health report has no output (the game writes no log); only its interval is kept.
    DebugTimer += Delta;
    if (RBLGetCVarInt(RBLCVar::MusicDebug) != 0 && DebugTimer >= 2.0)
    {
        DebugTimer = 0.0;
    }
    return CueVolume;
}
