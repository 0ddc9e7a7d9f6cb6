/*
 * Keeps a texture's pixels on the CPU and copies them to the GPU only when the GPU texture is
 * asked for. A pixel change just raises PixelSerial; GetGpuTexture compares it with
 * UploadedSerial, so several edits between two requests cost one upload. Code that writes Pixels
 * directly has to call UpdateResource afterwards, or the change is not noticed.
 */
#include "Render/Texture2D.h"

#include "GpuResources.h"
#include "RenderDevice.h"

#include "World/AssetRegistry.h"

namespace
{
// Assets stand in for imported textures, which carry mips; run-time transient textures do not.
bool HasMipChain(const UTexture2D& Texture)
{
    switch (Texture.MipGenSettings)
    {
    case TMGS_NoMipmaps:
        return false;
    case TMGS_SimpleAverage:
        return true;
    default:
        return !FAssetRegistry::GetAssetPath(&Texture).empty();
    }
}
} // namespace

UTexture2D::UTexture2D() = default;
UTexture2D::~UTexture2D() = default;

UTexture2D* UTexture2D::CreateTransient(int32_t InSizeX, int32_t InSizeY, EPixelFormat InFormat, FName InName,
                                        UObject* InOuter)
{
    (void)InFormat;
    // The upper bound also limits memory: 8192 x 8192 is 67,108,864 pixels of 4 bytes, or 256 MiB.
    if (InSizeX <= 0 || InSizeY <= 0 || InSizeX > 8192 || InSizeY > 8192)
    {
        return nullptr;
    }
    UTexture2D* Texture = NewObject<UTexture2D>(InOuter, InName);
    if (!Texture)
    {
        return nullptr;
    }
    Texture->SizeX = InSizeX;
    Texture->SizeY = InSizeY;
    Texture->Pixels.assign(static_cast<size_t>(InSizeX) * InSizeY, FColor(0, 0, 0, 0));
    return Texture;
}

bool UTexture2D::SetPixels(const std::vector<FColor>& NewPixels)
{
    if (NewPixels.size() != static_cast<size_t>(SizeX) * SizeY)
    {
        return false;
    }
    Pixels = NewPixels;
    UpdateResource();
    return true;
}

void UTexture2D::UpdateResource()
{
    ++PixelSerial;
}

FGpuTexture* UTexture2D::GetGpuTexture()
{
    if (!FRenderDevice::Get() || SizeX <= 0 || SizeY <= 0 || Pixels.size() != static_cast<size_t>(SizeX) * SizeY)
    {
        Gpu.reset();
        return nullptr;
    }
    if (!Gpu)
    {
        Gpu = std::make_unique<FGpuTexture>();
        UploadedSerial = 0;
    }
    // Filter, AddressX and SRGB are read only during an upload, so changing one of them takes
    // effect at the next upload and does not cause one.
    if (UploadedSerial != PixelSerial || !Gpu->IsValid())
    {
        Gpu->Upload(SizeX, SizeY, SRGB ? EGpuTextureFormat::SRGBA8 : EGpuTextureFormat::RGBA8, Pixels.data(), true,
                    Filter != TF_Nearest, AddressX == TA_Clamp, HasMipChain(*this));
        UploadedSerial = PixelSerial;
    }
    return Gpu.get();
}
