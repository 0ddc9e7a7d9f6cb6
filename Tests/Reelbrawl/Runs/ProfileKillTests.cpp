// A process killed at any moment of a loop of profile saves leaves the profile whole: the last
// text written before the kill or the one before it, never a missing or half-written file.
#include "RunsTestGame.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
TEST(ProfileKill, KilledSaveLoopNeverLeavesAMissingOrBrokenProfile)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    // A long profile, so a kill often lands while a save is under way.
    for (int32_t I = 0; I < 1500; ++I)
    {
        Studio->bests.emplace_back(std::to_string(100000 + I) + "/0", I);
    }
    ASSERT_TRUE(Studio->Save());

    std::mt19937 Random(20260518);
    std::uniform_int_distribution<long> Delay(0, 6000000); // ns
    for (int32_t Round = 0; Round < 20; ++Round)
    {
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0)
        {
            // Every save holds a different points value.
            for (int32_t Points = 1;; ++Points)
            {
                Studio->points = Round * 1000000 + Points;
                Studio->Save();
            }
        }
        const timespec Wait{0, Delay(Random)};
        nanosleep(&Wait, nullptr);
        kill(Child, SIGKILL);
        int Status = 0;
        waitpid(Child, &Status, 0);
        ASSERT_TRUE(WIFSIGNALED(Status));

        const std::string Text = RunsTestRead(Game.ProfilePath());
        FJson Root;
        ASSERT_TRUE(FJsonUtil::ParseObject(Text, Root)) << "round " << Round << ": " << Text.size() << " bytes";
        // The whole text of one save: what the studio writes for the points value it holds.
        Studio->points = FJsonUtil::GetIntField(Root, "points", -1);
        ASSERT_EQ(Text, Studio->MakeProfileJson()) << "round " << Round;
        // The next process loads it.
        ASSERT_TRUE(Studio->Load());
    }
}
} // namespace
