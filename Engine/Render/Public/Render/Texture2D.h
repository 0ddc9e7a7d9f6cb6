#pragma once

#include "World/Texture.h"

#include "Core/Color.h"

#include <cstdint>
#include <memory>
#include <vector>

class FGpuTexture;

enum TextureFilter : uint8_t
{
    TF_Nearest,
    TF_Bilinear,
    TF_Trilinear,
    TF_Default,
};

enum TextureAddress : uint8_t
{
    TA_Wrap,
    TA_Clamp,
    TA_Mirror,
};

// Mip chains are averaged from the pixels at each upload.
enum TextureMipGenSettings : uint8_t
{
    TMGS_FromTextureGroup, // assets get a chain; a transient texture made at run time keeps one level
    TMGS_SimpleAverage,    // always a chain
    TMGS_NoMipmaps,
};

enum EPixelFormat : uint8_t
{
    PF_B8G8R8A8,
    PF_R8G8B8A8,
};

// A texture whose pixels the CPU writes (generated pictures, the timeline lanes). Pixels are
// BGRA bytes, rows top first; UpdateResource sends them to the GPU at the next draw. A texture
// with a mip chain (MipGenSettings) shows the average of its texels when minified; Bilinear and
// Trilinear both blend between the levels.
class UTexture2D : public UTexture
{
public:
    using Super = UTexture;

    UTexture2D();
    ~UTexture2D() override;

    // A texture of the size with every texel 0; null for a size of 0 or above 8192.
    static UTexture2D* CreateTransient(int32_t InSizeX, int32_t InSizeY, EPixelFormat InFormat = PF_B8G8R8A8,
                                       FName InName = NAME_None, UObject* InOuter = nullptr);

    int32_t GetSizeX() const { return SizeX; }
    int32_t GetSizeY() const { return SizeY; }

    // Texel colours, row by row (SizeX * SizeY entries).
    std::vector<FColor>& GetPixels() { return Pixels; }
    // Replaces every texel; false when the count does not match the size.
    bool SetPixels(const std::vector<FColor>& NewPixels);
    // Marks the texels changed; the renderer uploads them before the next draw.
    void UpdateResource();

    TextureFilter Filter = TF_Bilinear;
    TextureMipGenSettings MipGenSettings = TMGS_FromTextureGroup;
    TextureAddress AddressX = TA_Wrap;
    TextureAddress AddressY = TA_Wrap;

    // Internal: the GPU copy, uploaded when the pixels changed; null without a renderer.
    FGpuTexture* GetGpuTexture();

private:
    int32_t SizeX = 0;
    int32_t SizeY = 0;
    std::vector<FColor> Pixels;
    uint64_t PixelSerial = 1;
    uint64_t UploadedSerial = 0;
    std::unique_ptr<FGpuTexture> Gpu;
};
