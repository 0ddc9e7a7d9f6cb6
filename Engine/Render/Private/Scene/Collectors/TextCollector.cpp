/*
 * Lays out a text component as glyph quads and emits one draw for it. The layout is cached as
 * plain vertices and redone only when the component's state or its font changes. With a material,
 * these vertices become a coloured mesh that goes through AddMesh; without one, the draw refers to
 * the cached vertices directly and goes to the translucent list. Both ways sample the atlas of the
 * font face, and neither casts a shadow.
 */
#include "Scene/PrimitiveCollectors.h"

#include "Render/Font.h"
#include "Render/TextRenderComponent.h"
#include "RenderDevice.h"
#include "Scene/RenderCaches.h"
#include "Text/FontFace.h"
#include "Text/TextLayout.h"

#include <memory>

void RBLCollectText(FDrawCollector& Collector, UTextRenderComponent& Component, const FDraw& Base)
{
    if (Component.Text.empty())
    {
        return;
    }
    std::shared_ptr<FFontFace> FaceHolder = Component.Font ? Component.Font->GetFace() : nullptr;
    // A component without a font, or whose font has no face, uses the default face; if that is
    // missing too, nothing is drawn.
    if (!FaceHolder)
    {
        FaceHolder = FFontFace::GetDefault();
    }
    if (!FaceHolder)
    {
        return;
    }
    FComponentCache& Cache = Collector.Caches.GetComponentCache(&Component);
    // The path is compared as well because the face can change without the component's serial, for
    // instance when the font gains a face and the default is no longer used.
    if (Cache.TextSerial != Component.GetRenderStateSerial() || Cache.TextFontPath != FaceHolder->GetPath())
    {
        FTextLayoutParams Params;
        Params.WorldSize = Component.WorldSize;
        Params.XScale = Component.XScale;
        Params.YScale = Component.YScale;
        Params.HorizSpacingAdjust = Component.HorizSpacingAdjust;
        Params.VertSpacingAdjust = Component.VertSpacingAdjust;
        Params.HorizontalAlignment = static_cast<int>(Component.HorizontalAlignment);
        Params.VerticalAlignment = static_cast<int>(Component.VerticalAlignment);
        const FTextLayoutResult Layout = RBLLayoutText(*FaceHolder, Component.Text, Params, true);
        Cache.TextVertices.clear();
        // Each glyph takes 30 floats: 6 vertices of x, y, z, u and v.
        Cache.TextVertices.reserve(Layout.Quads.size() * 30);
        for (const FTextGlyphQuad& Q : Layout.Quads)
        {
            // Local (0, -u, v): the text reads from the +X side.
            const float L = -Q.Left;
            const float R = -Q.Right;
            // Two triangles share the diagonal from top left to bottom right. A quad from 0 to 10
            // across runs from y 0 to y -10.
            const float Corners[6][5] = {{0.f, L, Q.Top, Q.U0, Q.V0},    {0.f, R, Q.Top, Q.U1, Q.V0},
                                         {0.f, R, Q.Bottom, Q.U1, Q.V1}, {0.f, L, Q.Top, Q.U0, Q.V0},
                                         {0.f, R, Q.Bottom, Q.U1, Q.V1}, {0.f, L, Q.Bottom, Q.U0, Q.V1}};
            for (const auto& Corner : Corners)
            {
                Cache.TextVertices.insert(Cache.TextVertices.end(), Corner, Corner + 5);
            }
        }
        Cache.TextSerial = Component.GetRenderStateSerial();
        Cache.TextFontPath = FaceHolder->GetPath();
        // Only the material path below builds the mesh and clears this, so the mark waits if the
        // component has no material at the moment.
        Cache.bTextMeshStale = true;
    }
    FRenderDevice* Device = FRenderDevice::Get();
    if (const UMaterialInterface* TextMaterial = Component.GetMaterial(0))
    {
        // With a material the glyphs are a mesh drawn by that material's surface.
        if (Cache.bTextMeshStale || Cache.TextMeshColor != Component.TextRenderColor)
        {
            // The colour is baked into the mesh's vertices, so a new colour alone rebuilds the
            // mesh, though not the layout.
            const FLinearColor Color(Component.TextRenderColor);
            const size_t Count = Cache.TextVertices.size() / 5;
            FGpuMeshData Data;
            Data.Positions.reserve(Count * 3);
            Data.Normals.reserve(Count * 3);
            Data.UVs.reserve(Count * 2);
            Data.Colors.reserve(Count * 4);
            Data.Indices.reserve(Count);
            for (size_t I = 0; I < Count; ++I)
            {
                const float* V = &Cache.TextVertices[I * 5];
                Data.Positions.insert(Data.Positions.end(), {V[0], V[1], V[2]});
                // The normal points along +X, the side the text is read from.
                Data.Normals.insert(Data.Normals.end(), {1.f, 0.f, 0.f});
                Data.UVs.insert(Data.UVs.end(), {V[3], V[4]});
                Data.Colors.insert(Data.Colors.end(), {Color.R, Color.G, Color.B, Color.A});
                // Corners are not shared between triangles, so the indices simply count up: one
                // glyph gives 0 to 5.
                Data.Indices.push_back(static_cast<uint32_t>(I));
            }
            Cache.TextMesh.Upload(Data);
            Cache.TextMeshColor = Component.TextRenderColor;
            Cache.bTextMeshStale = false;
        }
        // A text can be non-empty and still lay out to no quads.
        if (Cache.TextMesh.IsEmpty())
        {
            return;
        }
        FDraw Draw = Base;
        Draw.GpuMesh = &Cache.TextMesh;
        // A nonzero atlas also makes AddMesh resolve the material in its atlas form.
        Draw.Atlas = Device->GetAtlasTexture(*FaceHolder);
        Draw.bCastShadow = false;
        Collector.AddMesh(Draw, TextMaterial);
        return;
    }
    FDraw Draw = Base;
    Draw.Kind = FDraw::Text;
    // Points into the cache instead of copying, so the vertices must not be rebuilt before the
    // draw is done.
    Draw.TextVertices = &Cache.TextVertices;
    Draw.Atlas = Device->GetAtlasTexture(*FaceHolder);
    const FLinearColor Color(Component.TextRenderColor);
    // Here the colour travels with the draw, so changing it needs no new vertices, unlike the mesh
    // path.
    Draw.Color[0] = Color.R;
    Draw.Color[1] = Color.G;
    Draw.Color[2] = Color.B;
    Draw.Color[3] = Color.A;
    Draw.bCastShadow = false;
    Collector.AddTranslucent(Draw);
}
