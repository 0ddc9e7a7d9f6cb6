// A whole production run played through the game's own flow: five generated locations, every
// setup wrapped and booked, the draft between locations, the run's end in the studio; every
// button is pressed on its menu with the pointer.
#include "RunFlowDriver.h"

#include "SceneFlow/RBLGameMode.h"

#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "Runs/RBLStudioSubsystem.h"
#include "Takes/RBLFilmSubsystem.h"

#include "World/World.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int32_t RunSeed = 424242;
constexpr int64_t RunFrameLimit = 120000;

TEST(RunFlow, AWholeRunOfFiveLocationsIsBookedDraftedAndScored)
{
    FRunFlowGame Game;
    ASSERT_TRUE(Game.OpenMainMenu());
    URBLRunSubsystem* Run = Game.Run();
    URBLStudioSubsystem* Studio = Game.Studio();
    ASSERT_NE(Run, nullptr);
    ASSERT_NE(Studio, nullptr);
    const int32_t PointsBefore = Studio->points;
    // SEEDED RUN, the seed's digits and START RUN, pressed on the main menu.
    ASSERT_TRUE(Game.StartSeededRunFromMenu(RunSeed)) << Game.LastFailure;
    EXPECT_EQ(Run->seed, RunSeed);

    std::vector<std::string> Saved; // the run file at every wrap menu
    std::vector<int32_t> SetupsPerLocation(5, 0);
    int32_t LastLocation = -1;
    int32_t Drafts = 0;
    const bool bEnded =
        Game.PlayToEnd(RunFrameLimit,
                       [&](ARBLGameMode& Mode)
                       {
                           const std::string Text = RunFlowRead(Game.RunFile());
                           // Every step is on disk by the time its menu is up.
                           EXPECT_EQ(Text, Run->MakeRunJson()) << "wrap " << Saved.size();
                           Saved.push_back(Text);
                           if (Mode.RunWrapState == static_cast<int32_t>(ERBLRunWrap::RunOver))
                           {
                               return;
                           }
                           if (Mode.RunWrapState == static_cast<int32_t>(ERBLRunWrap::LocationCleared))
                           {
                               ++Drafts;
                               // The last setup of the plan ends the location.
                               EXPECT_EQ(Mode.CurrentSetup, static_cast<int32_t>(Mode.Plan.setups.size()) - 1);
                               EXPECT_GE(Run->draftPicks, 1);
                           }
                           if (Mode.Plan.location != LastLocation)
                           {
                               LastLocation = Mode.Plan.location;
                               SetupsPerLocation[static_cast<size_t>(LastLocation)] =
                                   static_cast<int32_t>(Mode.Plan.setups.size());
                           }
                       });
    ASSERT_TRUE(bEnded) << Game.LastFailure << "; location " << Run->location << " setup " << Run->setup;

    Game.World().StepSeconds(1.0); // the last take's save is collected
    ARBLGameMode* Mode = Game.Mode();
    ASSERT_NE(Mode, nullptr);
    EXPECT_EQ(Mode->RunWrapState, static_cast<int32_t>(ERBLRunWrap::RunOver));
    EXPECT_TRUE(Run->ended);
    EXPECT_TRUE(Run->completed);
    EXPECT_EQ(Run->locations, 5);
    int32_t Setups = 0;
    for (const int32_t Count : SetupsPerLocation)
    {
        EXPECT_GE(Count, 2);
        Setups += Count;
    }
    EXPECT_EQ(Run->setups, Setups);
    // Every wrapped take went onto the run film, and the film is closed with the run.
    ASSERT_NE(Game.Film(), nullptr);
    EXPECT_EQ(Game.Film()->GetClipCount(), Setups);
    EXPECT_TRUE(Game.Film()->bClosed);
    EXPECT_GE(Drafts, 5);
    EXPECT_GE(Game.PicksTaken, 5) << "at least one pick after each location";
    EXPECT_EQ(Game.Wraps + Game.PicksTaken, Game.Presses);
    EXPECT_EQ(Run->location, 4);
    EXPECT_EQ(Run->draftPicks, 0);
    EXPECT_GT(Run->kills, 0);
    EXPECT_GT(Run->finalScore, 0);
    EXPECT_GT(Run->pointsEarned, 0);
    // The studio booked the run.
    EXPECT_EQ(Studio->runsCompleted, 1);
    EXPECT_GE(Studio->highestRun, 1);
    EXPECT_GT(Studio->points, PointsBefore);
    const std::string Final = RunFlowRead(Game.RunFile());
    EXPECT_EQ(Final, Run->MakeRunJson());
    EXPECT_TRUE(FStringUtil::Contains(Final, "\"completed\": true"));

    // Each saved step loads back as it was written.
    const std::string Id = Run->id;
    for (size_t I = 0; I < Saved.size(); ++I)
    {
        ASSERT_TRUE(FFileUtil::SaveStringToFile(Game.RunFile(), Saved[I])) << "step " << I;
        ASSERT_TRUE(Run->LoadRun(Id)) << "step " << I;
        EXPECT_EQ(Run->MakeRunJson(), Saved[I]) << "step " << I;
    }
}
} // namespace
