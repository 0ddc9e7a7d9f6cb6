/*
 * Starts and stops rendering for the process, and passes later queries on to the frame, the device
 * or the scene renderer. Startup registers the classes, stores the parameters, creates the device
 * if there is none, and hooks FRenderFrame into the engine's begin and end of frame; from then on
 * the hooks drive the drawing. Shutdown takes this down in the order hooks, stereo, GPU resources,
 * device. The hook handles, the parameters and the last error sit in one state object that
 * outlives a shutdown, so Startup can run again.
 */
#include "Render/RenderModule.h"

#include "Image/PngCodec.h"
#include "Render/CameraComponent.h"
#include "Render/Canvas.h"
#include "Render/Emitter.h"
#include "Render/Font.h"
#include "Render/LightActors.h"
#include "Render/LightComponent.h"
#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/PoseableMeshComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/ScreenshotRequest.h"
#include "Render/SkyAtmosphere.h"
#include "Render/SkyLightComponent.h"
#include "Render/TextRenderComponent.h"
#include "Render/Texture2D.h"
#include "Render/TextureRenderTarget2D.h"
#include "RenderDevice.h"
#include "RenderFrame.h"
#include "Scene/SceneRenderer.h"
#include "Stereo/StereoRenderer.h"

#include "World/EngineHooks.h"
#include "World/ProcessStatics.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"

#include <algorithm>

namespace
{
// The two handles are valid only while the hooks are installed, and that is how Startup knows not
// to add a second pair.
struct FModuleState
{
    FRenderStartupParams Params;
    std::string LastError;
    FDelegateHandle BeginFrame;
    FDelegateHandle EndFrame;
    bool bClassesRegistered = false;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// files are constructed.
FModuleState& State()
{
    static FModuleState Module;
    return Module;
}

// The class objects StaticClass returns are dropped: the calls are made for their side effect.
// Shutdown leaves the flag set, so a second Startup skips the whole list and does not register the
// test reset twice.
void RegisterClasses()
{
    if (State().bClassesRegistered)
    {
        return;
    }
    State().bClassesRegistered = true;
    // A pending screenshot does not outlive a test.
    FProcessStatics::RegisterTestReset("Render", [] { FScreenshotRequest::Reset(); });
    StaticClass<UFont>();
    StaticClass<UTextRenderComponent>();
    StaticClass<UCameraComponent>();
    StaticClass<USceneCaptureComponent2D>();
    StaticClass<UTextureRenderTarget2D>();
    StaticClass<UTexture2D>();
    StaticClass<UTextureCube>();
    StaticClass<UProceduralMeshComponent>();
    StaticClass<UPoseableMeshComponent>();
    StaticClass<ULightComponentBase>();
    StaticClass<ULightComponent>();
    StaticClass<UDirectionalLightComponent>();
    StaticClass<USkyLightComponent>();
    StaticClass<ALight>();
    StaticClass<ADirectionalLight>();
    StaticClass<ASkyLight>();
    StaticClass<USkyAtmosphereComponent>();
    StaticClass<ASkyAtmosphere>();
    StaticClass<UParticleSystem>();
    StaticClass<UParticleEmitter>();
    StaticClass<UParticleLODLevel>();
    StaticClass<UParticleModuleRequired>();
    StaticClass<UParticleModuleSpawn>();
    StaticClass<UParticleModuleLifetime>();
    StaticClass<UParticleModuleLocation>();
    StaticClass<UParticleModuleVelocity>();
    StaticClass<UParticleModuleAcceleration>();
    StaticClass<UParticleModuleDrag>();
    StaticClass<UParticleModuleSize>();
    StaticClass<UParticleModuleSizeMultiplyLife>();
    StaticClass<UParticleModuleColor>();
    StaticClass<UParticleModuleColorOverLife>();
    StaticClass<UParticleModuleRotation>();
    StaticClass<UParticleModuleTypeDataMesh>();
    StaticClass<UParticleSystemComponent>();
    StaticClass<AEmitter>();
    StaticClass<UCanvas>();
}
} // namespace

// Changes only what the command line names and leaves the other parameters as they came in. Where
// both switches of a pair are given the later test wins: "windowed" beats "fullscreen", and
// "novsync" beats "vsync".
void FRenderModule::ApplyCommandLine(const std::string& CommandLine, FRenderStartupParams& InOutParams)
{
    if (FParse::Param(CommandLine, "fullscreen"))
    {
        InOutParams.bFullscreen = true;
    }
    if (FParse::Param(CommandLine, "windowed"))
    {
        InOutParams.bFullscreen = false;
    }
    int32_t Value = 0;
    // Zero and negative sizes are ignored and positive ones are brought into range: ResX=100 gives
    // 320, ResX=10000 gives 8192, and ResX=0 keeps the caller's width.
    if (FParse::Value(CommandLine, "ResX=", Value) && Value > 0)
    {
        InOutParams.Width = std::clamp(Value, 320, 8192);
    }
    if (FParse::Value(CommandLine, "ResY=", Value) && Value > 0)
    {
        InOutParams.Height = std::clamp(Value, 320, 8192);
    }
    // Positions are taken as given, negative ones included, since a desktop can extend to the left
    // of or above the main monitor.
    if (FParse::Value(CommandLine, "WinX=", Value))
    {
        InOutParams.WindowX = Value;
    }
    if (FParse::Value(CommandLine, "WinY=", Value))
    {
        InOutParams.WindowY = Value;
    }
    if (FParse::Param(CommandLine, "vsync"))
    {
        InOutParams.bVSync = true;
    }
    if (FParse::Param(CommandLine, "novsync"))
    {
        InOutParams.bVSync = false;
    }
}

// Returns false only when the device can't be created, with the reason left for GetLastError.
// Calling it again while a device runs keeps that device and its window, but still applies the new
// view size, headless flag and render scale.
bool FRenderModule::Startup(const FRenderStartupParams& InParams)
{
    RegisterClasses();
    FModuleState& Module = State();
    FRenderStartupParams Params = InParams;
    // Only a windowed start listens to the command line; in the other modes the caller's values
    // stand.
    if (Params.Mode == ERenderMode::Window)
    {
        ApplyCommandLine(FCommandLine::Get(), Params);
    }
    Module.Params = Params;
    Module.LastError.clear();
    // This mode succeeds without creating a device, adding hooks or installing stereo.
    if (Params.Mode == ERenderMode::None)
    {
        return true;
    }
    // The window settings matter only at creation: with a device already there, a new title, size
    // or position has no effect on its window.
    if (!FRenderDevice::Get())
    {
        std::string Error;
        FWindowSettings Window;
        Window.Title = Params.Title;
        Window.Width = Params.Width;
        Window.Height = Params.Height;
        Window.X = Params.WindowX;
        Window.Y = Params.WindowY;
        Window.bVSync = Params.bVSync;
        Window.bFullscreen = Params.bFullscreen;
        // A failure leaves before the hooks are added, so this call sets up no frame callbacks
        // that would run without a device.
        if (!FRenderDevice::Create(Params.Mode == ERenderMode::Window, Window, Error))
        {
            Module.LastError = Error;
            return false;
        }
    }
    // The end-of-frame handle stands for both, as the two hooks are added together here and
    // removed together in Shutdown.
    if (!Module.EndFrame.IsValid())
    {
        Module.BeginFrame = FEngineHooks::AddBeginFrameCallback([](float) { FRenderFrame::BeginFrame(); });
        Module.EndFrame = FEngineHooks::AddEndFrameCallback([](UWorld* World, float DeltaSeconds)
                                                            { FRenderFrame::EndFrame(World, DeltaSeconds); });
    }
    // Kept outside the device check so that a repeated Startup can change these settings too.
    FRenderFrame::Configure(Params.Width, Params.Height, Params.bDrawGameViewHeadless);
    FRenderFrame::SetRenderScale(Params.RenderScale);
    // A running headset gets the game view per eye.
    FStereoRendering::Install();
    return true;
}

// The hooks go first, so no frame callback can reach the device while it is being taken down.
// Handles and device are tested before use, which lets this run after a start that failed or made
// no device.
void FRenderModule::Shutdown()
{
    FModuleState& Module = State();
    if (Module.BeginFrame.IsValid())
    {
        FEngineHooks::RemoveCallback(Module.BeginFrame);
        // Without the reset the handle would still count as valid, and the next Startup would not
        // add its hooks.
        Module.BeginFrame.Reset();
    }
    if (Module.EndFrame.IsValid())
    {
        FEngineHooks::RemoveCallback(Module.EndFrame);
        Module.EndFrame.Reset();
    }
    FStereoRendering::Uninstall();
    if (FRenderDevice::Get())
    {
        // GPU objects have to be freed with their context current, and before the device that owns
        // the context is destroyed below.
        FRenderDevice::Get()->GetContext().MakeCurrent();
        FRenderFrame::Release();
        FSceneRenderer::Get().Release();
    }
    FRenderDevice::Destroy();
}

void FRenderModule::SetRenderScale(float Scale)
{
    FRenderFrame::SetRenderScale(Scale);
}

float FRenderModule::GetRenderScale()
{
    return FRenderFrame::GetRenderScale();
}

// True for a headless device as well; IsWindowed tells the two apart.
bool FRenderModule::IsRendering()
{
    return FRenderDevice::Get() != nullptr;
}

bool FRenderModule::IsWindowed()
{
    FRenderDevice* Device = FRenderDevice::Get();
    return Device && Device->IsWindowed();
}

// The reference points into the shared state, and the next Startup clears or replaces the text, so
// copy it if it has to last.
const std::string& FRenderModule::GetLastError()
{
    return State().LastError;
}

// Gives an empty string while there is no device.
std::string FRenderModule::GetRendererName()
{
    FRenderDevice* Device = FRenderDevice::Get();
    return Device ? Device->GetContext().GetRendererName() : std::string();
}

unsigned long long FRenderModule::GetFramesDrawn()
{
    return FRenderFrame::GetFramesDrawn();
}

int FRenderModule::GetLastSceneDrawCount()
{
    return FSceneRenderer::Get().GetLastDrawCount();
}

int FRenderModule::GetSceneColorTargetsMade()
{
    return FSceneRenderer::Get().GetSceneColorCreateCount();
}

bool FRenderModule::ReadGameViewPixels(std::vector<FColor>& OutPixels, int& OutWidth, int& OutHeight)
{
    return FRenderFrame::ReadGameView(OutPixels, OutWidth, OutHeight);
}
