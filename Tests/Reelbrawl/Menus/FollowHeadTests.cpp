#include "MenuTestFixture.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLMenuPage.h"

#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The story wrap menu stands 74 cm ahead of the head, follows a turn of more than 48 cm of its
// target and faces the head; the buttons are 19 cm apart around the panel.
TEST_F(FMenuTest, TheWrapMenuFollowsTheHead)
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* Mode = GameMode();
    ARBLPlayerPawn* Lead = Pawn();
    const FVector Head = Lead->GetHeadLocation();
    const auto LookAtYaw = [&](double Yaw)
    {
        const double R = FMath::DegreesToRadians(Yaw);
        Lead->SetScriptedInput(false, false, false, true, Head + FVector(std::cos(R), std::sin(R), 0.0) * 500.0);
    };
    LookAtYaw(0.0);
    Game().Step(20);
    Mode->Phase = ERBLPhase::Wrapped;
    Mode->PhaseTimer = 0.f;
    Mode->bWrapMenuShown = true;
    Mode->ShowWrapMenu();
    const std::vector<ARBLButton*> Signs = LiveButtons();
    ASSERT_GE(Signs.size(), 3u);
    EXPECT_EQ(Signs.front()->Id, RBLButtonId::PostProduction);
    EXPECT_EQ(Signs.back()->Id, RBLButtonId::MainMenu);
    const FVector Target = RBLMenuFollowTarget(Lead->GetHeadLocation(), Lead->GetViewYaw());
    EXPECT_NEAR(FVector::Dist2D(Mode->MenuPanelLocation, Target), 0.0, 0.5);
    const double Top = (Signs.size() - 1) * 9.5;
    for (size_t I = 0; I < Signs.size(); ++I)
    {
        EXPECT_NEAR(Signs[I]->GetActorLocation().Z - Mode->MenuPanelLocation.Z, Top - 19.0 * I, 0.01) << I;
        EXPECT_NEAR(Signs[I]->GetActorLocation().X, Mode->MenuPanelLocation.X, 0.01);
    }
    // Every sign's front is turned from the panel toward the head.
    const FVector ToHead = (Lead->GetHeadLocation() - Mode->MenuPanelLocation).GetSafeNormal();
    for (ARBLButton* Sign : Signs)
    {
        EXPECT_GT(Sign->GetActorForwardVector() | ToHead, 0.9999);
    }

    // A 30 degree turn leaves the panel where it is.
    const FVector Placed = Mode->MenuPanelLocation;
    LookAtYaw(30.0);
    Game().StepSeconds(1.0);
    EXPECT_NEAR(FVector::Dist(Mode->MenuPanelLocation, Placed), 0.0, 0.5);
    // A 90 degree turn: the panel glides after the head and stops within 48 cm of the target.
    LookAtYaw(90.0);
    Game().Step(2);
    const double Early = FVector::Dist(Mode->MenuPanelLocation, Placed);
    EXPECT_GT(Early, 0.5);
    EXPECT_LT(Early, 40.0) << "it glides, it does not jump";
    Game().StepSeconds(3.0);
    const FVector Turned = RBLMenuFollowTarget(Lead->GetHeadLocation(), Lead->GetViewYaw());
    EXPECT_LE(FVector::Dist(Mode->MenuPanelLocation, Turned), 48.5);
    EXPECT_GT(Signs[0]->GetActorLocation().Y, Placed.Y + 30.0);

    // The menu gone, it stops following.
    Mode->ClearButtons();
    EXPECT_FALSE(Mode->bMenuFollowsHead);
}
} // namespace
