#include "BusyTake.h"

#include "Support/XvfbDisplay.h"

#include "Render/RenderModule.h"

#include "Core/ChildProcess.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The state the busy take ends in, part by part. A change of any rule the take meets (the cast's
// aim, dodges and strikes, rounds, the pane, the barrel's blast, ragdolls, the time scale, the take
// recorder) changes it. When a rule changed on purpose, paste the line the failing test prints.
const FWorldStateHash Pinned = {0xee1be494be9adef0ull,
                                0xa820cd81bf575d0aull,
                                0x2be72d29e34d3e21ull,
                                0x6ba27444d3567129ull,
                                0xedeb1043af04e30full,
                                0x2c904b5f2f103880ull,
                                6246963ull};

std::string PinLine(const FWorldStateHash& H)
{
    return FStringUtil::Printf("const FWorldStateHash Pinned = {0x%016llxull, 0x%016llxull, 0x%016llxull, "
                               "0x%016llxull, 0x%016llxull, 0x%016llxull, %lluull};",
                               static_cast<unsigned long long>(H.Actors), static_cast<unsigned long long>(H.Bodies),
                               static_cast<unsigned long long>(H.Enemies), static_cast<unsigned long long>(H.Rounds),
                               static_cast<unsigned long long>(H.Time), static_cast<unsigned long long>(H.Take),
                               static_cast<unsigned long long>(H.TakeBytes));
}

// Plays Run and checks the take stayed busy and ended in the pinned state. Prints the digest for
// a parent process to read.
void ExpectPinned(const FBusyTakeRun& Run)
{
    FBusyTakeReport Report;
    const FWorldStateHash Hash = RBLPlayBusyTake(Run, Report);
    ASSERT_TRUE(Report.bOpened) << Report.Error;
    std::printf("busy take: %s\n", Hash.ToString().c_str());
    std::fflush(stdout);

    // Busy: the barrel's blast threw a gunman down dead, the brawler fights the lead, the lead is
    // hit, the pane broke, the cast's rounds are in flight and the scene slowed down once.
    EXPECT_GE(Report.Kills, 1);
    EXPECT_GE(Report.Ragdolls, 1);
    EXPECT_TRUE(Report.bBrawlerStriking);
    EXPECT_GE(Report.HeartsLost, 2);
    EXPECT_GE(Report.RoundsInFlight, 1);
    EXPECT_TRUE(Report.bPaneBroken);
    EXPECT_TRUE(Report.bBarrelExploded);
    EXPECT_TRUE(Report.bSlowStretch);
    EXPECT_GT(Hash.TakeBytes, 0u) << "the take recorder wrote no payload";

    EXPECT_EQ(Hash.Actors, Pinned.Actors) << "actors' transforms";
    EXPECT_EQ(Hash.Bodies, Pinned.Bodies) << "bodies' transforms and velocities";
    EXPECT_EQ(Hash.Enemies, Pinned.Enemies) << "the cast's health, clocks and streams";
    EXPECT_EQ(Hash.Rounds, Pinned.Rounds) << "rounds in flight";
    EXPECT_EQ(Hash.Time, Pinned.Time) << "time scale, phase, kills, hearts";
    EXPECT_EQ(Hash.Take, Pinned.Take) << "the take recorder's payload";
    EXPECT_EQ(Hash.TakeBytes, Pinned.TakeBytes) << "the take recorder's payload size";
    if (!(Hash == Pinned))
    {
        ADD_FAILURE() << "The busy take ended in another state. If a rule of the take changed on purpose, pin it in "
                         "WorldStateHashTests.cpp:\n    "
                      << PinLine(Hash);
    }
}

TEST(WorldStateHash, TheBusyTakeEndsInThePinnedState)
{
    ExpectPinned(FBusyTakeRun{});
}

// A second game in the same process (another test before this one) plays the take the same: the
// assets the cast's classes looked up in the first still write into the second's take.
TEST(WorldStateHash, ASecondTakeInOneProcessEndsTheSame)
{
    ExpectPinned(FBusyTakeRun{});
    ExpectPinned(FBusyTakeRun{});
}

// Stepping the same frames in uneven calls, reading the whole state and tracing through the stage
// between them, leaves the take as it was.
TEST(WorldStateHash, WatchingBetweenFramesChangesNothing)
{
    FBusyTakeRun Run;
    Run.Chunks = {1, 7, 13, 2, 45};
    Run.bWatchBetween = true;
    ExpectPinned(Run);
}

// The renderer drawing the game view every frame (headless) changes nothing of the game.
TEST(WorldStateHash, DrawingEveryFrameChangesNothing)
{
    FBusyTakeRun Run;
    Run.ExtraStartups.push_back(
        []
        {
            FRenderStartupParams Params;
            Params.Mode = ERenderMode::Headless;
            Params.Width = 160;
            Params.Height = 90;
            Params.bDrawGameViewHeadless = true;
            ASSERT_TRUE(FRenderModule::Startup(Params)) << "no GL context: " << FRenderModule::GetLastError();
        });
    ExpectPinned(Run);
    EXPECT_GE(FRenderModule::GetFramesDrawn(), 600u);
    FRenderModule::Shutdown();
}

// In a window on a private X display, stepping the same fixed steps, the take ends the same.
TEST(WorldStateHash, InAWindowTheTakeEndsTheSame)
{
    FXvfbDisplay Display;
    ASSERT_TRUE(Display.Start()) << Display.GetError();
    FBusyTakeRun Run;
    Run.ExtraStartups.push_back(
        []
        {
            FRenderStartupParams Params;
            Params.Mode = ERenderMode::Window;
            Params.Width = 160;
            Params.Height = 90;
            Params.bVSync = false;
            ASSERT_TRUE(FRenderModule::Startup(Params)) << "no window: " << FRenderModule::GetLastError();
            ASSERT_TRUE(FRenderModule::IsWindowed());
        });
    ExpectPinned(Run);
    EXPECT_GE(FRenderModule::GetFramesDrawn(), 600u);
    FRenderModule::Shutdown();
}

// Two other processes of this program play the busy take to the same state as each other.
TEST(WorldStateHash, TwoProcessesEndTheSame)
{
    std::vector<std::string> Digests;
    for (int Run = 0; Run < 2; ++Run)
    {
        FChildProcessParams Params;
        Params.Program = "/proc/self/exe";
        Params.Args = {"--gtest_filter=WorldStateHash.TheBusyTakeEndsInThePinnedState"};
        int32_t Code = -1;
        std::string Output;
        // Only a guard against a hung child: the take takes about a second.
        ASSERT_TRUE(FChildProcess::Run(Params, 300.0, Code, &Output)) << "the child did not run to its end";
        const size_t At = Output.find("busy take: ");
        ASSERT_NE(At, std::string::npos) << Output;
        Digests.push_back(Output.substr(At, Output.find('\n', At) - At));
    }
    EXPECT_EQ(Digests[0], Digests[1]);
}
} // namespace
