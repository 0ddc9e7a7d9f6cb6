/*
 * Draws a world into an output target, for the main view as well as for scene captures. Render
 * picks a scene colour target, collects the visible primitives into opaque and translucent lists,
 * draws the key light's shadow map, then the world layer and the foreground layer, and ends with a
 * post pass into the output. The lists hold pointers into the mesh caches and the material
 * resolver, so neither may be cleared between collecting and drawing. GL state is shared by all
 * steps, which is why several of them set the depth mask and blending again before they clear or
 * draw.
 */
#include "Scene/SceneRenderer.h"

#include "Render/ParticleSystemComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextRenderComponent.h"
#include "Render/TextureRenderTarget2D.h"
#include "Scene/PrimitiveCollectors.h"
#include "Scene/SceneLights.h"
#include "Scene/ViewMath.h"

#include "World/Actor.h"
#include "World/DrawSectionProvider.h"
#include "World/SkinnedMeshComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float NearPlane = 2.f;
constexpr float FarPlane = 400000.f;
// The key light's shadow map has about two texels for each pixel of the view, between these sizes.
constexpr int MinShadowSize = 512;
// Sizes double from the minimum, so only 512, 1024 and 2048 occur.
constexpr int MaxShadowSize = 2048;
// Half the side of the map's square: it spans 5000 units, which at 2048 texels is about 2.4 units
// for each texel.
constexpr float ShadowRadius = 2500.f;
// The light's depth range, from its eye four radii behind the map's centre.
constexpr float ShadowNear = 1.f;
// Eight radii are 20000 units. With the eye 10000 behind the centre, the centre lies about halfway
// through the depth range.
constexpr float ShadowFar = ShadowRadius * 8.f;
// Scene colour targets kept by size: the window's view, the eyes and a few capture sizes.
constexpr size_t MaxSceneColorTargets = 6;

// The primitive's own data replaces the defaults as a whole, not value by value: own data of two
// numbers leaves the other 34 at zero even if the defaults have more. Anything past 36 is ignored.
void FillCustomData(const UPrimitiveComponent& Primitive, float Out[36])
{
    std::memset(Out, 0, sizeof(float) * 36);
    const std::vector<float>& Data = !Primitive.GetCustomPrimitiveData().Data.empty()
                                         ? Primitive.GetCustomPrimitiveData().Data
                                         : Primitive.GetDefaultCustomPrimitiveData().Data;
    const size_t Count = std::min<size_t>(Data.size(), 36);
    for (size_t I = 0; I < Count; ++I)
    {
        Out[I] = Data[I];
    }
}

void Copy3(const FVector& V, float Out[3])
{
    Out[0] = static_cast<float>(V.X);
    Out[1] = static_cast<float>(V.Y);
    Out[2] = static_cast<float>(V.Z);
}

void Copy3(const FLinearColor& C, float Out[3])
{
    Out[0] = C.R;
    Out[1] = C.G;
    Out[2] = C.B;
}

// For a capture, its own ShouldCapture has the last word; any other view leaves out the primitives
// meant for captures only.
bool IsDrawn(const UPrimitiveComponent* Primitive, const FSceneRenderRequest& Request)
{
    if (!IsValid(Primitive) || !Primitive->IsRegistered() || !Primitive->ShouldRender() ||
        !Primitive->bRenderInMainPass)
    {
        return false;
    }
    if (Request.Capture)
    {
        return Request.Capture->ShouldCapture(Primitive);
    }
    return !Primitive->bVisibleInSceneCaptureOnly;
}
} // namespace

FSceneRenderer& FSceneRenderer::Get()
{
    static FSceneRenderer Renderer;
    return Renderer;
}

// Call once at the start of a frame, before any Render, since it frees materials and may free
// meshes that earlier draws pointed at.
void FSceneRenderer::BeginFrame()
{
    Caches.BeginFrame();
    Materials.Clear();
}

// Everything dropped here is made again on demand by a later Render.
void FSceneRenderer::Release()
{
    Caches.Release();
    Materials.Clear();
    SceneColors.clear();
    ShadowMaps.clear();
}

// Works out once what all draws of a primitive share, then hands it to the collector for its type.
// A primitive outside the view is still collected when its shadow may fall into it.
void FSceneRenderer::CollectPrimitive(UPrimitiveComponent* Primitive, const FViewFrustum& Frustum,
                                      std::vector<FDraw>& Opaque, std::vector<FDraw>& Translucent)
{
    const FTransform& ToWorld = Primitive->GetComponentTransform();
    const FBox Bounds = Primitive->GetWorldBounds();
    // Measured to the centre of the bounds, or to the component's origin when the bounds are
    // invalid. It serves both the draw distance limit below and the sorting in DrawLayer.
    const double Distance = FVector::Dist(Bounds.IsValid() ? Bounds.GetCenter() : ToWorld.GetLocation(), Frustum.Eye);
    // Cast early because the culling tests below need to know it. In those tests a
    // LDMaxDrawDistance of 0 or less means no limit.
    auto* Skinned = dynamic_cast<USkinnedMeshComponent*>(Primitive);
    // Skinned bounds are the bind pose's, which a posed or falling body leaves: those are not culled.
    const bool bInView = (Primitive->LDMaxDrawDistance <= 0.f || Distance <= Primitive->LDMaxDrawDistance) &&
                         (Skinned || !Bounds.IsValid() || Frustum.Intersects(Bounds));
    // Self-drawn sections move apart from the component: each is culled by its own bounds.
    const auto* Provider = dynamic_cast<const IDrawSectionProvider*>(Primitive);
    // Skinned bounds may leave the body: a skinned caster is always kept.
    const bool bKeepForShadow =
        Primitive->CastShadow && (Skinned ? Frustum.bKeepShadowCasters : Frustum.KeepsShadowCaster(Bounds));
    // A provider gets past this even when its own bounds are out of view, as its sections may be
    // somewhere else.
    if (!Provider && !bInView && !bKeepForShadow)
    {
        return;
    }
    FDraw Base;
    // The two flags are independent: DrawLayer skips a draw that is out of view, and the shadow
    // pass skips one that is out of the light's box.
    Base.bInView = bInView;
    Base.bInShadow = bKeepForShadow;
    RBLViewMath::ToGL(ToWorld, Base.Model);
    RBLViewMath::NormalMatrix(Base.Model, Base.Normal);
    FillCustomData(*Primitive, Base.CustomData);
    Base.SortPriority = Primitive->TranslucencySortPriority;
    Base.Distance = Distance;
    Base.bCastShadow = Primitive->CastShadow;

    FDrawCollector Collector{Caches, Materials, Frustum, Opaque, Translucent};
    // Asked before the mesh types, so a component that provides its own sections is drawn from
    // those, whatever mesh class it also is.
    if (Provider)
    {
        RBLCollectDrawSections(Collector, *Primitive, *Provider, Base);
    }
    else if (auto* StaticMesh = dynamic_cast<UStaticMeshComponent*>(Primitive))
    {
        RBLCollectStaticMesh(Collector, *StaticMesh, Base);
    }
    else if (Skinned)
    {
        RBLCollectSkinnedMesh(Collector, *Skinned, Base);
    }
    else if (auto* Procedural = dynamic_cast<UProceduralMeshComponent*>(Primitive))
    {
        RBLCollectProceduralMesh(Collector, *Procedural, Base);
    }
    else if (auto* Text = dynamic_cast<UTextRenderComponent*>(Primitive))
    {
        RBLCollectText(Collector, *Text, Base);
    }
    else if (auto* Particles = dynamic_cast<UParticleSystemComponent*>(Primitive))
    {
        RBLCollectParticles(Collector, *Particles, Base);
    }
}

// Draws one item and leaves blending and the depth mask as that item needed them, so callers must
// set both before they clear or depend on them. The depth-only path is meant for meshes; text and
// sprites return before that flag is read. A mesh drawn in colour needs a material with a program.
void FSceneRenderer::DrawItem(const FDraw& Draw, const FViewConstants& View, bool bDepthOnly)
{
    FRenderDevice* Device = FRenderDevice::Get();
    if (Draw.Kind == FDraw::Text)
    {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that coverage builds up properly: source alpha 0.5 over a
        // target alpha of 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        Device->DrawTextTriangles(*Draw.TextVertices, Draw.Model, View.ViewProj, Draw.Atlas, Draw.Color);
        return;
    }
    if (Draw.Kind == FDraw::Sprites)
    {
        glEnable(GL_BLEND);
        if (Draw.bAdditive)
        {
            glBlendFunc(GL_ONE, GL_ONE);
        }
        else
        {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        glDepthMask(GL_FALSE);
        Device->DrawSprites(*Draw.SpriteList, View, Draw.bAdditive);
        return;
    }
    FMeshProgram* Program = nullptr;
    // Depth needs only positions, so the material is not applied and Draw.Material is not read.
    if (bDepthOnly)
    {
        Program = Device->GetDepthProgram();
        if (!Program)
        {
            return;
        }
        glUseProgram(Program->Program.Get());
        glUniformMatrix4fv(Program->Location("uViewProj"), 1, GL_FALSE, View.ViewProj);
    }
    else
    {
        // Has to come first, as it makes the program current for all the uniforms set below.
        Draw.Material->Apply();
        Program = Draw.Material->Program;
        Device->SetViewConstants(*Program, View);
        // Nine vec4 values hold the 36 floats that FillCustomData wrote.
        glUniform4fv(Program->Location("uCustomData"), 9, Draw.CustomData);
        // Cases 2 to 4 test depth without writing it, so they do not hide translucent surfaces
        // drawn later. Opaque and masked share the default branch.
        switch (Draw.Material->Blend)
        {
        case 2:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            break;
        case 3:
            glEnable(GL_BLEND);
            // Adds the source colour unweighted; alpha plays no part in how much is added.
            glBlendFunc(GL_ONE, GL_ONE);
            glDepthMask(GL_FALSE);
            break;
        case 4:
            glEnable(GL_BLEND);
            // Multiplies what is already there: a source of 0.5 over 0.8 leaves 0.4.
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            glDepthMask(GL_FALSE);
            break;
        default:
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            break;
        }
    }
    glUniformMatrix4fv(Program->Location("uModel"), 1, GL_FALSE, Draw.Model);
    glUniformMatrix3fv(Program->Location("uNormalMatrix"), 1, GL_FALSE, Draw.Normal);
    glUniform1i(Program->Location("uInstanced"), Draw.InstanceBuffer ? 1 : 0);
    glUniform1i(Program->Location("uGlyphs"), Draw.Atlas ? 1 : 0);
    // Bound after Apply, which may have changed the active unit, and followed by a return to unit
    // 0. A zero Atlas marks a mesh without glyphs.
    if (Draw.Atlas)
    {
        glActiveTexture(GL_TEXTURE6);
        glBindTexture(GL_TEXTURE_2D, Draw.Atlas);
        glActiveTexture(GL_TEXTURE0);
    }
    if (Draw.InstanceBuffer)
    {
        Draw.GpuMesh->DrawInstanced(Draw.InstanceBuffer, Draw.InstanceCount, Draw.FirstIndex, Draw.IndexCount);
    }
    else
    {
        Draw.GpuMesh->Draw(Draw.FirstIndex, Draw.IndexCount);
    }
}

// Sorts both lists in place and draws the items in view. Those kept only for their shadow stay in
// the lists but are skipped here.
void FSceneRenderer::DrawLayer(std::vector<FDraw>& Opaque, std::vector<FDraw>& Translucent, const FViewConstants& View,
                               const FSkyDrawParams* Sky)
{
    // Opaque surfaces front to back (early depth rejection), the sky behind them, then translucency.
    std::stable_sort(Opaque.begin(), Opaque.end(),
                     [](const FDraw& A, const FDraw& B) { return A.Distance < B.Distance; });
    // Starts from a known state, because the translucent draws of an earlier layer leave blending
    // on and depth writes off.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const FDraw& Draw : Opaque)
    {
        if (Draw.bInView)
        {
            DrawItem(Draw, View, false);
            ++LastDrawCount;
        }
    }
    // Drawn before translucency so that translucent surfaces blend over the sky and not over the
    // cleared black.
    if (Sky)
    {
        glEnable(GL_DEPTH_TEST);
        FRenderDevice::Get()->DrawSky(*Sky);
    }
    std::stable_sort(Translucent.begin(), Translucent.end(),
                     [](const FDraw& A, const FDraw& B)
                     {
                         // Priority outranks distance. With priority 0 at 100 and at 500 units and
                         // priority 1 at 900, the order is 500, 100, then 900, so the highest
                         // priority ends on top.
                         if (A.SortPriority != B.SortPriority)
                         {
                             return A.SortPriority < B.SortPriority;
                         }
                         if (A.Distance != B.Distance)
                         {
                             return A.Distance > B.Distance;
                         }
                         return A.Order < B.Order;
                     });
    for (const FDraw& Draw : Translucent)
    {
        if (Draw.bInView)
        {
            DrawItem(Draw, View, false);
            ++LastDrawCount;
        }
    }
}

// Keeps the list in order of use, newest first, and matches on the exact size. The pointer stays
// good until its entry is pushed out by other sizes or Release is called.
FGpuRenderTarget* FSceneRenderer::GetSceneColor(int Width, int Height)
{
    auto Kept =
        std::find_if(SceneColors.begin(), SceneColors.end(),
                     [&](const FSceneColorTarget& Entry) { return Entry.Width == Width && Entry.Height == Height; });
    if (Kept == SceneColors.end())
    {
        FSceneColorTarget Entry;
        Entry.Width = Width;
        Entry.Height = Height;
        // Created before anything is evicted, so a failure returns null and leaves the kept
        // targets as they were.
        if (!Entry.Target.Create(Width, Height, EGpuTextureFormat::RGBA16F, true))
        {
            return nullptr;
        }
        ++SceneColorCreateCount;
        // Makes room before adding, so the list never exceeds six: a seventh size replaces the one
        // unused for longest.
        if (SceneColors.size() >= MaxSceneColorTargets)
        {
            SceneColors.pop_back(); // the least recently used
        }
        SceneColors.push_front(std::move(Entry));
    }
    else
    {
        // Moves the list node itself, so the target is neither copied nor created again and its
        // address does not change.
        SceneColors.splice(SceneColors.begin(), SceneColors, Kept);
    }
    return &SceneColors.front().Target;
}

// Returns false, with the output not drawn to, when the device, the world, a valid output or the
// scene target is missing. The scene is drawn at its own scaled size and only the final pass works
// at the output's size.
bool FSceneRenderer::Render(const FSceneRenderRequest& Request, FGpuRenderTarget& Output)
{
    FRenderDevice* Device = FRenderDevice::Get();
    if (!Device || !Request.World || !Output.IsValid())
    {
        return false;
    }
    const int OutputWidth = Output.GetWidth();
    const int OutputHeight = Output.GetHeight();
    // Limited to 0 to 1, so the scene is never drawn larger than the output. 1920 by 1080 at 0.75
    // becomes 1440 by 810, and a scale of 0 still gives 16 by 16.
    const float Scale = Request.SceneScale < 1.f ? std::max(Request.SceneScale, 0.f) : 1.f;
    const int Width = Scale < 1.f ? std::max(static_cast<int>(std::lround(OutputWidth * Scale)), 16) : OutputWidth;
    const int Height = Scale < 1.f ? std::max(static_cast<int>(std::lround(OutputHeight * Scale)), 16) : OutputHeight;
    FGpuRenderTarget* Found = GetSceneColor(Width, Height);
    if (!Found)
    {
        return false;
    }
    const FGpuRenderTarget& SceneColor = *Found;
    // Materials are resolved per render: textures updated between two renders upload again.
    Materials.Clear();
    UWorld& World = *Request.World;
    const FMinimalViewInfo& ViewInfo = Request.View;
    const FVector Eye = ViewInfo.Location;
    const FRotationMatrix Axes(ViewInfo.Rotation);
    const FVector Forward = Axes.GetUnitAxis(EAxis::X);
    const FVector Right = Axes.GetUnitAxis(EAxis::Y);
    const FVector Up = Axes.GetUnitAxis(EAxis::Z);

    // Collect what the view sees (and, with key-light shadows, what may cast into it).
    const FSceneLights Lights = RBLCollectSceneLights(World);
    // Taken from the output and not from the scaled target, whose rounding or 16 pixel minimum
    // would otherwise stretch the picture.
    const float Aspect = static_cast<float>(OutputWidth) / static_cast<float>(std::max(OutputHeight, 1));
    // Casters outside the view are worth keeping only when a shadow pass can follow.
    const bool bKeepShadowCasters = Lights.bHasSun && Lights.bSunShadows;
    FViewFrustum Frustum =
        Request.OffCenter ? FViewFrustum(Eye, Forward, Right, Up, *Request.OffCenter, NearPlane, bKeepShadowCasters)
                          : FViewFrustum(Eye, Forward, Right, Up, ViewInfo.FOV, Aspect, NearPlane, bKeepShadowCasters);
    // The key light's box around the view: its shadow map's orthographic volume.
    const FVector ShadowCenter = Eye + Forward * static_cast<double>(ShadowRadius * 0.6f);
    const FVector LightDir = Lights.SunDirection.GetSafeNormal();
    const FMatrix LightAxes = FRotationMatrix::MakeFromX(LightDir);
    // Ten thousand units back against the light, so casters between the light and the view fall
    // inside the depth range.
    const FVector LightEye = ShadowCenter - LightDir * static_cast<double>(ShadowRadius * 4.f);
    {
        const FVector Axes[3] = {LightDir, LightAxes.GetUnitAxis(EAxis::Y), LightAxes.GetUnitAxis(EAxis::Z)};
        // A centimetre more all round for rounding.
        const double Half[3] = {(ShadowFar - ShadowNear) * 0.5 + 1.0, ShadowRadius + 1.0, ShadowRadius + 1.0};
        // Must describe the same box as the orthographic projection used for the shadow pass, or
        // casters would be culled that the map can see. The centre lies (1 + 20000) / 2 = 10000.5
        // units from the light's eye, with half sizes of 10000.5 in depth and 2501 across.
        Frustum.SetShadowVolume(LightEye + LightDir * ((ShadowNear + ShadowFar) * 0.5), Axes, Half);
    }
    std::vector<FDraw> Opaque;
    std::vector<FDraw> Translucent;
    std::vector<FDraw> FrontOpaque; // the foreground layer, drawn last and casting no shadow
    std::vector<FDraw> FrontTranslucent;
    for (AActor* Actor : World.GetActorList())
    {
        if (!IsValid(Actor) || Actor->IsHidden())
        {
            continue;
        }
        for (UActorComponent* Component : Actor->GetComponents())
        {
            auto* Primitive = dynamic_cast<UPrimitiveComponent*>(Component);
            if (Primitive && IsDrawn(Primitive, Request))
            {
                // Foreground primitives go into lists of their own, which the shadow pass does not
                // read.
                const bool bFront = Primitive->DepthPriorityGroup == SDPG_Foreground;
                CollectPrimitive(Primitive, Frustum, bFront ? FrontOpaque : Opaque,
                                 bFront ? FrontTranslucent : Translucent);
            }
        }
    }
    FViewConstants View;
    float ViewMatrix[16];
    float Projection[16];
    RBLViewMath::LookMatrix(Eye, Forward, Right, Up, ViewMatrix);
    if (Request.OffCenter)
    {
        const FOffCenterProjection& Lens = *Request.OffCenter;
        RBLViewMath::PerspectiveOffCenter(Lens.TanLeft, Lens.TanRight, Lens.TanUp, Lens.TanDown, NearPlane, FarPlane,
                                          true, Projection);
    }
    else
    {
        RBLViewMath::Perspective(ViewInfo.FOV, Aspect, NearPlane, FarPlane, true, Projection);
    }
    RBLViewMath::Multiply(Projection, ViewMatrix, View.ViewProj);
    Copy3(Eye, View.Eye);
    Copy3(Right, View.CameraRight);
    Copy3(Up, View.CameraUp);
    Copy3(Lights.SunDirection, View.SunDirection);
    Copy3(Lights.bHasSun ? Lights.SunColor : FLinearColor::Black, View.SunColor);
    Copy3(Lights.SkyColor, View.SkyColor);
    Copy3(Lights.SkyLowerColor, View.SkyLowerColor);
    View.Time = static_cast<float>(World.GetTimeSeconds());

    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    // Shadow map of the key light around the view.
    bool bAnyCaster = false;
    // Looks for at least one caster inside the light's box, so that a scene without any skips the
    // whole shadow pass.
    for (const FDraw& Draw : Opaque)
    {
        bAnyCaster = bAnyCaster || (Draw.bCastShadow && Draw.bInShadow);
    }
    if (Lights.bHasSun && Lights.bSunShadows && bAnyCaster)
    {
        int ShadowSize = MinShadowSize;
        // Doubles until the map is twice the longer side of the view or at its maximum. A view 500
        // wide goes from 512 to 1024, and one 800 wide ends at 2048.
        while (ShadowSize < MaxShadowSize && ShadowSize < 2 * std::max(Width, Height))
        {
            ShadowSize *= 2;
        }
        // One map is kept for each size, so a small capture and a large window view can alternate
        // without making textures again. An entry is empty at first and is filled just below.
        FShadowMap& Shadow = ShadowMaps[ShadowSize];
        if (!Shadow.Depth.IsValid())
        {
            Shadow.Depth = FGLTexture(GLGenTexture());
            glBindTexture(GL_TEXTURE_2D, Shadow.Depth.Get());
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, ShadowSize, ShadowSize, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // With comparison on, a shadow sampler returns the result of the depth test instead of
            // the depth, and the linear filter blends those results at shadow edges.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            Shadow.Framebuffer = FGLFramebuffer(GLGenFramebuffer());
            glBindFramebuffer(GL_FRAMEBUFFER, Shadow.Framebuffer.Get());
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, Shadow.Depth.Get(), 0);
            // The framebuffer has no colour attachment, so drawing to and reading from colour are
            // switched off for it.
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        }
        float LightView[16];
        float LightProjection[16];
        RBLViewMath::LookMatrix(LightEye, LightDir, LightAxes.GetUnitAxis(EAxis::Y), LightAxes.GetUnitAxis(EAxis::Z),
                                LightView);
        RBLViewMath::Ortho(-ShadowRadius, ShadowRadius, -ShadowRadius, ShadowRadius, ShadowNear, ShadowFar,
                           LightProjection);
        // A copy, so that replacing the matrix leaves the camera's own view untouched for the
        // layers drawn afterwards.
        FViewConstants ShadowView = View;
        RBLViewMath::Multiply(LightProjection, LightView, ShadowView.ViewProj);
        glBindFramebuffer(GL_FRAMEBUFFER, Shadow.Framebuffer.Get());
        glViewport(0, 0, ShadowSize, ShadowSize);
        glDisable(GL_FRAMEBUFFER_SRGB);
        // glClear obeys the depth mask; with writes off, the old shadow depths would remain.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        for (const FDraw& Draw : Opaque)
        {
            if (Draw.bCastShadow && Draw.bInShadow && Draw.Kind == FDraw::Mesh)
            {
                DrawItem(Draw, ShadowView, true);
            }
        }
        // Set only once the map has been drawn, so later draws can sample it. The matrix has to be
        // the one the casters were drawn with.
        View.bShadows = true;
        std::memcpy(View.ShadowMatrix, ShadowView.ViewProj, sizeof(View.ShadowMatrix));
        View.ShadowTexture = Shadow.Depth.Get();
    }

    SceneColor.Clear(0.f, 0.f, 0.f, 1.f);
    FSkyDrawParams Sky;
    if (Lights.bHasSkyDome)
    {
        Copy3(Forward, Sky.Forward);
        Copy3(Right, Sky.Right);
        Copy3(Up, Sky.Up);
        if (Request.OffCenter)
        {
            const FOffCenterProjection& Lens = *Request.OffCenter;
            const float Tangents[4] = {Lens.TanLeft, Lens.TanRight, Lens.TanUp, Lens.TanDown};
            std::memcpy(Sky.Tangents, Tangents, sizeof(Tangents));
        }
        else
        {
            // Limiting the angle keeps the tangent finite. A field of view of 90 degrees gives 1
            // across and, at 16:9, 0.5625 up and down.
            const float TanX = std::tan(std::clamp(ViewInfo.FOV, 1.f, 170.f) * 0.5f * 3.14159265f / 180.f);
            const float TanY = TanX / std::max(Aspect, 1e-4f);
            // The target's first row is the top of the picture: v = 0 looks up.
            const float Tangents[4] = {-TanX, TanX, TanY, -TanY};
            std::memcpy(Sky.Tangents, Tangents, sizeof(Tangents));
        }
        Copy3(Lights.SkyZenith, Sky.Zenith);
        Copy3(Lights.SkyHorizon, Sky.Horizon);
        Copy3(Lights.SkyGround, Sky.Ground);
        Copy3(Lights.SunDirection, Sky.SunDirection);
        Copy3(Lights.bHasSun ? Lights.SunColor : FLinearColor::Black, Sky.SunColor);
        Sky.SunGlow = Lights.SkySunGlow;
    }
    glEnable(GL_DEPTH_TEST);
    // Reset once for each render, so it totals both layers. Shadow draws and the sky are not
    // counted.
    LastDrawCount = 0;
    DrawLayer(Opaque, Translucent, View, Lights.bHasSkyDome ? &Sky : nullptr);
    if (!FrontOpaque.empty() || !FrontTranslucent.empty())
    {
        // Translucent draws leave depth writes off, and the clear would then do nothing. With the
        // depth gone, the foreground layer covers the world however far away it is, while the
        // colours already drawn remain. It gets no sky, which would paint over the world.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawLayer(FrontOpaque, FrontTranslucent, View, nullptr);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Takes the shadow map off its unit, so it is not still bound for sampling when a later render
    // draws into it.
    if (View.bShadows)
    {
        glActiveTexture(GL_TEXTURE7);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }

    // Final pass into the output.
    Output.Bind();
    // Encoding is asked for only with an RGBA8 output. Without post the flag is false for any
    // format, so the scene colour is passed on with default settings.
    const bool bEncode = Output.GetFormat() == EGpuTextureFormat::RGBA8;
    if (Request.bApplyPost)
    {
        Device->DrawPost(SceneColor.GetColorTexture(), OutputWidth, OutputHeight, Request.Post, bEncode, false);
    }
    else
    {
        FPostSettings Plain;
        Device->DrawPost(SceneColor.GetColorTexture(), OutputWidth, OutputHeight, Plain, false, false);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    return true;
}

// Moves each overridden setting from its present value towards the new one by the weight, which is
// limited to 0 to 1. A saturation of 1 with a setting of 0 and weight 0.25 becomes 0.75. Calls
// build on each other, so their order matters.
void RBLApplyPostSettings(const FPostProcessSettings& Settings, float Weight, FPostSettings& InOut)
{
    const float W = std::clamp(Weight, 0.f, 1.f);
    if (W <= 0.f)
    {
        return;
    }
    auto Blend = [W](float* Target, const FVector4& Value)
    {
        Target[0] += (static_cast<float>(Value.X) - Target[0]) * W;
        Target[1] += (static_cast<float>(Value.Y) - Target[1]) * W;
        Target[2] += (static_cast<float>(Value.Z) - Target[2]) * W;
        Target[3] += (static_cast<float>(Value.W) - Target[3]) * W;
    };
    if (Settings.bOverride_ColorSaturation)
    {
        Blend(InOut.Saturation, Settings.ColorSaturation);
    }
    if (Settings.bOverride_ColorContrast)
    {
        Blend(InOut.Contrast, Settings.ColorContrast);
    }
    if (Settings.bOverride_VignetteIntensity)
    {
        InOut.Vignette += (Settings.VignetteIntensity - InOut.Vignette) * W;
    }
}

// Renders from the capture component's position into its texture. Returns false when the target,
// its GPU side, the world or the device is missing.
bool RBLRenderSceneCapture(USceneCaptureComponent2D& Capture)
{
    UTextureRenderTarget2D* Target = Capture.TextureTarget;
    UWorld* World = Capture.GetWorld();
    if (!Target || !World || !FRenderDevice::Get())
    {
        return false;
    }
    FGpuRenderTarget* Gpu = Target->GetGpuTarget();
    if (!Gpu)
    {
        return false;
    }
    FSceneRenderRequest Request;
    Request.World = World;
    // Makes IsDrawn ask this component what to show in place of the main view's rule.
    Request.Capture = &Capture;
    Request.View.Location = Capture.GetComponentLocation();
    Request.View.Rotation = Capture.GetComponentRotation();
    Request.View.FOV = Capture.FOVAngle;
    // Only these sources get post processing; others receive the plain scene colour, and their
    // post settings are not read.
    const bool bFinal = Capture.CaptureSource == SCS_FinalColorLDR || Capture.CaptureSource == SCS_FinalColorHDR ||
                        Capture.CaptureSource == SCS_FinalToneCurveHDR;
    Request.bApplyPost = bFinal;
    // The render scale is followed only with a windowed device; otherwise the request keeps its
    // default scale.
    if (Capture.bFollowRenderScale && FRenderDevice::Get()->IsWindowed())
    {
        Request.SceneScale = FRenderModule::GetRenderScale();
    }
    if (bFinal)
    {
        RBLApplyPostSettings(Capture.PostProcessSettings, Capture.PostProcessBlendWeight, Request.Post);
    }
    return FSceneRenderer::Get().Render(Request, *Gpu);
}
