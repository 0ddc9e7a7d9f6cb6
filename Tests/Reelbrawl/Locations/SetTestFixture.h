#pragma once

#include "Support/GameTestWorld.h"
#include "Support/HeadlessPictures.h"

#include "Core/Color.h"
#include "Core/Rotator.h"

#include "Locations/RBLGenParams.h"
#include "Locations/RBLLocationPlan.h"

#include <string>
#include <vector>

class AActor;
class ARBLSetInfo;

// A headless game with physics and the game module whose level is bare (no game mode unless
// asked): the set spawner builds plans into it. Kits come from the content folder in force.
class FSetTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;
    // The game's command line for the test.
    virtual std::string GetCommandLine() const { return "-RBLNoLogos"; }

    // Opens an empty level named L_SetTest (asserting that it opened).
    void OpenBareLevel();
    // Generates the plan of the parameters and builds it into the open level, stepping one frame.
    ARBLSetInfo* BuildPlan(const FRBLGenParams& Params, FRBLLocationPlan& OutPlan);

    // The actor named Name (exact), or null.
    AActor* FindActor(const std::string& Name) const;
    // Actors whose names begin with Prefix.
    std::vector<AActor*> ActorsWithPrefix(const std::string& Prefix) const;
};

// The same, drawn: the renderer runs headless for the suite (a picture test fails without GL).
class FSetPictureTest : public THeadlessPictures<FSetTest, 320, 180>
{
protected:
    // Renders Width x Height from Location along Rotation (FOV in degrees) into OutPixels and, when
    // PngName is not empty, a PNG in the working folder. False without a renderer.
    bool Capture(const FVector& Location, const FRotator& Rotation, float Fov, int Width, int Height,
                 std::vector<FColor>& OutPixels, const std::string& PngName = "");
};

// Generator parameters of one table row: a seed, theme and depth, a forced shape (-1 none).
FRBLGenParams RBLTestParams(int32_t Seed, ERBLTheme Theme, int32_t Depth, int32_t Shape = -1);
