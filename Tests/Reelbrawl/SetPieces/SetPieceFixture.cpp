#include "SetPieceFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"

#include "Physics/PhysicsModule.h"

FGameTestOptions FSetPieceTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.FixedDeltaSeconds = 1.0 / 60.0;
    Options.CommandLine = GetCommandLine();
    Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
    return Options;
}

void FSetPieceTest::OpenStage(bool bGameMode, const std::string& ExtraActors)
{
    std::string Json = "{\"version\": 1,";
    if (bGameMode)
    {
        Json += "\"gameMode\": \"RBLGameMode\",";
    }
    Json += "\"gravityZ\": -980, \"actors\": [" + ExtraActors +
            "{\"class\": \"StaticMeshActor\", \"name\": \"Floor\", \"location\": [0, 0, -5],"
            " \"scale\": [40, 40, 0.1], \"components\": {\"StaticMeshComponent0\":"
            " {\"StaticMesh\": \"/Engine/BasicShapes/Cube.Cube\"}}},"
            "{\"class\": \"PlayerStart\", \"name\": \"Start\", \"location\": [-600, 0, 30]}]}";
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_SetPieces")) << Game().GetLastError();
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << "skipped: " << GetWorld()->GetLoadReport().Skipped.front();
}

ARBLGameMode* FSetPieceTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}
