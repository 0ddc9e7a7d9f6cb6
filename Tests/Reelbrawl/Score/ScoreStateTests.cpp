/*
 * Checks the score's tempo choice, stem gains, beat clock and bank switching without a game or an
 * audio device. The state is driven by hand: Advance feeds it time, scale and pause, and Tick
 * takes up finished loads, decides on switches and pushes commands to the queue. The tests then
 * drain that queue in the mixer's place and compare the commands with the state. Ready-made
 * futures stand in for the worker wherever the load itself is not under test, so most timing comes
 * from the deltas passed in and not from real time.
 */
#include "ScoreCVarScope.h"
#include "ScoreTestSupport.h"

#include "Score/RBLScoreState.h"
#include "Score/RBLScoreTempo.h"

#include "SceneFlow/RBLConsoleVariables.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A tiny tempo bank: the state only looks at its BPM.
FRBLScoreBankPtr TinyBank(int32_t Bpm)
{
    auto Bank = std::make_shared<FRBLScoreBank>();
    Bank->SampleRate = 32000;
    Bank->Bpm = Bpm;
    Bank->Frames = 16;
    // 16 frames of 16 values each, all silent; the buffer size has to agree with Frames.
    Bank->Samples.assign(16 * 16, 0);
    return Bank;
}

// A load that has finished with this result.
TFuture<FRBLScoreLoadResult> FinishedLoad(FRBLScoreBankPtr Tempo, FRBLScoreBankPtr Freeze, int32_t Index)
{
    // The value is set before the future is handed out, so the next Tick finds the load finished
    // and needs no worker thread.
    TPromise<FRBLScoreLoadResult> Promise;
    FRBLScoreLoadResult Result;
    Result.TempoBank = std::move(Tempo);
    Result.FreezeBank = std::move(Freeze);
    Result.TempoIndex = Index;
    Promise.SetValue(std::move(Result));
    return Promise.GetFuture();
}

// Empties the queue as well as returning its contents. Some callers ignore the result and use it
// just to discard old commands, so that a later count covers a single Tick.
std::vector<FRBLScoreCommand> Drain(FRBLScoreQueue& Queue)
{
    std::vector<FRBLScoreCommand> Commands;
    FRBLScoreCommand Command;
    while (Queue.Pop(Command))
    {
        Commands.push_back(std::move(Command));
    }
    return Commands;
}

// A state playing the 144 BPM bank, settled, moving at Scale.
struct FSettledState
{
    // Has to come before Content, whose initializer reads this path.
    FCoreTestTemp EmptyContent;
    FScopedEnv Content{"RBL_CONTENT_DIR", EmptyContent.Get()}; // loads asked for here fail
    FRBLScoreState State;

    explicit FSettledState(float Scale)
    {
        RBLRegisterConsoleVariables();
        State.Queue = std::make_shared<FRBLScoreQueue>();
        State.PendingLoad = FinishedLoad(TinyBank(144), nullptr, 4);
        // A zero delta takes up the bank while leaving the time since the last switch at 0, which
        // the switch timing tests count from.
        State.Tick(0.0, true);
        // Sets the scale without moving the beat. It comes after the Tick, so the wish for another
        // tempo starts counting with the test's own first Tick.
        State.Advance(0.0, Scale, false);
        Drain(*State.Queue);
    }
};
} // namespace

TEST(ScoreTempo, WishesTheNearestTempoWithHysteresis)
{
    struct FRow
    {
        double Scale;
        int32_t Current;
        int32_t Expected;
    };
    // A current index of -1 means no tempo yet, so the nearest one is taken without hysteresis.
    // The last row shows that an index outside the table, 7, is treated the same way. From 108
    // BPM, a scale of 0.9 gives 129.6 and stays, while 0.91 gives 131.04 and passes the 130.9
    // threshold.
    const FRow Rows[] = {
        {1.0, -1, 4},
        {0.5, -1, 2},
        {0.25, -1, 0},
        {0.0, -1, 0},
        {3.0, -1, 5},
        {2.0, -1, 5},
        {0.75, -1, 3},
        {0.333, -1, 1},
        {1.0, 4, 4},
        {0.5, 4, 2},
        // Up from 144 only at 144 s >= 1.05 * sqrt(144 * 288) = 213.8 (s >= 1.485).
        {1.48, 4, 4},
        {1.485, 4, 5},
        {1.6, 4, 5},
        // Down from 288 only at 144 s <= sqrt(144 * 288) / 1.05 = 193.95.
        {1.35, 5, 5},
        {1.34, 5, 4},
        {1.2, 5, 4},
        // From 108 the wish for 144 waits for 1.05 * sqrt(108 * 144) = 130.9 BPM.
        {0.9, 3, 3},
        {0.91, 3, 4},
        {1.0, 7, 4},
    };
    for (const FRow& Row : Rows)
    {
        EXPECT_EQ(RBLPickTempoIndex(Row.Scale, Row.Current), Row.Expected)
            << "scale " << Row.Scale << " from " << Row.Current;
    }
}

TEST(ScoreTempo, StemGainsInterpolateLinearlyInBpm)
{
    using FGains = std::array<float, 8>;
    struct FRow
    {
        double Scale;
        FGains Expected;
    };
    // Scale times 144 gives the BPM, and gains are blended between the tempos on either side. At
    // 0.625 that is 90 BPM, midway between 72 and 108, so stem 3 gets (0.65 + 0.85) / 2 = 0.75.
    // Below the slowest tempo and above full speed the end values hold.
    const FRow Rows[] = {
        {0.0, {1, 0.65f, 0, 0, 0, 0, 0, 0}},
        {0.25, {1, 0.65f, 0, 0, 0, 0, 0, 0}},
        {1.0 / 3.0, {1, 0.85f, 0, 0, 0, 0, 0, 0}},
        {0.5, {1, 1, 0, 0.65f, 0, 0.6f, 0, 0}},
        {0.625, {1, 1, 0.425f, 0.75f, 0, 0.725f, 0.375f, 0}}, // halfway between 72 and 108
        {0.75, {1, 1, 0.85f, 0.85f, 0, 0.85f, 0.75f, 0}},
        {1.0, {1, 1, 1, 1, 1, 1, 1, 1}},
        {2.0, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const FRow& Row : Rows)
    {
        const FGains Gains = RBLStemGainsForScale(Row.Scale);
        for (int32_t K = 0; K < 8; ++K)
        {
            EXPECT_NEAR(Gains[K], Row.Expected[K], 1e-6) << "scale " << Row.Scale << " stem " << K;
        }
    }
}

TEST(ScoreClock, AdvancesAtTwoPointFourBeatsPerSecondTimesTheScale)
{
    RBLRegisterConsoleVariables();
    struct FRow
    {
        double Delta;
        float Scale;
        bool bPaused;
        double ExpectedBeat;
        float ExpectedScale;
    };
    // The clock starts at beat 64 and gains delta * scale * 2.4. Scale is clamped to 0..2 before
    // use, so 3.0 yields 64 + 4.8 = 68.8. A negative delta counts as no time, and a pause stops
    // the beat but still records the scale.
    const FRow Rows[] = {
        {1.0, 1.0f, false, 66.4, 1.0f}, {1.0, 0.5f, false, 65.2, 0.5f},  {0.5, 2.0f, false, 66.4, 2.0f},
        {1.0, 3.0f, false, 68.8, 2.0f}, {1.0, -1.0f, false, 64.0, 0.0f}, {-1.0, 1.0f, false, 64.0, 1.0f},
        {1.0, 1.0f, true, 64.0, 1.0f},  {30.0, 1.0f, false, 8.0, 1.0f}, // 64 + 72 wraps to 8
    };
    for (const FRow& Row : Rows)
    {
        FRBLScoreState State;
        State.Advance(Row.Delta, Row.Scale, Row.bPaused);
        EXPECT_NEAR(State.Beat, Row.ExpectedBeat, 1e-9) << Row.Delta << " " << Row.Scale;
        EXPECT_FLOAT_EQ(State.Scale, Row.ExpectedScale);
        EXPECT_EQ(State.bPaused, Row.bPaused);
    }
}

TEST(ScoreClock, RestartHoldsTheClockUntilItIsSet)
{
    RBLRegisterConsoleVariables();
    FRBLScoreState State;
    State.Advance(1.0, 1.0f, false);
    // The stamp is compared relative to this value, so the test does not rely on where it starts.
    const int32_t Stamp = State.JumpStamp;
    State.RestartScore(true);
    EXPECT_DOUBLE_EQ(State.Beat, 64.0);
    // The stamp goes up on a restart, and Tick copies it into the clock command, which lets the
    // receiver tell a jump from ordinary progress.
    EXPECT_EQ(State.JumpStamp, Stamp + 1);
    State.Advance(1.0, 1.0f, false);
    EXPECT_DOUBLE_EQ(State.Beat, 64.0);

    // Setting the clock moves the beat even while it is held. The seconds are not multiplied by
    // the scale: 64 + 10 * 2.4 = 88 despite the 0.5.
    State.SetClock(10.0, 0.5f);
    EXPECT_DOUBLE_EQ(State.Beat, 88.0);
    EXPECT_FLOAT_EQ(State.Scale, 0.5f);
    // The loop is 128 beats long, so 160 becomes 32. The scale is clamped to 2 here just as in
    // Advance.
    State.SetClock(40.0, 5.0f); // 64 + 96 wraps to 32
    EXPECT_DOUBLE_EQ(State.Beat, 32.0);
    EXPECT_FLOAT_EQ(State.Scale, 2.0f);

    // Restarting with false releases the hold, so the next Advance moves the beat again.
    State.RestartScore(false);
    State.Advance(1.0, 1.0f, false);
    EXPECT_NEAR(State.Beat, 66.4, 1e-9);
}

TEST(ScoreClock, AuditionScaleReplacesTheGameAndIgnoresPausesHoldsAndClockSettings)
{
    {
        // A value of zero or more replaces the game's scale. The hold, the pause and the 0.1
        // passed below would each stop or slow the beat, yet it gains the full 2.4.
        FScopedCVar Audition(RBLCVar::MusicTestScale, 1.0f);
        FRBLScoreState State;
        State.RestartScore(true);
        State.Advance(1.0, 0.1f, true);
        EXPECT_FLOAT_EQ(State.Scale, 1.0f);
        EXPECT_FALSE(State.bPaused);
        EXPECT_NEAR(State.Beat, 66.4, 1e-9);
        // Without the audition this would put the beat at 88 and the scale at 0.3.
        State.SetClock(10.0, 0.3f);
        EXPECT_NEAR(State.Beat, 66.4, 1e-9);
        EXPECT_FLOAT_EQ(State.Scale, 1.0f);
        // 144 BPM whatever the game does.
        EXPECT_EQ(RBLPickTempoIndex(State.Scale, -1), 4);
    }
    {
        // At 0 the score clock stands still, and still ignores the game's pause.
        FScopedCVar Audition(RBLCVar::MusicTestScale, 0.0f);
        FRBLScoreState State;
        State.Advance(1.0, 1.0f, true);
        EXPECT_DOUBLE_EQ(State.Beat, 64.0);
        EXPECT_FLOAT_EQ(State.Scale, 0.0f);
        EXPECT_FALSE(State.bPaused);
    }
    {
        // The default -1 follows the game.
        FScopedCVar Audition(RBLCVar::MusicTestScale, -1.0f);
        FRBLScoreState State;
        State.Advance(1.0, 0.5f, false);
        EXPECT_NEAR(State.Beat, 65.2, 1e-9);
    }
}

TEST(ScoreState, TickSendsBanksThenTheClockWithVolumeAndCue)
{
    FSettledState Settled(1.0f);
    FRBLScoreState& State = Settled.State;
    EXPECT_EQ(State.CurrentTempo, 4);
    ASSERT_TRUE(State.CurrentBank);

    struct FRow
    {
        float Volume;
        float CueGain;
        bool bFrozen;
        bool bCueAllowed;
        float ExpectedVolume;
        float ExpectedCue;
    };
    // Both volumes are clamped to 0..1. The cue also drops to zero when it is not allowed, and the
    // frozen flag silences the music volume and the cue together.
    const FRow Rows[] = {
        {0.7f, 0.35f, false, true, 0.7f, 0.35f}, {0.3f, 0.2f, false, true, 0.3f, 0.2f},
        {1.5f, 2.0f, false, true, 1.0f, 1.0f},   {-0.2f, -1.0f, false, true, 0.0f, 0.0f},
        {0.7f, 0.35f, false, false, 0.7f, 0.0f}, {0.7f, 0.35f, true, true, 0.0f, 0.0f},
    };
    for (const FRow& Row : Rows)
    {
        FScopedCVar Volume(RBLCVar::MusicVolume, Row.Volume);
        FScopedCVar Cue(RBLCVar::TimeSoundVolume, Row.CueGain);
        State.bFrozen = Row.bFrozen;
        // The scale of 1 already matches the 144 BPM bank, so no switch is due and the Tick sends
        // just its clock command. It returns the cue volume it sent.
        const float Sent = State.Tick(0.01, Row.bCueAllowed);
        const std::vector<FRBLScoreCommand> Commands = Drain(*State.Queue);
        ASSERT_EQ(Commands.size(), 1u);
        const FRBLScoreCommand& Clock = Commands[0];
        EXPECT_TRUE(Clock.bHasClock);
        EXPECT_FALSE(Clock.TempoBank);
        EXPECT_FALSE(Clock.FreezeBank);
        EXPECT_DOUBLE_EQ(Clock.Beat, State.Beat);
        EXPECT_DOUBLE_EQ(Clock.Scale, 1.0);
        EXPECT_EQ(Clock.JumpStamp, State.JumpStamp);
        EXPECT_FALSE(Clock.bPaused);
        EXPECT_FLOAT_EQ(Clock.Volume, Row.ExpectedVolume);
        EXPECT_FLOAT_EQ(Clock.CueVolume, Row.ExpectedCue);
        EXPECT_FLOAT_EQ(Sent, Row.ExpectedCue);
    }
}

// Bank commands have to come ahead of the clock command in the queue. One load result can carry
// both banks, and they then share a single command.
TEST(ScoreState, FinishedLoadBecomesTheCurrentBankAndItsCommand)
{
    RBLRegisterConsoleVariables();
    FRBLScoreState State;
    State.Queue = std::make_shared<FRBLScoreQueue>();
    const FRBLScoreBankPtr Tempo = TinyBank(144);
    const FRBLScoreBankPtr Freeze = TinyBank(0);
    State.PendingLoad = FinishedLoad(Tempo, Freeze, 4);
    State.Tick(0.01, false);
    EXPECT_FALSE(State.PendingLoad.IsValid());
    EXPECT_EQ(State.CurrentBank, Tempo);
    EXPECT_EQ(State.FreezeBank, Freeze);
    // There was no earlier bank to keep, so the spare stays empty.
    EXPECT_FALSE(State.SpareBank);
    EXPECT_EQ(State.CurrentTempo, 4);
    // The time since the switch restarts when the bank is taken up, and the same Tick then adds
    // its own 0.01.
    EXPECT_DOUBLE_EQ(State.SecondsSinceSwitch, 0.01);

    const std::vector<FRBLScoreCommand> Commands = Drain(*State.Queue);
    ASSERT_EQ(Commands.size(), 2u);
    EXPECT_EQ(Commands[0].TempoBank, Tempo);
    EXPECT_EQ(Commands[0].FreezeBank, Freeze);
    EXPECT_FALSE(Commands[0].bHasClock);
    EXPECT_TRUE(Commands[1].bHasClock);

    // A failed tempo load marks the tempo and still hands over the freeze bank.
    FRBLScoreState Failed;
    Failed.Queue = std::make_shared<FRBLScoreQueue>();
    // The index is still set when the tempo bank is null; it tells the state which tempo to mark
    // as failed.
    Failed.PendingLoad = FinishedLoad(nullptr, Freeze, 4);
    Failed.Tick(0.01, false);
    EXPECT_TRUE(Failed.bFailed[4]);
    EXPECT_EQ(Failed.CurrentTempo, -1);
    EXPECT_EQ(Failed.FreezeBank, Freeze);
    const std::vector<FRBLScoreCommand> FailedCommands = Drain(*Failed.Queue);
    ASSERT_EQ(FailedCommands.size(), 2u);
    EXPECT_FALSE(FailedCommands[0].TempoBank);
    EXPECT_EQ(FailedCommands[0].FreezeBank, Freeze);
}

TEST(ScoreState, SwitchesOnlyOnceTheWishHasHeldAndTheLastSwitchIsASecondOld)
{
    FSettledState Settled(0.5f); // wishes 72 BPM
    FRBLScoreState& State = Settled.State;
    int32_t LoadTick = -1;
    // Ticks without Advance are enough here: the scale stays at 0.5, so the wish for 72 BPM holds
    // throughout. The loop stops at the first Tick that starts a load, and 200 ticks, or 2
    // seconds, bound the search.
    for (int32_t Tick = 1; Tick <= 200 && LoadTick < 0; ++Tick)
    {
        State.Tick(0.01, false);
        if (State.PendingLoad.IsValid())
        {
            LoadTick = Tick;
        }
    }
    // SecondsSinceSwitch started at 0 when the 144 bank arrived: the load starts once it reaches 1 s.
    EXPECT_EQ(State.WishedTempo, 2);
    // 100 ticks of 0.01 make one second; a tick either way allows for rounding in the summed time.
    EXPECT_GE(LoadTick, 99);
    EXPECT_LE(LoadTick, 101);
    EXPECT_FALSE(State.SpareBank);
    // This load runs on a real worker, so the test waits in real time before the Tick that
    // collects the result.
    ASSERT_TRUE(State.PendingLoad.WaitFor(30.0));
    // The content folder holds no banks: the load fails and 72 BPM is never asked for again.
    State.Tick(0.01, false);
    EXPECT_TRUE(State.bFailed[2]);
    EXPECT_EQ(State.CurrentTempo, 4);
    // Three more seconds pass, well beyond the one second between switches, so only the failed
    // mark can be holding back another load.
    for (int32_t Tick = 0; Tick < 300; ++Tick)
    {
        State.Tick(0.01, false);
        ASSERT_FALSE(State.PendingLoad.IsValid());
    }
}

TEST(ScoreState, AFlickeringWishNeverSwitches)
{
    FSettledState Settled(1.0f);
    FRBLScoreState& State = Settled.State;
    // 20 ticks of 0.01 keep a wish for 0.2 seconds, short of the 0.25 asserted below, and each
    // flip starts the count again. The run lasts 6 seconds, so the age of the last switch is not
    // what prevents a load.
    for (int32_t Tick = 0; Tick < 600; ++Tick)
    {
        // The wish flips between 72 and 144 BPM every 0.2 s.
        State.Advance(0.01, (Tick / 20) % 2 ? 1.0f : 0.5f, false);
        State.Tick(0.01, false);
        ASSERT_FALSE(State.PendingLoad.IsValid()) << Tick;
        ASSERT_LT(State.WishStableSeconds, 0.25);
    }
    EXPECT_EQ(State.CurrentTempo, 4);
}

TEST(ScoreState, NoSwitchWhileSlowPausedOrFrozen)
{
    struct FRow
    {
        float Scale;
        bool bPaused;
        bool bFrozen;
    };
    // One row for each condition. Every scale here would otherwise wish for a slower bank than
    // 144, and the 3 seconds of ticks outlast the waits for a switch.
    const FRow Rows[] = {{0.2f, false, false}, {0.5f, true, false}, {0.5f, false, true}};
    for (const FRow& Row : Rows)
    {
        FSettledState Settled(Row.Scale);
        FRBLScoreState& State = Settled.State;
        State.bFrozen = Row.bFrozen;
        for (int32_t Tick = 0; Tick < 300; ++Tick)
        {
            // Advance runs before each Tick because it is what carries the pause into the state;
            // the frozen flag is set directly instead.
            State.Advance(0.01, Row.Scale, Row.bPaused);
            State.Tick(0.01, false);
            ASSERT_FALSE(State.PendingLoad.IsValid()) << Row.Scale << " " << Row.bPaused << " " << Row.bFrozen;
        }
        EXPECT_EQ(State.CurrentTempo, 4);
    }
}

TEST(ScoreState, SwitchBackToTheSpareIsInstantOnceTheMixerLetsItGo)
{
    FSettledState Settled(0.5f);
    FRBLScoreState& State = Settled.State;
    // This second reference plays the part of a mixer that is still reading the bank.
    FRBLScoreBankPtr Spare = TinyBank(72);
    State.SpareBank = Spare;
    const FRBLScoreBankPtr Current = State.CurrentBank;
    // While the mixer (here: this test) still holds the spare, no switch happens.
    for (int32_t Tick = 0; Tick < 150; ++Tick)
    {
        State.Tick(0.01, false);
    }
    EXPECT_EQ(State.CurrentTempo, 4);
    EXPECT_FALSE(State.PendingLoad.IsValid());
    // Clears the clock commands of those ticks so that the count below covers the switching Tick
    // alone.
    Drain(*State.Queue);

    // Once it is the state's alone, the switch swaps the banks without a load.
    const FRBLScoreBank* SpareAddress = Spare.get();
    Spare.reset();
    State.Tick(0.01, false);
    EXPECT_EQ(State.CurrentTempo, 2);
    EXPECT_EQ(State.CurrentBank.get(), SpareAddress);
    // The banks trade places, so the old tempo is now the one that can return without a load.
    EXPECT_EQ(State.SpareBank, Current);
    EXPECT_FALSE(State.PendingLoad.IsValid());
    // Unlike a finished load, an instant switch resets the time after the Tick has added its
    // delta, hence 0 and not 0.01.
    EXPECT_DOUBLE_EQ(State.SecondsSinceSwitch, 0.0);
    const std::vector<FRBLScoreCommand> Commands = Drain(*State.Queue);
    ASSERT_EQ(Commands.size(), 2u);
    EXPECT_EQ(Commands[0].TempoBank.get(), SpareAddress);
    EXPECT_FALSE(Commands[0].bHasClock);
    EXPECT_TRUE(Commands[1].bHasClock);
}

TEST(ScoreState, BackgroundLoadReadsTheContentFolder)
{
    FCoreTestTemp Dir;
    FScopedEnv Content("RBL_CONTENT_DIR", Dir.Get());
    const std::string Folder = FPaths::Combine(Dir.Get(), "RBL/MusicData");
    // The bank folder follows the environment variable, so the files written below are the ones
    // the loader will find.
    ASSERT_EQ(RBLScoreBankFolder(), Folder);
    ASSERT_TRUE(FFileUtil::MakeDirectory(Folder));
    ASSERT_TRUE(WriteSoundTestBank(FPaths::Combine(Folder, "288.rblm"), 288));
    ASSERT_TRUE(WriteSoundTestBank(FPaths::Combine(Folder, "freeze.rblm"), 0));

    FRBLScoreState State;
    // Index 5 selects 288.rblm, and the flag asks for the freeze bank in the same load.
    State.LoadBankAsync(5, true);
    ASSERT_TRUE(State.PendingLoad.IsValid());
    ASSERT_TRUE(State.PendingLoad.WaitFor(30.0));
    const FRBLScoreLoadResult& Result = State.PendingLoad.Get();
    EXPECT_EQ(Result.TempoIndex, 5);
    ASSERT_TRUE(Result.TempoBank);
    EXPECT_EQ(Result.TempoBank->Bpm, 288);
    ASSERT_TRUE(Result.FreezeBank);

    // A second request replaces the pending slot.
    State.LoadBankAsync(0, false);
    ASSERT_TRUE(State.PendingLoad.WaitFor(30.0));
    EXPECT_EQ(State.PendingLoad.Get().TempoIndex, 0);
    // Index 0 has no file in the folder, so its bank is null. The freeze bank is null for another
    // reason: its file exists, but this request did not ask for it.
    EXPECT_FALSE(State.PendingLoad.Get().TempoBank);
    EXPECT_FALSE(State.PendingLoad.Get().FreezeBank);
}
