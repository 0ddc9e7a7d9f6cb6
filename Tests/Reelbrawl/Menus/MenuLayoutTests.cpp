/*
 * Checks menu arithmetic and option texts through free functions, with no level opened. Button
 * stacks and the panel's follow target are compared with centimetre values worked out by hand. The
 * option test passes one options struct through its steps, so each expected text depends on the
 * changes made before it.
 */
#include "Runs/RBLGameOptions.h"
#include "Runs/RBLMenuPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct FStackCase
{
    const char* Name;
    std::vector<float> Heights;
    // True leaves 3.5 cm between neighbouring edges whatever the heights. False sets the centres
    // 19 cm apart, as in the story case: 28.5, 9.5, -9.5, -28.5.
    bool bByHeights;
    // Heights above the panel's centre, top button first. The 77 cm run stack has its top edge at
    // 38.5, so its 13 cm first button is centred at 32.
    std::vector<float> Centers;
};

TEST(MenuLayout, WrapMenuButtonsStackCenteredOnThePanel)
{
    const FStackCase Cases[] = {
        // 63 cm of buttons and four 3.5 cm gaps: 77 cm from top edge to bottom edge.
        {"run wrap menu", {13.f, 15.f, 14.f, 11.f, 10.f}, true, {32.f, 14.5f, -3.5f, -19.5f, -33.5f}},
        {"one run button", {15.f}, true, {0.f}},
        {"story wrap menu", {17.f, 14.f, 14.f, 14.f}, false, {28.5f, 9.5f, -9.5f, -28.5f}},
        {"no buttons", {}, true, {}},
    };
    for (const FStackCase& Case : Cases)
    {
        const std::vector<float> Centers = RBLStackMenuButtons(Case.Heights, Case.bByHeights);
        // Fatal, because the loop below indexes both lists by the same count.
        ASSERT_EQ(Centers.size(), Case.Centers.size()) << Case.Name;
        for (size_t I = 0; I < Centers.size(); ++I)
        {
            EXPECT_NEAR(Centers[I], Case.Centers[I], 1e-4) << Case.Name << " button " << I;
        }
    }
    const std::vector<float> Run = RBLStackMenuButtons({13.f, 15.f, 14.f, 11.f, 10.f}, true);
    EXPECT_NEAR((Run.front() + 6.5f) - (Run.back() - 5.f), 77.f, 1e-4);
}

TEST(MenuLayout, FollowTargetAndItsDeadZone)
{
    const FVector Head(100.0, 50.0, 170.0);
    // The target lies 74 cm ahead of the head and 30 cm below it; yaw 90 moves the 74 cm onto +Y.
    const FVector Ahead = RBLMenuFollowTarget(Head, 0.f);
    EXPECT_NEAR(Ahead.X, 174.0, 1e-4);
    EXPECT_NEAR(Ahead.Y, 50.0, 1e-4);
    EXPECT_NEAR(Ahead.Z, 140.0, 1e-4);
    const FVector Right = RBLMenuFollowTarget(Head, 90.f);
    EXPECT_NEAR(Right.X, 100.0, 1e-3);
    EXPECT_NEAR(Right.Y, 124.0, 1e-3);
    // A 30 degree turn moves the target about 38 cm: the panel stays; a 40 degree turn glides it.
    const FVector Turned30 = RBLMenuFollowTarget(Head, 30.f);
    // The chord of a 74 cm circle: 2 * 74 * sin(15) is 38.3 cm. For 40 degrees it is about 50.6
    // cm, beyond the 48 cm dead zone.
    EXPECT_NEAR(FVector::Dist(Ahead, Turned30), 38.3, 0.1);
    EXPECT_FALSE(RBLMenuPanelShouldMove(Ahead, Turned30));
    EXPECT_TRUE(RBLMenuPanelShouldMove(Ahead, RBLMenuFollowTarget(Head, 40.f)));
    // Exactly 48 cm still counts as inside the dead zone.
    EXPECT_FALSE(RBLMenuPanelShouldMove(Ahead, Ahead + FVector(48.0, 0.0, 0.0)));
    EXPECT_TRUE(RBLMenuPanelShouldMove(Ahead, Ahead + FVector(48.01, 0.0, 0.0)));
}

TEST(GameOptionLabels, EachOptionButtonSaysItsValueAndCycles)
{
    // Shared by every step below: the case loop leaves the volume at 25% and the shake at HIGH,
    // which is why the later lists start at 50% and OFF.
    FRBLGameOptions Options;
    struct FCase
    {
        int32_t Id;
        const char* Before;
        const char* After;
    };
    const FCase Cases[] = {
        {11, "BLOOD:  ON", "BLOOD:  OFF"},
        {12, "HIT FLASH:  ON", "HIT FLASH:  OFF"},
        {13, "VIBRATION:  ON", "VIBRATION:  OFF"},
        {14, "INSTRUCTIONS:  ON", "INSTRUCTIONS:  OFF"},
        {15, "POINTER HAND:  RIGHT", "POINTER HAND:  LEFT"},
        {16, "VOLUME:  100%", "VOLUME:  25%"},
        {600, "CAMERA SHAKE:  MEDIUM", "CAMERA SHAKE:  HIGH"},
        {17, "TIME SOUND:  ON", "TIME SOUND:  OFF"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLGameOptionLabel(Case.Id, Options), Case.Before);
        EXPECT_TRUE(RBLChangeGameOption(Case.Id, Options)) << Case.Id;
        EXPECT_EQ(RBLGameOptionLabel(Case.Id, Options), Case.After);
    }
    // An id that is no option reports false, and a label asked for such an id is empty.
    EXPECT_FALSE(RBLChangeGameOption(18, Options));
    EXPECT_EQ(RBLGameOptionLabel(0, Options), "");

    // VOLUME: 25, 50, 75, 100 and round again (level 0 is a quarter, never silence).
    const char* Volumes[] = {"VOLUME:  50%", "VOLUME:  75%", "VOLUME:  100%", "VOLUME:  25%"};
    for (const char* Expected : Volumes)
    {
        RBLChangeGameOption(16, Options);
        EXPECT_EQ(RBLGameOptionLabel(16, Options), Expected);
    }
    const char* Shakes[] = {"CAMERA SHAKE:  OFF", "CAMERA SHAKE:  LOW", "CAMERA SHAKE:  MEDIUM", "CAMERA SHAKE:  HIGH"};
    for (const char* Expected : Shakes)
    {
        RBLChangeGameOption(600, Options);
        EXPECT_EQ(RBLGameOptionLabel(600, Options), Expected);
    }
    // Out-of-range levels are shown clamped.
    Options.Volume = 9;
    Options.CameraShake = -4;
    EXPECT_EQ(RBLGameOptionLabel(16, Options), "VOLUME:  100%");
    EXPECT_EQ(RBLGameOptionLabel(600, Options), "CAMERA SHAKE:  OFF");
    Options.CameraShake = 4;
    EXPECT_EQ(RBLGameOptionLabel(600, Options), "CAMERA SHAKE:  HIGH");
}
} // namespace
