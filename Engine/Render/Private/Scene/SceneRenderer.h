#pragma once

#include "GpuResources.h"
#include "Render/MinimalViewInfo.h"
#include "RenderDevice.h"
#include "Scene/MaterialBinding.h"

#include "World/WeakObjectPtr.h"

#include "Core/Box.h"
#include "Core/Vector.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class UPrimitiveComponent;
class USceneCaptureComponent2D;
class UStaticMesh;
class UWorld;

// An off-centre lens, as a headset eye has: the tangents of the view's four half-angles (left
// and down negative).
struct FOffCenterProjection
{
    float TanLeft = -1.f;
    float TanRight = 1.f;
    float TanUp = 1.f;
    float TanDown = -1.f;
};

// The planes (normals inward) that bound a perspective view; boxes outside are not drawn.
struct FViewFrustum
{
    FViewFrustum(const FVector& InEye, const FVector& Forward, const FVector& Right, const FVector& Up,
                 float HorizontalFovDegrees, float Aspect, float Near, bool bInKeepShadowCasters);
    FViewFrustum(const FVector& InEye, const FVector& Forward, const FVector& Right, const FVector& Up,
                 const FOffCenterProjection& Lens, float Near, bool bInKeepShadowCasters);
    // False only when the box lies wholly outside one plane.
    bool Intersects(const FBox& Box) const;

    FVector Eye;
    FVector Normals[5];
    FVector Points[5];
    // Primitives outside the view still cast key-light shadows into it.
    bool bKeepShadowCasters = false;
};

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
};

// Walks a world's primitive components and draws them: opaque surfaces, then translucent ones
// (text, particles and overlays included) by sort priority and distance, then the final pass
// into the output target.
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

    // Primitives drawn by the last render (for tests and benchmarks).
    int GetLastDrawCount() const { return LastDrawCount; }

private:
    struct FMeshCache;
    struct FComponentCache;
    struct FDraw;

    FMeshCache* GetMeshCache(UStaticMesh* Mesh);
    FComponentCache& GetComponentCache(const UPrimitiveComponent* Component);
    void CollectPrimitive(UPrimitiveComponent* Primitive, const FViewFrustum& Frustum, std::vector<FDraw>& Opaque,
                          std::vector<FDraw>& Translucent);
    void DrawItem(const FDraw& Draw, const FViewConstants& View, bool bDepthOnly);

    std::unordered_map<FWeakObjectPtr, std::unique_ptr<FMeshCache>> MeshCaches;
    std::unordered_map<FWeakObjectPtr, std::unique_ptr<FComponentCache>> ComponentCaches;
    FMaterialResolver Materials;
    FGpuRenderTarget SceneColor;
    FGLFramebuffer ShadowFramebuffer;
    FGLTexture ShadowDepth;
    uint64_t FrameNumber = 0;
    int LastDrawCount = 0;
};

// The capture's view of its world into its target; false without a target, world or device.
bool RBLRenderSceneCapture(USceneCaptureComponent2D& Capture);
// Post-process values of a settings block at a blend weight.
void RBLApplyPostSettings(const FPostProcessSettings& Settings, float Weight, FPostSettings& InOut);
