#pragma once

#include "Support/GameTestWorld.h"

#include <string>

class ARBLGameMode;

// A headless game with physics and the game module on a bare stage: a floor whose top is at Z 0,
// 40 m square about the origin, and a player start. With the game mode the stage is a scene level
// (the game mode's first tick sets the scene up); without it nothing of the game runs but the
// world's subsystems.
class FSetPieceTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;
    virtual std::string GetCommandLine() const { return "-RBLNoLogos"; }

    // Opens the stage (asserting that it opened); Extra holds more actors as JSON objects, each
    // followed by a comma.
    void OpenStage(bool bGameMode, const std::string& ExtraActors = "");

    ARBLGameMode* GameMode() const;
};
