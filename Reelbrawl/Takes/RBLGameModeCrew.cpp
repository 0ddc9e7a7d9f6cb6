/*
 * Gathers what the cutting room works with around the start mark: a render target for the monitor,
 * a hidden double of the lead and a starting set of cameras. Each piece is checked separately and
 * made only when it is missing, so a repeated call keeps what already stands. Without a world
 * nothing is made.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"

#include "Render/TextureRenderTarget2D.h"

#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"

#include <array>

namespace
{
constexpr std::uint32_t MonitorWidth = 1280;
constexpr std::uint32_t MonitorHeight = 720;

struct FDefaultCamera
{
    FVector Offset; // from the action area's centre, cm
    float FollowBlend;
};
constexpr std::array<FDefaultCamera, 3> DefaultCameras{{
    {FVector(-100.0, 75.0, 185.0), 0.35f},
    {FVector(-100.0, -75.0, 185.0), 0.75f},
    {FVector(-150.0, 0.0, 235.0), 0.5f},
}};
// Where the test cast's first camera stands, from the centre.
constexpr FVector TestCastCameraOffset(230.0, 130.0, 135.0);
constexpr int32_t FollowTheLead = 1;

FActorSpawnParameters AlwaysSpawn()
{
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    return Params;
}
} // namespace

void ARBLGameMode::EnsureCrew()
{
    UWorld* World = GetWorld();
    if (!World)
    {
        return;
    }
    const FVector Center = StartMark.GetLocation();

    if (!MonitorTarget)
    {
        MonitorTarget = NewObject<UTextureRenderTarget2D>(this);
        if (MonitorTarget)
        {
            MonitorTarget->ClearColor = FLinearColor(0.f, 0.f, 0.f, 1.f);
            MonitorTarget->InitCustomFormat(MonitorWidth, MonitorHeight, RTF_RGBA8_SRGB, false);
            MonitorTarget->UpdateResourceImmediate(true);
        }
    }

    if (!LeadDouble.IsValid())
    {
        ARBLLeadDouble* Double =
            World->SpawnActor<ARBLLeadDouble>(StaticClass<ARBLLeadDouble>(), FTransform(Center), AlwaysSpawn());
        if (Double)
        {
            if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
            {
                Time->RegisterActor(Double);
            }
            Double->SetShown(false);
            LeadDouble = Double;
        }
    }

    // One living camera is enough to keep the set as it stands, including cameras added or removed
    // since. Only when none is left are the stale weak pointers cleared and the defaults spawned
    // again.
    bool bHasCamera = false;
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        bHasCamera = bHasCamera || Camera.IsValid();
    }
    if (bHasCamera)
    {
        return;
    }
    Cameras.clear();
    const bool bTestCast = bAutoPlay && FParse::Param(FCommandLine::Get(), "RBLTestCast");
    for (const FDefaultCamera& Default : DefaultCameras)
    {
        ARBLMovieCamera* Camera = World->SpawnActor<ARBLMovieCamera>(
            StaticClass<ARBLMovieCamera>(), FTransform(Center + Default.Offset), AlwaysSpawn());
        if (!Camera)
        {
            continue;
        }
        // The index is the list size before the append, so a failed spawn leaves no gap: if the
        // second default fails, the third becomes index 1.
        Camera->CameraIndex = static_cast<int32_t>(Cameras.size());
        Camera->FollowBlend = Default.FollowBlend;
        if (bTestCast)
        {
            Camera->FollowMode = FollowTheLead;
            // The list is empty until the first spawn succeeds, so only that camera moves to the
            // test cast's position.
            if (Cameras.empty())
            {
                Camera->SetActorLocation(Center + TestCastCameraOffset);
            }
        }
        Cameras.emplace_back(Camera);
    }
}
