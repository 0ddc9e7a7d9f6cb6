/*
 * Runs the shared steps of the set tests: opens a bare level, generates a plan, builds it into the
 * world, finds the resulting actors by name and draws them to pixels. OpenBareLevel comes before
 * BuildPlan, since the set is spawned into the world that is open at that moment. Capture works on
 * the same world and destroys its camera afterwards.
 */
#include "SetTestFixture.h"

#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLSetInfo.h"
#include "Locations/RBLSetSpawner.h"

#include "SceneFlow/RBLGameModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/ImageUtils.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/ActorIterator.h"

#include "Core/FileUtil.h"
#include "Core/StringUtil.h"

#include <filesystem>

FGameTestOptions FSetTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.FixedDeltaSeconds = 1.0 / 60.0;
    Options.CommandLine = GetCommandLine();
    Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
    return Options;
}

void FSetTest::OpenBareLevel()
{
    ASSERT_TRUE(Game().OpenMapJson(R"({"version": 1, "gravityZ": -980, "actors": []})", "/Game/Test/L_SetTest"))
        << Game().GetLastError();
}

ARBLSetInfo* FSetTest::BuildPlan(const FRBLGenParams& Params, FRBLLocationPlan& OutPlan)
{
    RBLGeneratePlan(OutPlan, Params);
    ARBLSetInfo* Info = RBLBuildSet(GetWorld(), OutPlan);
    // One frame runs before the caller looks at the world, so checks see the set after a tick.
    Game().Step(1);
    return Info;
}

AActor* FSetTest::FindActor(const std::string& Name) const
{
    for (TActorIterator<AActor> It(GetWorld()); It; ++It)
    {
        if (It->GetName() == Name)
        {
            return *It;
        }
    }
    return nullptr;
}

std::vector<AActor*> FSetTest::ActorsWithPrefix(const std::string& Prefix) const
{
    std::vector<AActor*> Out;
    for (TActorIterator<AActor> It(GetWorld()); It; ++It)
    {
        if (FStringUtil::StartsWith(It->GetName(), Prefix))
        {
            Out.push_back(*It);
        }
    }
    return Out;
}

FRBLGenParams RBLTestParams(int32_t Seed, ERBLTheme Theme, int32_t Depth, int32_t Shape)
{
    FRBLGenParams Params;
    Params.seed = Seed;
    Params.theme = Theme;
    Params.depth = Depth;
    // The location runs one behind the depth: depth 1 gives 0, depth 3 gives 2.
    Params.location = Depth - 1;
    Params.shape = Shape;
    return Params;
}

bool FSetPictureTest::Capture(const FVector& Location, const FRotator& Rotation, float Fov, int Width, int Height,
                              std::vector<FColor>& OutPixels, const std::string& PngName)
{
    // Cleared before the first return, so a failed call can't leave pixels of an earlier picture
    // for the caller to measure.
    OutPixels.clear();
    if (!bRendering)
    {
        return false;
    }
    AActor* Camera = GetWorld()->SpawnActor<AActor>(Location, Rotation);
    USceneCaptureComponent2D* Capture = NewObject<USceneCaptureComponent2D>(Camera);
    Camera->SetRootComponent(Capture);
    Capture->RegisterComponent();
    Capture->SetWorldLocationAndRotation(Location, Rotation);
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(Camera);
    // Opaque black marks pixels nothing was drawn on; the picture tests count exact black as
    // holes, so another clear colour would hide them.
    Target->ClearColor = FLinearColor(0.f, 0.f, 0.f, 1.f);
    Target->InitAutoFormat(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height));
    Capture->TextureTarget = Target;
    Capture->FOVAngle = Fov;
    Capture->CaptureSource = SCS_FinalColorLDR;
    Capture->CaptureScene();
    FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
    const bool bRead = Resource && Resource->ReadPixels(OutPixels);
    // The file is a by-product: failing to compress or save it does not change the result, which
    // tells only whether pixels were read.
    if (bRead && !PngName.empty())
    {
        std::vector<uint8_t> Png;
        if (FImageUtils::PNGCompressImageArray(Width, Height, OutPixels, Png))
        {
            FFileUtil::SaveBytesToFile((std::filesystem::current_path() / PngName).string(), Png);
        }
    }
    Camera->Destroy();
    return bRead;
}
