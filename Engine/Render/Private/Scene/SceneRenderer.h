#pragma once

#include "GpuResources.h"
#include "Render/MinimalViewInfo.h"
#include "RenderDevice.h"
#include "Scene/MaterialBinding.h"
#include "Scene/RenderCaches.h"
#include "Scene/SceneDraw.h"
#include "Scene/ViewFrustum.h"

#include "Core/Vector.h"

#include <list>
#include <map>
#include <optional>
#include <vector>

class UPrimitiveComponent;
class USceneCaptureComponent2D;
class UWorld;

// What one render of the world draws and how its picture is finished.
struct FSceneRenderRequest
{
    UWorld* World = nullptr;
    FMinimalViewInfo View;
    // Capture filter (null: the main view, which skips primitives visible in captures only).
    const USceneCaptureComponent2D* Capture = nullptr;
    // Post-process, camera fade and output encoding; off: the scene colour is copied as it is.
    bool bApplyPost = true;
    FPostSettings Post;
    // Set: this lens in place of the view's field of view (which is then only informative) and
    // the target's aspect.
    std::optional<FOffCenterProjection> OffCenter;
    // The scene is drawn at this share of the output's size (0 to 1) and stretched into it.
    float SceneScale = 1.f;
};

// Walks a world's primitive components and draws them: opaque surfaces, then translucent ones
// (text, particles and overlays included) by sort priority and distance, then the same again for
// the foreground layer over a cleared depth buffer, then the final pass into the output target.
class FSceneRenderer
{
public:
    static FSceneRenderer& Get();

    // Draws into Output (any size and format). False without a device.
    bool Render(const FSceneRenderRequest& Request, FGpuRenderTarget& Output);
    // Called once per frame: per-frame caches are dropped, stale GPU copies freed.
    void BeginFrame();
    // Frees every GPU copy (the renderer shuts down).
    void Release();
    // Draw calls of the colour pass of the last scene rendered (its shadow pass not counted).
    int32_t GetLastDrawCount() const { return LastDrawCount; }
    // Scene colour targets made so far: one per output size in use, kept while it is used.
    int32_t GetSceneColorCreateCount() const { return SceneColorCreateCount; }

private:
    // Hands the primitive to the collector of its type (see PrimitiveCollectors.h).
    void CollectPrimitive(UPrimitiveComponent* Primitive, const FViewFrustum& Frustum, std::vector<FDraw>& Opaque,
                          std::vector<FDraw>& Translucent);
    void DrawItem(const FDraw& Draw, const FViewConstants& View, bool bDepthOnly);
    // One depth layer into the bound target: its opaque draws, then its translucent ones sorted.
    // Sky: drawn after the opaque surfaces, where they left the far plane (null: none).
    void DrawLayer(std::vector<FDraw>& Opaque, std::vector<FDraw>& Translucent, const FViewConstants& View,
                   const FSkyDrawParams* Sky);

    FRenderCaches Caches;
    FMaterialResolver Materials;
    // The scene colour target for an output size, made when none of that size is kept (null when it
    // cannot be made). The last used sizes are kept, most recent first: the window's view and the
    // eyes alternate every frame, and re-making a target per view would churn the heap.
    FGpuRenderTarget* GetSceneColor(int Width, int Height);

    struct FSceneColorTarget
    {
        int Width = 0;
        int Height = 0;
        FGpuRenderTarget Target;
    };
    std::list<FSceneColorTarget> SceneColors; // stable addresses while the order changes
    int32_t SceneColorCreateCount = 0;
    struct FShadowMap
    {
        FGLFramebuffer Framebuffer;
        FGLTexture Depth;
    };
    std::map<int, FShadowMap> ShadowMaps; // by size in texels
    int32_t LastDrawCount = 0;
};

// The capture's view of its world into its target; false without a target, world or device.
bool RBLRenderSceneCapture(USceneCaptureComponent2D& Capture);
// Post-process values of a settings block at a blend weight.
void RBLApplyPostSettings(const FPostProcessSettings& Settings, float Weight, FPostSettings& InOut);
