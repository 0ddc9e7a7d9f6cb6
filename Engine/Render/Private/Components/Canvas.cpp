/*
 * Draws text and textured tiles into render targets, and creates and clears those targets.
 * BeginDrawCanvasToRenderTarget points one shared canvas at a target, the DrawItem calls each
 * build triangles in pixel coordinates and submit them at once, and EndDrawCanvasToRenderTarget
 * flushes the commands. Each draw binds the target's framebuffer through BindTarget and puts
 * framebuffer 0 back afterwards, so no binding is carried from one item to the next. Without a
 * render device the draws do nothing.
 */
#include "Render/Canvas.h"

#include "Render/Font.h"
#include "RenderDevice.h"
#include "Scene/MaterialBinding.h"
#include "Text/FontFace.h"
#include "Text/TextLayout.h"

#include "World/WeakObjectPtr.h"

namespace
{
// The font's own face when it has one, else the default face. The result can still be null, so
// callers test it.
std::shared_ptr<FFontFace> FaceFor(UFont* Font)
{
    if (Font)
    {
        if (std::shared_ptr<FFontFace> Face = Font->GetFace())
        {
            return Face;
        }
    }
    return FFontFace::GetDefault();
}

// Used as the layout's WorldSize by both measuring and drawing, so the two agree. 24 is the last
// resort when there is no default font either.
float LineHeight(UFont* Font)
{
    if (Font)
    {
        return Font->GetMaxCharHeight();
    }
    UFont* Default = UFont::GetDefaultFont();
    return Default ? Default->GetMaxCharHeight() : 24.f;
}

// Appends six vertices, two triangles that share the diagonal from corner 0 to corner 2. No index
// buffer is involved, so the shared corners are repeated.
void PushQuad(std::vector<FCanvasVertex>& Out, float X0, float Y0, float X1, float Y1, float U0, float V0, float U1,
              float V1, const FLinearColor& Color)
{
    const FCanvasVertex Corners[4] = {{X0, Y0, U0, V0, {Color.R, Color.G, Color.B, Color.A}},
                                      {X1, Y0, U1, V0, {Color.R, Color.G, Color.B, Color.A}},
                                      {X1, Y1, U1, V1, {Color.R, Color.G, Color.B, Color.A}},
                                      {X0, Y1, U0, V1, {Color.R, Color.G, Color.B, Color.A}}};
    Out.insert(Out.end(), {Corners[0], Corners[1], Corners[2], Corners[0], Corners[2], Corners[3]});
}

// On success the target's framebuffer stays bound, and the caller has to bind 0 again when it is
// done. Null means nothing was bound and the caller must not draw.
FGpuRenderTarget* BindTarget(UCanvas& Canvas)
{
    if (!Canvas.Target || !FRenderDevice::Get())
    {
        return nullptr;
    }
    FGpuRenderTarget* Gpu = Canvas.Target->GetGpuTarget();
    if (Gpu)
    {
        Gpu->Bind();
    }
    return Gpu;
}
} // namespace

// Lays the text out with the same parameters as DrawItem, so the size matches what would be drawn.
// Only the extents are read, which is why the last layout argument is false here and true in
// DrawItem. Needs no render device; without a face the size is zero.
FVector2D UCanvas::TextSize(UFont* Font, const std::string& Text, const FVector2D& Scale) const
{
    std::shared_ptr<FFontFace> Face = FaceFor(Font);
    if (!Face)
    {
        return FVector2D(0.0, 0.0);
    }
    FTextLayoutParams Params;
    Params.WorldSize = LineHeight(Font);
    Params.XScale = static_cast<float>(Scale.X);
    Params.YScale = static_cast<float>(Scale.Y);
    const FTextLayoutResult Result = RBLLayoutText(*Face, Text, Params, false);
    return FVector2D(Result.Width, Result.Height);
}

void UCanvas::DrawItem(FCanvasTextItem& Item)
{
    std::shared_ptr<FFontFace> Face = FaceFor(Item.Font);
    FRenderDevice* Device = FRenderDevice::Get();
    if (!Face || !Device || Item.Text.empty())
    {
        return;
    }
    FTextLayoutParams Params;
    Params.WorldSize = LineHeight(Item.Font);
    Params.XScale = static_cast<float>(Item.Scale.X);
    Params.YScale = static_cast<float>(Item.Scale.Y);
    const FTextLayoutResult Layout = RBLLayoutText(*Face, Item.Text, Params, true);
    float OriginX = static_cast<float>(Item.Position.X);
    float OriginY = static_cast<float>(Item.Position.Y);
    if (Item.bCenterX)
    {
        // Position is the middle of the text when centred: a layout 80 wide at X 100 starts at 60.
        OriginX -= Layout.Width * 0.5f;
    }
    if (Item.bCenterY)
    {
        OriginY -= Layout.Height * 0.5f;
    }
    std::vector<FCanvasVertex> Vertices;
    // PushQuad adds six vertices per glyph.
    Vertices.reserve(Layout.Quads.size() * 6);
    for (const FTextGlyphQuad& Q : Layout.Quads)
    {
        // The layout's Y grows upwards and the canvas's downwards, so Top and Bottom are
        // subtracted: with OriginY 100, a Top of -4 lands at 104.
        PushQuad(Vertices, OriginX + Q.Left, OriginY - Q.Top, OriginX + Q.Right, OriginY - Q.Bottom, Q.U0, Q.V0, Q.U1,
                 Q.V1, Item.Color);
    }
    const GLuint Atlas = Device->GetAtlasTexture(*Face);
    FGpuRenderTarget* Gpu = BindTarget(*this);
    if (!Gpu)
    {
        return;
    }
    Device->DrawCanvasTriangles(Vertices, Atlas, true, Gpu->GetWidth(), Gpu->GetHeight());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void UCanvas::DrawItem(FCanvasTileItem& Item)
{
    FRenderDevice* Device = FRenderDevice::Get();
    if (!Device)
    {
        return;
    }
    // A tile without a texture passes texture name 0 and carries just its colour.
    const GLuint Texture = Item.Texture ? FMaterialResolver::GetTextureName(Item.Texture) : 0;
    std::vector<FCanvasVertex> Vertices;
    const float X0 = static_cast<float>(Item.Position.X);
    const float Y0 = static_cast<float>(Item.Position.Y);
    // UV0 belongs to the corner at Position and UV1 to the opposite one, so a sub-rectangle of the
    // texture can be drawn.
    PushQuad(Vertices, X0, Y0, X0 + static_cast<float>(Item.Size.X), Y0 + static_cast<float>(Item.Size.Y),
             static_cast<float>(Item.UV0.X), static_cast<float>(Item.UV0.Y), static_cast<float>(Item.UV1.X),
             static_cast<float>(Item.UV1.Y), Item.Color);
    FGpuRenderTarget* Gpu = BindTarget(*this);
    if (!Gpu)
    {
        return;
    }
    if (Item.BlendMode == SE_BLEND_Opaque)
    {
        // Opaque tiles replace what is there, alpha included.
        for (FCanvasVertex& V : Vertices)
        {
            V.Color[3] = 1.f;
        }
        Device->DrawCanvasTriangles(Vertices, Texture, false, Gpu->GetWidth(), Gpu->GetHeight());
    }
    else
    {
        Device->DrawCanvasTriangles(Vertices, Texture, false, Gpu->GetWidth(), Gpu->GetHeight());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

UTextureRenderTarget2D* FRenderingLibrary::CreateRenderTarget2D(const UObject* WorldContextObject, int32_t Width,
                                                                int32_t Height, ETextureRenderTargetFormat Format,
                                                                FLinearColor ClearColor, bool bAutoGenerateMipMaps)
{
    (void)WorldContextObject;
    // Checked before the casts to unsigned below: a width of -1 would become 4294967295.
    if (Width <= 0 || Height <= 0)
    {
        return nullptr;
    }
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
    if (!Target)
    {
        return nullptr;
    }
    // The clear colour and the mip flag are stored first, so they are in place when
    // InitCustomFormat runs.
    Target->ClearColor = ClearColor;
    Target->bAutoGenerateMips = bAutoGenerateMipMaps;
    Target->InitCustomFormat(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height), Format, false);
    return Target;
}

void FRenderingLibrary::ClearRenderTarget2D(const UObject* WorldContextObject,
                                            UTextureRenderTarget2D* TextureRenderTarget, FLinearColor ClearColor)
{
    (void)WorldContextObject;
    if (!TextureRenderTarget)
    {
        return;
    }
    if (FGpuRenderTarget* Gpu = TextureRenderTarget->GetGpuTarget())
    {
        // Clears to the colour passed in; the target's own ClearColor is neither used nor changed.
        Gpu->Clear(ClearColor.R, ClearColor.G, ClearColor.B, ClearColor.A);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

void FRenderingLibrary::BeginDrawCanvasToRenderTarget(const UObject* WorldContextObject,
                                                      UTextureRenderTarget2D* TextureRenderTarget, UCanvas*& OutCanvas,
                                                      FVector2D& OutSize, FDrawToRenderTargetContext& OutContext)
{
    (void)WorldContextObject;
    // The outputs are reset before any early return, so a caller sees a null canvas and a zero
    // size on failure rather than old values.
    OutCanvas = nullptr;
    OutSize = FVector2D(0.0, 0.0);
    OutContext = FDrawToRenderTargetContext();
    if (!TextureRenderTarget)
    {
        return;
    }
    // One canvas for every target, kept weakly (the transient package is emptied between tests).
    static TWeakObjectPtr<UCanvas> Shared;
    if (!Shared.IsValid())
    {
        Shared = NewObject<UCanvas>(nullptr, FName("CanvasRenderTarget"));
    }
    UCanvas* Canvas = Shared.Get();
    if (!Canvas)
    {
        return;
    }
    // The canvas is shared, so beginning on a second target redirects every holder of the pointer.
    // Finish drawing to one target before beginning the next.
    Canvas->Target = TextureRenderTarget;
    Canvas->SizeX = TextureRenderTarget->SizeX;
    Canvas->SizeY = TextureRenderTarget->SizeY;
    OutCanvas = Canvas;
    OutSize = FVector2D(Canvas->SizeX, Canvas->SizeY);
    OutContext.RenderTarget = TextureRenderTarget;
}

void FRenderingLibrary::EndDrawCanvasToRenderTarget(const UObject* WorldContextObject,
                                                    const FDrawToRenderTargetContext& Context)
{
    (void)WorldContextObject;
    (void)Context;
    // The items were already submitted by DrawItem, so there is no batch to write out; the flush
    // only passes the queued GL commands on. The canvas keeps its target.
    if (FRenderDevice::Get())
    {
        glFlush();
    }
}
