/*
 * Starts a headless game on the test stage and drives it through scripted input, one fixed frame
 * at a time. The lookups go through the current world on every call, so they follow a newly opened
 * map. OpenTestStage has to run before Piece, Hold, Press or StepUntilPhase, which use the game
 * mode or the pawn without a null check.
 */
#include "TakeFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Player/RBLPlayerPawn.h"

#include "Physics/PhysicsModule.h"

FGameTestOptions FTakeFlowTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.CommandLine = "-RBLNoLogos";
    Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
    return Options;
}

void FTakeFlowTest::OpenTestStage()
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << "skipped: " << GetWorld()->GetLoadReport().Skipped.front();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_NE(Pawn(), nullptr);
    ASSERT_TRUE(GameMode()->bSceneStarted);
}

ARBLGameMode* FTakeFlowTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

ARBLPlayerPawn* FTakeFlowTest::Pawn() const
{
    return RBLGetPlayerPawn(GetWorld());
}

URBLTimeSubsystem* FTakeFlowTest::Time() const
{
    return URBLTimeSubsystem::Get(GetWorld());
}

ARBLSceneActor* FTakeFlowTest::Piece(const std::string& Name) const
{
    // Pieces are held weakly, so a destroyed one is skipped. The first match by name wins.
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : GameMode()->SceneActors)
    {
        if (Weak.IsValid() && Weak->GetName() == Name)
        {
            return Weak.Get();
        }
    }
    return nullptr;
}

void FTakeFlowTest::HoldFullMotion()
{
    // The world is looked up each frame: a test that opens the map again gets a new one.
    Game().SetBeforeFrame(
        [this](int64_t)
        {
            if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(GetWorld()))
            {
                // A pulse of 0.1 s spans about nine frames at 90 per second, so renewing it every
                // frame leaves no gap.
                Time->PulseMotion(0.1f, 1.f);
            }
        });
}

void FTakeFlowTest::Hold(bool bTrigger, bool bGrip, bool bStart, bool bAim, const FVector& AimAt)
{
    Pawn()->SetScriptedInput(bTrigger, bGrip, bStart, bAim, AimAt);
    Game().Step(1);
}

void FTakeFlowTest::Press(bool bTrigger, bool bGrip, bool bStart, bool bAim, const FVector& AimAt)
{
    Hold(bTrigger, bGrip, bStart, bAim, AimAt);
    // Input is read a frame late, so the press takes effect during this second step and a test can
    // check its result right after the call. The aim stays on, so the ray does not jump.
    Hold(false, false, false, bAim, AimAt);
}

bool FTakeFlowTest::StepUntilPhase(uint8_t Phase, double MaxSeconds)
{
    // The extra frame makes up for the fraction that the cast cuts off.
    const int Frames = static_cast<int>(MaxSeconds / Game().GetFixedDeltaSeconds()) + 1;
    for (int Frame = 0; Frame < Frames; ++Frame)
    {
        if (static_cast<uint8_t>(GameMode()->Phase) == Phase)
        {
            return true;
        }
        Game().Step(1);
    }
    // The last step may be the one that reaches the phase, so it is checked once more.
    return static_cast<uint8_t>(GameMode()->Phase) == Phase;
}

FVector FTakeFlowTest::BoundsCenter(const ARBLSceneActor& Piece)
{
    return Piece.GetEditBounds().GetCenter();
}
