#pragma once

#include "World/Texture.h"
#include "World/WeakObjectPtr.h"

#include "Core/Color.h"

#include <cstdint>
#include <memory>
#include <vector>

class FGpuRenderTarget;
class USceneCaptureComponent2D;
class UTextureRenderTarget2D;

enum ETextureRenderTargetFormat : uint8_t
{
    RTF_R8,
    RTF_RGBA8,
    RTF_RGBA8_SRGB,
    RTF_RGBA16f,
    RTF_RGBA32f,
};

// How read-back converts float colour to 8 bits.
enum ERangeCompressionMode : uint8_t
{
    RCM_UNorm,
    RCM_MinMax,
};

struct FReadSurfaceDataFlags
{
    // 8-bit results of float data are sRGB-encoded unless set.
    bool bLinearToGamma = true;
};

// The GPU surface of a render target as the game thread sees it.
class FTextureRenderTargetResource
{
public:
    explicit FTextureRenderTargetResource(UTextureRenderTarget2D* InOwner) : Owner(InOwner) {}

    // Every pixel as 8-bit colour, top row first (SizeX x SizeY entries). 8-bit targets give
    // their stored bytes (an sRGB target its encoded values); float targets are converted with
    // the sRGB rule when Flags.bLinearToGamma. False (OutPixels empty) without a renderer.
    bool ReadPixels(std::vector<FColor>& OutPixels, FReadSurfaceDataFlags Flags = {}) const;
    // Every pixel as linear colour.
    bool ReadLinearColorPixels(std::vector<FLinearColor>& OutPixels) const;
    int32_t GetSizeX() const;
    int32_t GetSizeY() const;

private:
    UTextureRenderTarget2D* Owner = nullptr;
};

// A texture the renderer draws into: scene captures, canvases, the cutting room's monitor.
// The GPU surface exists while a renderer runs and the size is not zero.
class UTextureRenderTarget2D : public UTexture
{
public:
    using Super = UTexture;

    UTextureRenderTarget2D();
    ~UTextureRenderTarget2D() override;

    static void DeclareProperties(UClass& Class);

    // Sets the size with the 8-bit sRGB format and makes the surface.
    void InitAutoFormat(uint32_t InSizeX, uint32_t InSizeY);
    void InitCustomFormat(uint32_t InSizeX, uint32_t InSizeY, ETextureRenderTargetFormat InFormat,
                          bool bInForceLinearGamma);
    // Changes the size (the contents are lost).
    void ResizeTarget(uint32_t InSizeX, uint32_t InSizeY);
    // Clears to ClearColor.
    void UpdateResourceImmediate(bool bClearRenderTarget = true);

    // Null without a renderer or a surface.
    FTextureRenderTargetResource* GameThread_GetRenderTargetResource();

    int32_t SizeX = 0;
    int32_t SizeY = 0;
    FLinearColor ClearColor = FLinearColor(0.f, 1.f, 0.f, 1.f);
    ETextureRenderTargetFormat RenderTargetFormat = RTF_RGBA8_SRGB;
    bool bAutoGenerateMips = false;

    // Internal: the GPU surface (null without a renderer); made on demand, dropped when the
    // renderer shuts down.
    FGpuRenderTarget* GetGpuTarget();
    // Internal: a capture that skipped its picture on a frame that drew none (null: none); the
    // next read of the target draws it first, from the world as it is then.
    void SetSkippedCapture(USceneCaptureComponent2D* Capture);
    void DrawSkippedCapture();

private:
    std::unique_ptr<FGpuRenderTarget> Gpu;
    std::unique_ptr<FTextureRenderTargetResource> Resource;
    TWeakObjectPtr<USceneCaptureComponent2D> SkippedCapture;
};
