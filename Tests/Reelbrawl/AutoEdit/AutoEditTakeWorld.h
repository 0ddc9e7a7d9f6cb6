#pragma once

#include "Support/GameTestWorld.h"

#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <string>

class ARBLEnemy;
class ARBLGameMode;
class ARBLTakeCache;
struct FRBLEditPlan;

// A 5 s take shot through the real game mode and take cache at 90 frames per second (time scale
// forced 1), on a stage with a wall just beside the lead on its right (+Y), so only the other side
// of the action line has a view of the fight:
//   the lead stands on the mark at the origin, facing +X;
//   Alpha  at (300, -300) is killed at frame 180 (about 2.0 s) and lies down;
//   Bravo  at (500, 0) is killed at frame 288 (about 3.2 s) and lies down;
//   Charlie at (600, -150) is hidden until frame 90 (about 1.0 s), then stands: the entrance;
//   the lead fires once at frame 225 (about 2.5 s).
// The cast is posed by the script (their own behaviour is off), so the take is the same every time.
class FAutoEditTakeTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;
    // Starts the renderer with the game (headless picture tests turn it off: the suite starts one).
    virtual bool StartsRenderer() const { return true; }

    static constexpr int TakeFrames = 450;
    static constexpr int AlphaKillFrame = 180;
    static constexpr int BravoKillFrame = 288;
    static constexpr int CharlieEntersFrame = 90;
    static constexpr int ShotFrame = 225;

    // Opens the stage and runs its first frame.
    void OpenStage();
    // Shoots the take to its wrap.
    void ShootTake();
    // OpenStage, ShootTake, then the cutting room's phase (the room itself is not built).
    void ShootAndEnterCutting();

    ARBLGameMode* GameMode() const;
    ARBLTakeCache* Cache() const;

    std::array<ARBLEnemy*, 3> Cast{}; // Alpha, Bravo, Charlie
    // Where the cast stand (their capsules' centres, 92 cm above the floor).
    std::array<FVector, 3> Marks{FVector(300.0, -300.0, 92.0), FVector(500.0, 0.0, 92.0), FVector(600.0, -150.0, 92.0)};
};

// Field-by-field, exact comparison of two plans (the planner promises the same plan, bit for bit).
void ExpectSamePlan(const FRBLEditPlan& Expected, const FRBLEditPlan& Actual);
