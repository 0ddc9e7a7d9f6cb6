#pragma once

#include "Support/GameTestWorld.h"
#include "Support/HeadlessPictures.h"

#include "Core/Color.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <string>
#include <vector>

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

// The same stage, drawn: the render module runs headless for the suite (tests skip without a GL
// context) and Capture films the world from a point into a picture kept in the test's folder.
class FSetPiecePictureTest : public THeadlessPictures<FSetPieceTest, 320, 180>
{
protected:
    // A key light and a sky light for the stage's lit materials (as JSON actors, each followed by
    // a comma).
    static std::string Lights();
    // Renders Width x Height from Location looking along Rotation with a FOV of Fov degrees; writes
    // the picture as PngName (when not empty) in the working folder. False without a renderer.
    bool Capture(const FVector& Location, const FRotator& Rotation, float Fov, int Width, int Height,
                 std::vector<FColor>& OutPixels, const std::string& PngName = "");
};
