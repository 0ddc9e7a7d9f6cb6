/*
 * Starts the headless game with physics and the game module and gives tests their shortcuts into
 * it. The accessors look up the current world at each call, so pointers have to be fetched again
 * after another map opens.
 */
#include "SceneFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Physics/PhysicsModule.h"

FGameTestOptions FSceneFlowTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.CommandLine = GetCommandLine();
    Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
    return Options;
}

void FSceneFlowTest::OpenTestStage(const char* Options)
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage", Options)) << Game().GetLastError();
    // The message is evaluated only on failure, when the report lists something to show.
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << "skipped: " << GetWorld()->GetLoadReport().Skipped.front();
}

ARBLGameMode* FSceneFlowTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

ARBLPlayerPawn* FSceneFlowTest::Pawn() const
{
    return RBLGetPlayerPawn(GetWorld());
}

URBLTimeSubsystem* FSceneFlowTest::Time() const
{
    return URBLTimeSubsystem::Get(GetWorld());
}
