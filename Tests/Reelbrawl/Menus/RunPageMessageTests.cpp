// What the run pages of the main menu tell the player when a press cannot do what it asks.
#include "MenuTestFixture.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"

#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLStudioSubsystem.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct FRefusalCase
{
    const char* Name;
    int32_t RunsCompleted;        // the studio's record before the presses
    std::vector<int32_t> Presses; // dispatched in turn from the main page
    const char* Message;
    float Seconds;
    int32_t Heat; // the studio's chosen heat bits afterwards
};

TEST_F(FMenuTest, RunPagesSayWhyAPressDoesNothing)
{
    const FRefusalCase Cases[] = {
        {"no seed typed", 0, {702, 771}, "Enter a seed first.", 2.f, 0},
        {"seed 0", 0, {702, 760, 771}, "Enter a seed first.", 2.f, 0},
        {"over the studio's heat",
         0,
         {703, 731, 735},
         "Heat 2 is the most this studio has earned. Complete runs to raise it.",
         4.f,
         2},
        {"a rule the run number locks on",
         1,
         {703, 732},
         "HEAVY HITTERS cannot be switched off: run 2 always has it. Every run you clear locks one more on.",
         5.f,
         0},
        {"an upgrade not paid for", 0, {704, 740}, "Not enough production points yet.", 3.f, 0},
    };
    OpenMainMenu();
    ARBLGameMode* Mode = GameMode();
    URBLStudioSubsystem* Studio = URBLStudioSubsystem::Get(GetWorld());
    ASSERT_NE(Studio, nullptr);
    for (const FRefusalCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Studio->runsCompleted = Case.RunsCompleted;
        Studio->heat = 0;
        Mode->MenuPage = 0;
        Mode->BuildMainMenu();
        Mode->MessageText.clear();
        for (const int32_t Id : Case.Presses)
        {
            Mode->OnButtonPressed(Id);
        }
        EXPECT_EQ(Mode->MessageText, Case.Message);
        EXPECT_FLOAT_EQ(Mode->MessageSeconds, Case.Seconds);
        EXPECT_EQ(Mode->MessageColor, FColor(255, 255, 255, 255));
        EXPECT_EQ(Studio->heat, Case.Heat);
        EXPECT_TRUE(Mode->PendingLevel.empty()) << "no run started";
        EXPECT_FALSE(URBLRunSubsystem::Get(GetWorld())->active);
    }
    // The rule the run number forces reads LOCKED ON; a chosen one ON.
    Studio->runsCompleted = 1;
    Studio->heat = 2;
    Mode->MenuPage = 0;
    Mode->OnButtonPressed(703);
    ASSERT_NE(FindButton(732), nullptr);
    EXPECT_TRUE(FStringUtil::StartsWith(FindButton(732)->Label, "[LOCKED ON]  HEAVY HITTERS  +1\n"));
    EXPECT_TRUE(FStringUtil::StartsWith(FindButton(731)->Label, "[ON]  TOUGH CROWD  +2\n"));
    EXPECT_TRUE(FStringUtil::StartsWith(FindButton(730)->Label, "[  ]  SHORT ENDS  +1\n"));
    EXPECT_EQ(FindButton(739)->Label, "START HEAT 3 RUN");
}
} // namespace
