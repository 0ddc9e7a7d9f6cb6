#pragma once

#include "Support/GameTestWorld.h"

#include "Core/Vector.h"

#include <string>

class ARBLGameMode;
class ARBLPlayerPawn;
class ARBLSceneActor;
class URBLTimeSubsystem;

// A headless game on the test stage with the game module started and no logos; scripted input
// as the automated play gives it (right trigger, right grip, start, an aim point).
class FTakeFlowTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;

    // Opens the test stage and runs its first Tick (asserting both).
    void OpenTestStage();

    ARBLGameMode* GameMode() const;
    ARBLPlayerPawn* Pawn() const;
    URBLTimeSubsystem* Time() const;
    // The scene piece of that object name; null when there is none.
    ARBLSceneActor* Piece(const std::string& Name) const;

    // Holds the motion at full every frame from now on (the film then runs at full speed).
    void HoldFullMotion();
    // The buttons held (and the aim) for one frame; the game mode reads them in the next frame.
    void Hold(bool bTrigger, bool bGrip, bool bStart, bool bAim = false, const FVector& AimAt = FVector::ZeroVector);
    // A press: held for one frame, released in the next, so the game mode sees it once.
    void Press(bool bTrigger, bool bGrip, bool bStart, bool bAim = false, const FVector& AimAt = FVector::ZeroVector);
    // Steps frames until the phase is reached, at most MaxSeconds of world time; true when reached.
    bool StepUntilPhase(uint8_t Phase, double MaxSeconds);
    // The centre of a piece's edit bounds.
    static FVector BoundsCenter(const ARBLSceneActor& Piece);

    // Where the lead aims from the mark to point at a piece of the stage and at nothing nearer
    // along the ray (the items stand in 100 cm cubes until they have models, so the bottle on the
    // crate and the glass pane before the gunman are avoided).
    static constexpr FVector CrateAim = FVector(900.0, -180.0, 10.0);
    static constexpr FVector GlassAim = FVector(1400.0, 0.0, 110.0);
    static constexpr FVector BarrelAim = FVector(1700.0, -200.0, 50.0);
    static constexpr FVector RiflemanAim = FVector(2400.0, -150.0, 0.0);
    static constexpr FVector GunmanAim = FVector(2000.0, 145.0, 0.0);
    static constexpr FVector AheadAim = FVector(3000.0, 0.0, 165.0);
    static constexpr FVector TableAim = FVector(600.0, 240.0, 40.0); // its far end, clear of the items on it
};
