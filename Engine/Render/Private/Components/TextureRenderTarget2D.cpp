/*
 * Manages a render target whose GPU side is built on demand from its size and format fields.
 * GetGpuTarget compares the existing target with those fields and rebuilds it when they differ, so
 * the setters only change fields and then ask for it. Pixel reads go through the resource object,
 * which first runs a scene capture noted by SetSkippedCapture and then copies the target back to
 * the CPU.
 */
#include "Render/TextureRenderTarget2D.h"

#include "Render/SceneCaptureComponent2D.h"

#include "GpuResources.h"
#include "RenderDevice.h"
#include "World/PropertyJson.h"

#include <algorithm>
#include <cstring>

namespace
{
// Formats are merged here: RTF_RGBA32f is stored with 16-bit floats and RTF_R8 with four channels,
// so reads return no more than that precision.
EGpuTextureFormat GpuFormatOf(ETextureRenderTargetFormat Format)
{
    switch (Format)
    {
    case RTF_RGBA16f:
    case RTF_RGBA32f:
        return EGpuTextureFormat::RGBA16F;
    case RTF_RGBA8:
    case RTF_R8:
        return EGpuTextureFormat::RGBA8;
    default:
        return EGpuTextureFormat::SRGBA8;
    }
}
} // namespace

UTextureRenderTarget2D::UTextureRenderTarget2D() = default;
UTextureRenderTarget2D::~UTextureRenderTarget2D() = default;

void UTextureRenderTarget2D::DeclareProperties(UClass& Class)
{
    Class.AddProperty("SizeX", &UTextureRenderTarget2D::SizeX, FPropertyRange::Between(0, 8192));
    Class.AddProperty("SizeY", &UTextureRenderTarget2D::SizeY, FPropertyRange::Between(0, 8192));
    Class.AddProperty("ClearColor", &UTextureRenderTarget2D::ClearColor);
}

void UTextureRenderTarget2D::InitAutoFormat(uint32_t InSizeX, uint32_t InSizeY)
{
    InitCustomFormat(InSizeX, InSizeY, RTF_RGBA8_SRGB, false);
}

void UTextureRenderTarget2D::InitCustomFormat(uint32_t InSizeX, uint32_t InSizeY, ETextureRenderTargetFormat InFormat,
                                              bool bInForceLinearGamma)
{
    // Clamped while still unsigned: 4294967295 becomes 8192, where casting first would give -1.
    SizeX = static_cast<int32_t>(std::min<uint32_t>(InSizeX, 8192));
    SizeY = static_cast<int32_t>(std::min<uint32_t>(InSizeY, 8192));
    RenderTargetFormat = InFormat;
    SRGB = !bInForceLinearGamma && InFormat == RTF_RGBA8_SRGB;
    UpdateResourceImmediate(true);
}

void UTextureRenderTarget2D::ResizeTarget(uint32_t InSizeX, uint32_t InSizeY)
{
    // An unchanged size returns before the clear below, so the picture in the target survives.
    if (static_cast<int32_t>(InSizeX) == SizeX && static_cast<int32_t>(InSizeY) == SizeY)
    {
        return;
    }
    SizeX = static_cast<int32_t>(std::min<uint32_t>(InSizeX, 8192));
    SizeY = static_cast<int32_t>(std::min<uint32_t>(InSizeY, 8192));
    UpdateResourceImmediate(true);
}

void UTextureRenderTarget2D::UpdateResourceImmediate(bool bClearRenderTarget)
{
    FGpuRenderTarget* Target = GetGpuTarget();
    if (Target && bClearRenderTarget)
    {
        Target->Clear(ClearColor.R, ClearColor.G, ClearColor.B, ClearColor.A);
        // Clear leaves its framebuffer bound; without this, later drawing would land in this
        // target.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

FGpuRenderTarget* UTextureRenderTarget2D::GetGpuTarget()
{
    if (!FRenderDevice::Get() || SizeX <= 0 || SizeY <= 0)
    {
        Gpu.reset();
        return nullptr;
    }
    const EGpuTextureFormat Format = GpuFormatOf(RenderTargetFormat);
    if (!Gpu || !Gpu->IsValid() || Gpu->GetWidth() != SizeX || Gpu->GetHeight() != SizeY || Gpu->GetFormat() != Format)
    {
        auto NewTarget = std::make_unique<FGpuRenderTarget>();
        // No depth buffer is requested. If creation fails the old target is dropped too, so a
        // caller gets null and not a target of the wrong size or format.
        if (!NewTarget->Create(SizeX, SizeY, Format, false))
        {
            Gpu.reset();
            return nullptr;
        }
        Gpu = std::move(NewTarget);
        // New texture storage has undefined contents, so it is cleared whatever the caller asked
        // for.
        Gpu->Clear(ClearColor.R, ClearColor.G, ClearColor.B, ClearColor.A);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return Gpu.get();
}

FTextureRenderTargetResource* UTextureRenderTarget2D::GameThread_GetRenderTargetResource()
{
    if (!GetGpuTarget())
    {
        return nullptr;
    }
    if (!Resource)
    {
        Resource = std::make_unique<FTextureRenderTargetResource>(this);
    }
    return Resource.get();
}

int32_t FTextureRenderTargetResource::GetSizeX() const
{
    return Owner ? Owner->SizeX : 0;
}

int32_t FTextureRenderTargetResource::GetSizeY() const
{
    return Owner ? Owner->SizeY : 0;
}

bool FTextureRenderTargetResource::ReadPixels(std::vector<FColor>& OutPixels, FReadSurfaceDataFlags Flags) const
{
    OutPixels.clear();
    if (Owner)
    {
        // Has to come before the target is fetched, so that the pixels read include the postponed
        // capture.
        Owner->DrawSkippedCapture();
    }
    FGpuRenderTarget* Target = Owner ? Owner->GetGpuTarget() : nullptr;
    if (!Target)
    {
        return false;
    }
    // A float target read without gamma is quantised here with ToFColor(false). Other reads use
    // ReadBgra8, which converts float targets with ToFColor(true).
    if (Target->GetFormat() == EGpuTextureFormat::RGBA16F && !Flags.bLinearToGamma)
    {
        std::vector<float> Linear;
        if (!Target->ReadFloat(Linear))
        {
            return false;
        }
        // Four floats make one pixel: a 2 x 2 target gives 16 floats and 4 colours.
        OutPixels.resize(Linear.size() / 4);
        for (size_t I = 0; I < OutPixels.size(); ++I)
        {
            OutPixels[I] =
                FLinearColor(Linear[I * 4], Linear[I * 4 + 1], Linear[I * 4 + 2], Linear[I * 4 + 3]).ToFColor(false);
        }
        return true;
    }
    static_assert(sizeof(FColor) == 4, "FColor is 4 bytes of BGRA");
    // Sized first because this ReadBgra8 overload writes through a bare pointer and cannot check
    // the length: 4 x 2 pixels need 8 colours, 32 bytes.
    OutPixels.resize(static_cast<size_t>(Target->GetWidth()) * Target->GetHeight());
    if (!Target->ReadBgra8(reinterpret_cast<uint8_t*>(OutPixels.data())))
    {
        OutPixels.clear();
        return false;
    }
    return true;
}

bool FTextureRenderTargetResource::ReadLinearColorPixels(std::vector<FLinearColor>& OutPixels) const
{
    OutPixels.clear();
    if (Owner)
    {
        Owner->DrawSkippedCapture();
    }
    FGpuRenderTarget* Target = Owner ? Owner->GetGpuTarget() : nullptr;
    std::vector<float> Linear;
    if (!Target || !Target->ReadFloat(Linear))
    {
        return false;
    }
    OutPixels.resize(Linear.size() / 4);
    for (size_t I = 0; I < OutPixels.size(); ++I)
    {
        OutPixels[I] = FLinearColor(Linear[I * 4], Linear[I * 4 + 1], Linear[I * 4 + 2], Linear[I * 4 + 3]);
    }
    return true;
}

void UTextureRenderTarget2D::SetSkippedCapture(USceneCaptureComponent2D* Capture)
{
    SkippedCapture = Capture;
}

void UTextureRenderTarget2D::DrawSkippedCapture()
{
    USceneCaptureComponent2D* Capture = SkippedCapture.Get();
    // Cleared before the capture runs, so a pixel read from inside CaptureScene finds nothing
    // pending and cannot recurse, and a noted capture is drawn at most once.
    SkippedCapture = nullptr;
    // Since it was noted, the capture may have gone, been given another target or been
    // unregistered; it is then dropped without drawing.
    if (Capture && Capture->TextureTarget == this && Capture->IsRegistered())
    {
        Capture->CaptureScene();
    }
}
