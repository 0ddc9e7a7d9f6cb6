#pragma once

#include "Support/GameTestWorld.h"

#include <string>

class ARBLGameMode;
class ARBLPlayerPawn;
class URBLTimeSubsystem;

// A headless game with physics and the game module started; opens maps and exposes the game
// mode, the pawn and the time subsystem of the current world.
class FSceneFlowTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;
    // The game's command line for the test; no logos unless a test asks for them.
    virtual std::string GetCommandLine() const { return "-RBLNoLogos"; }

    // Opens the test stage (asserting that it opened).
    void OpenTestStage(const char* Options = "");

    ARBLGameMode* GameMode() const;
    ARBLPlayerPawn* Pawn() const;
    URBLTimeSubsystem* Time() const;
};
