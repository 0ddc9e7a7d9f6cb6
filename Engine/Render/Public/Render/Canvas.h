#pragma once

#include "Render/TextureRenderTarget2D.h"

#include "World/Object.h"

#include "Core/Color.h"
#include "Core/Vector2D.h"

#include <string>

class UFont;
class UTexture;

enum ESimpleElementBlendMode : uint8_t
{
    SE_BLEND_Opaque,
    SE_BLEND_Masked,
    SE_BLEND_Translucent,
    SE_BLEND_Additive,
};

// A text drawn on a canvas: Position is the top left of its first line in pixels; at scale 1
// a line is the font's GetMaxCharHeight pixels high.
struct FCanvasTextItem
{
    FCanvasTextItem(const FVector2D& InPosition, const std::string& InText, UFont* InFont, const FLinearColor& InColor)
        : Position(InPosition), Text(InText), Font(InFont), Color(InColor)
    {
    }

    FVector2D Position;
    std::string Text;
    UFont* Font = nullptr;
    FLinearColor Color;
    FVector2D Scale = FVector2D(1.0, 1.0);
    bool bCenterX = false;
    bool bCenterY = false;
};

// A rectangle of colour (times a texture when one is given), in pixels.
struct FCanvasTileItem
{
    FCanvasTileItem(const FVector2D& InPosition, const FVector2D& InSize, const FLinearColor& InColor)
        : Position(InPosition), Size(InSize), Color(InColor)
    {
    }
    FCanvasTileItem(const FVector2D& InPosition, UTexture* InTexture, const FVector2D& InSize,
                    const FLinearColor& InColor)
        : Position(InPosition), Size(InSize), Color(InColor), Texture(InTexture)
    {
    }

    FVector2D Position;
    FVector2D Size;
    FLinearColor Color;
    UTexture* Texture = nullptr;
    FVector2D UV0 = FVector2D(0.0, 0.0);
    FVector2D UV1 = FVector2D(1.0, 1.0);
    ESimpleElementBlendMode BlendMode = SE_BLEND_Translucent;
};

// Draws text and tiles into a render target, in the target's pixels (origin top left). Items are
// drawn at once; without a renderer nothing is drawn.
class UCanvas : public UObject
{
public:
    using Super = UObject;

    void DrawItem(FCanvasTextItem& Item);
    void DrawItem(FCanvasTileItem& Item);
    // Text width and height in pixels at the given scale (the default font when null).
    FVector2D TextSize(UFont* Font, const std::string& Text, const FVector2D& Scale = FVector2D(1.0, 1.0)) const;

    int32_t SizeX = 0;
    int32_t SizeY = 0;
    UTextureRenderTarget2D* Target = nullptr;
};

struct FDrawToRenderTargetContext
{
    UTextureRenderTarget2D* RenderTarget = nullptr;
};

// Render-target helpers for game code.
struct FRenderingLibrary
{
    // A new render target (owned by the transient package); null for a size of 0.
    static UTextureRenderTarget2D* CreateRenderTarget2D(const UObject* WorldContextObject, int32_t Width = 256,
                                                        int32_t Height = 256,
                                                        ETextureRenderTargetFormat Format = RTF_RGBA16f,
                                                        FLinearColor ClearColor = FLinearColor::Black,
                                                        bool bAutoGenerateMipMaps = false);
    static void ClearRenderTarget2D(const UObject* WorldContextObject, UTextureRenderTarget2D* TextureRenderTarget,
                                    FLinearColor ClearColor = FLinearColor(0.f, 0.f, 0.f, 1.f));
    // A canvas for the target (its size in OutSize); OutCanvas is null without a target.
    static void BeginDrawCanvasToRenderTarget(const UObject* WorldContextObject,
                                              UTextureRenderTarget2D* TextureRenderTarget, UCanvas*& OutCanvas,
                                              FVector2D& OutSize, FDrawToRenderTargetContext& OutContext);
    static void EndDrawCanvasToRenderTarget(const UObject* WorldContextObject,
                                            const FDrawToRenderTargetContext& Context);
};
