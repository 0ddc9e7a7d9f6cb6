/*
 * Runs the rendering side of a frame: window events at its start, then scene captures, the main
 * view, screenshots and presentation at its end. The main view is always drawn into an offscreen
 * target, which is then written to a file, shown in the window or read back by ReadGameView.
 * Settings, target and counters live in one static state shared by all the methods, so a changed
 * size or scale takes effect at the next EndFrame. Without a render device the frame methods do
 * nothing.
 */
#include "RenderFrame.h"

#include "Image/PngCodec.h"
#include "Render/CameraComponent.h"
#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/ScreenshotRequest.h"
#include "Render/WindowEvents.h"
#include "RenderDevice.h"
#include "Scene/SceneRenderer.h"
#include "Stereo/StereoRenderer.h"

#include "World/Actor.h"
#include "World/Engine.h"
#include "World/Pawn.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/World.h"

#include "Core/FileUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// ViewWidth and ViewHeight count only without a window, and RenderScale only with one.
// bGameViewDrawn tells whether GameView has held a finished picture since the last Release.
struct FFrameState
{
    int ViewWidth = 1280;
    int ViewHeight = 720;
    bool bDrawHeadless = false;
    float RenderScale = 1.f;
    FGpuRenderTarget GameView;
    bool bGameViewDrawn = false;
    unsigned long long FramesDrawn = 0;
};

FFrameState& State()
{
    static FFrameState Frame;
    return Frame;
}

// The outcome is reported whether reading, encoding or saving failed or all went well, so each
// request taken up gets an answer.
void WriteScreenshot(const std::string& Path, const FGpuRenderTarget& View)
{
    std::vector<uint8_t> Bgra;
    bool bOk = View.ReadBgra8(Bgra);
    if (bOk)
    {
        // BGRA to RGBA, opaque.
        for (size_t I = 0; I + 3 < Bgra.size(); I += 4)
        {
            // For example the bytes 10, 20, 30, 0 become 30, 20, 10, 255.
            std::swap(Bgra[I], Bgra[I + 2]);
            Bgra[I + 3] = 255;
        }
        std::vector<uint8_t> Png;
        bOk = RBLEncodePngRGBA(View.GetWidth(), View.GetHeight(), Bgra.data(), Png);
        // Whole or not at all (folders made): a crash mid-write never leaves a cut picture.
        bOk = bOk && FFileUtil::SaveAtomic(Path, Png.data(), Png.size());
    }
    RBLNoteScreenshotWritten(Path, bOk);
}

// The game view into the window, whose first row is its bottom. At the window's size its encoded
// bytes are copied as they are; a smaller view is stretched through the plain final pass, which
// filters in linear light.
void PresentGameView(FRenderDevice& Device, const FGpuRenderTarget& View, int WindowWidth, int WindowHeight)
{
    // The view's bytes are already sRGB encoded, and the final pass encodes in its shader, so
    // conversion by the framebuffer would encode a second time.
    glDisable(GL_FRAMEBUFFER_SRGB);
    if (View.GetWidth() == WindowWidth && View.GetHeight() == WindowHeight)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, View.GetFramebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The destination runs from WindowHeight down to 0, which turns the picture over: the
        // view's row 0 lands at the top of the window.
        glBlitFramebuffer(0, 0, WindowWidth, WindowHeight, 0, WindowHeight, WindowWidth, 0, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    else
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, WindowWidth, WindowHeight);
        FPostSettings Plain;
        Device.DrawPost(View.GetColorTexture(), WindowWidth, WindowHeight, Plain, true, true);
    }
    Device.GetContext().Present();
}
} // namespace

// Sizes are held to 16 through 8192, so 0 becomes 16 and 10000 becomes 8192.
void FRenderFrame::Configure(int ViewWidth, int ViewHeight, bool bDrawGameViewHeadless)
{
    State().ViewWidth = std::clamp(ViewWidth, 16, 8192);
    State().ViewHeight = std::clamp(ViewHeight, 16, 8192);
    State().bDrawHeadless = bDrawGameViewHeadless;
}

void FRenderFrame::SetRenderScale(float Scale)
{
    // NaN falls to the smallest scale.
    State().RenderScale = Scale >= 1.f                             ? 1.f
                          : Scale >= FRenderModule::MinRenderScale ? Scale
                                                                   : FRenderModule::MinRenderScale;
}

float FRenderFrame::GetRenderScale()
{
    return State().RenderScale;
}

void FRenderFrame::BeginFrame()
{
    FRenderDevice* Device = FRenderDevice::Get();
    if (!Device || !Device->IsWindowed())
    {
        return;
    }
    Device->GetContext().PumpEvents();
    if (FWindowEvents::ConsumeCloseRequest() && GEngine)
    {
        GEngine->RequestExit();
    }
}

// Picks the view in order: the camera manager's target, the controller's pawn, the first valid
// actor with a camera component, and last a fixed point 170 units up. Both outputs are reset
// first, so nothing the caller put in them survives.
void FRenderFrame::ComputeMainView(UWorld& World, float DeltaSeconds, FMinimalViewInfo& OutView, FPostSettings& OutPost)
{
    OutView = FMinimalViewInfo();
    OutPost = FPostSettings();
    APlayerController* Controller = World.GetFirstPlayerController();
    APlayerCameraManager* CameraManager = Controller ? Controller->PlayerCameraManager : nullptr;
    AActor* Target = CameraManager ? CameraManager->GetViewTarget() : nullptr;
    if (!IsValid(Target) && Controller)
    {
        Target = Controller->GetPawn();
    }
    if (!IsValid(Target))
    {
        // Target may be non-null but no longer valid here. Clearing it keeps that pointer from
        // reaching RBLCalcActorView when the search finds nothing.
        Target = nullptr;
        for (AActor* Actor : World.GetActorList())
        {
            if (IsValid(Actor) && Actor->FindComponentByClass<UCameraComponent>())
            {
                Target = Actor;
                break;
            }
        }
    }
    if (Target)
    {
        RBLCalcActorView(Target, DeltaSeconds, OutView);
    }
    else
    {
        OutView.Location = FVector(0.0, 0.0, 170.0);
    }
    if (CameraManager)
    {
        // The cache is updated for the fallback views too, so it matches what is drawn.
        CameraManager->SetCameraCache(OutView.Location, OutView.Rotation, OutView.FOV);
        if (CameraManager->bEnableFading)
        {
            // Only the three colour channels are copied; the fourth keeps its default of 1. With
            // fading disabled the amount stays 0.
            OutPost.FadeAmount = std::clamp(CameraManager->FadeAmount, 0.f, 1.f);
            OutPost.FadeColor[0] = CameraManager->FadeColor.R;
            OutPost.FadeColor[1] = CameraManager->FadeColor.G;
            OutPost.FadeColor[2] = CameraManager->FadeColor.B;
        }
    }
    RBLApplyPostSettings(OutView.PostProcessSettings, OutView.PostProcessBlendWeight, OutPost);
}

// A null World still starts the renderer's frame and is passed on to stereo, but no capture or
// main view is drawn.
void FRenderFrame::EndFrame(UWorld* World, float DeltaSeconds)
{
    FRenderDevice* Device = FRenderDevice::Get();
    if (!Device)
    {
        return;
    }
    FFrameState& Frame = State();
    FSceneRenderer& Renderer = FSceneRenderer::Get();
    Device->GetContext().MakeCurrent();
    Renderer.BeginFrame();
    FStereoRendering::SetFrameWorld(World, DeltaSeconds);

    const bool bWindow = Device->IsWindowed();
    const bool bScreenshot = FScreenshotRequest::IsScreenshotRequested();
    // Without a window the main view is skipped unless Configure asked for it or a screenshot is
    // waiting. Captures can still run in such a frame.
    const bool bDrawView = bWindow || Frame.bDrawHeadless || bScreenshot;
    if (World)
    {
        // Scene captures that are due, in spawn order.
        for (AActor* Actor : World->GetActorList())
        {
            if (!IsValid(Actor))
            {
                continue;
            }
            for (UActorComponent* Component : Actor->GetComponents())
            {
                auto* Capture = dynamic_cast<USceneCaptureComponent2D*>(Component);
                // ConsumeCaptureRequest stands last because it uses up the request: a component
                // that is unregistered or lacks a target keeps its request for a later frame.
                // Captures come before the main view, so their targets are filled by the time it
                // is drawn.
                if (Capture && IsValid(Capture) && Capture->IsRegistered() && Capture->TextureTarget &&
                    Capture->ConsumeCaptureRequest(bDrawView))
                {
                    Capture->CaptureScene();
                }
            }
        }
    }

    if (World && bDrawView)
    {
        int Width = Frame.ViewWidth;
        int Height = Frame.ViewHeight;
        int WindowWidth = 0;
        int WindowHeight = 0;
        if (bWindow)
        {
            Device->GetContext().GetDrawableSize(WindowWidth, WindowHeight);
            // A drawable size can be 0, for instance when minimised; the floor of 16 keeps the
            // target creation and the aspect division valid.
            WindowWidth = std::max(WindowWidth, 16);
            WindowHeight = std::max(WindowHeight, 16);
            // At scale 0.75 a 1920 by 1080 window gives a 1440 by 810 view. At scale 1 the sizes
            // are equal and PresentGameView copies without filtering.
            Width = std::max(static_cast<int>(std::lround(WindowWidth * Frame.RenderScale)), 16);
            Height = std::max(static_cast<int>(std::lround(WindowHeight * Frame.RenderScale)), 16);
        }
        if (Frame.GameView.Create(Width, Height, EGpuTextureFormat::SRGBA8, false))
        {
            FSceneRenderRequest Request;
            Request.World = World;
            ComputeMainView(*World, DeltaSeconds, Request.View, Request.Post);
            // Must follow ComputeMainView, which resets the whole view and would wipe out an
            // earlier value.
            Request.View.AspectRatio = static_cast<float>(Width) / static_cast<float>(Height);
            if (Renderer.Render(Request, Frame.GameView))
            {
                Frame.bGameViewDrawn = true;
                ++Frame.FramesDrawn;
                if (bScreenshot)
                {
                    // The name is copied before Reset clears the request. This happens only after
                    // a successful render, so a failed frame leaves the request waiting for the
                    // next one. The picture has the view's size, which may be smaller than the
                    // window's.
                    const std::string Path = FScreenshotRequest::GetFilename();
                    FScreenshotRequest::Reset();
                    WriteScreenshot(Path, Frame.GameView);
                }
                if (bWindow)
                {
                    PresentGameView(*Device, Frame.GameView, WindowWidth, WindowHeight);
                }
            }
        }
    }
}

// The target sits in a static and would otherwise outlive the device until the process ends.
// FramesDrawn is kept.
void FRenderFrame::Release()
{
    State().GameView = FGpuRenderTarget();
    State().bGameViewDrawn = false;
}

// Counts main views rendered successfully; captures and failed renders are not included.
unsigned long long FRenderFrame::GetFramesDrawn()
{
    return State().FramesDrawn;
}

// Outputs are cleared first, so on false the caller has no pixels and a size of 0 by 0.
bool FRenderFrame::ReadGameView(std::vector<FColor>& OutPixels, int& OutWidth, int& OutHeight)
{
    OutPixels.clear();
    OutWidth = 0;
    OutHeight = 0;
    FFrameState& Frame = State();
    if (!FRenderDevice::Get() || !Frame.bGameViewDrawn || !Frame.GameView.IsValid())
    {
        return false;
    }
    std::vector<uint8_t> Bgra;
    if (!Frame.GameView.ReadBgra8(Bgra))
    {
        return false;
    }
    OutPixels.resize(Bgra.size() / 4);
    // Relies on FColor being four bytes in the order B, G, R, A. Alpha is passed on as read,
    // unlike in a screenshot, where it is forced to 255.
    std::memcpy(OutPixels.data(), Bgra.data(), Bgra.size());
    OutWidth = Frame.GameView.GetWidth();
    OutHeight = Frame.GameView.GetHeight();
    return true;
}
