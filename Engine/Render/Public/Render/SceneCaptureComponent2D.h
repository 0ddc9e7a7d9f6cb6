#pragma once

#include "Render/PostProcessSettings.h"

#include "World/SceneComponent.h"
#include "World/WeakObjectPtr.h"

#include <vector>

class UPrimitiveComponent;
class UTextureRenderTarget2D;

enum ESceneCaptureSource : uint8_t
{
    SCS_SceneColorHDR,
    SCS_SceneColorHDRNoAlpha,
    SCS_FinalColorLDR,
    SCS_SceneColorSceneDepth,
    SCS_SceneDepth,
    SCS_DeviceDepth,
    SCS_Normal,
    SCS_BaseColor,
    SCS_FinalColorHDR,
    SCS_FinalToneCurveHDR,
};

enum class ESceneCapturePrimitiveRenderMode : uint8_t
{
    PRM_LegacySceneCapture,
    PRM_RenderScenePrimitives,
    PRM_UseShowOnlyList,
};

// Films the world from the component's location into TextureTarget, with the capture's own
// field of view and post-process settings. A capture sees every primitive except those hidden in
// scene captures, and also those visible in scene captures only; the hidden lists remove actors
// and components, and in show-only mode only the show-only lists are drawn. Captures run after
// the frame's ticks when bCaptureEveryFrame (or when moved, with bCaptureOnMovement), or at once
// with CaptureScene (a capture rendered by CaptureScene is the frame's picture: it is not rendered
// again at the end of that frame unless CaptureSceneDeferred asks for it since). Final colour is display-encoded (sRGB)
// in the target.
class USceneCaptureComponent2D : public USceneComponent
{
public:
    using Super = USceneComponent;

    USceneCaptureComponent2D();

    static void DeclareProperties(UClass& Class);

    // Renders the world into the target now; nothing without a target or a renderer.
    void CaptureScene();
    // Asks for a capture at the end of this frame.
    void CaptureSceneDeferred() { bCaptureRequested = true; }

    void ShowOnlyActorComponents(AActor* InActor, bool bIncludeFromChildActors = false);
    void ClearHiddenComponents();

    // Whether this capture draws the primitive (lists, modes and the capture flags).
    bool ShouldCapture(const UPrimitiveComponent* Primitive) const;

    UTextureRenderTarget2D* TextureTarget = nullptr;
    // Degrees, horizontal.
    float FOVAngle = 90.f;
    ESceneCaptureSource CaptureSource = SCS_SceneColorHDR;
    ESceneCapturePrimitiveRenderMode PrimitiveRenderMode = ESceneCapturePrimitiveRenderMode::PRM_RenderScenePrimitives;
    bool bCaptureEveryFrame = true;
    bool bCaptureOnMovement = true;
    // The every-frame and on-movement captures run only on frames that draw a picture of the world
    // (a window, the headless game view, a screenshot): a target shown only in that picture is not
    // drawn when nobody looks. A read of the target draws a skipped picture first (from the world as
    // it is then); CaptureScene and CaptureSceneDeferred draw on any frame.
    bool bOnlyOnDrawnFrames = false;
    // In a window, the picture is drawn at the window's render scale and stretched to fill the
    // target: a picture shown only in the window costs what the player chose for the window.
    bool bFollowRenderScale = false;
    float PostProcessBlendWeight = 1.f;
    FPostProcessSettings PostProcessSettings;
    std::vector<TWeakObjectPtr<AActor>> HiddenActors;
    std::vector<TWeakObjectPtr<AActor>> ShowOnlyActors;
    std::vector<TWeakObjectPtr<UPrimitiveComponent>> HiddenComponents;
    std::vector<TWeakObjectPtr<UPrimitiveComponent>> ShowOnlyComponents;

    // Internal: the end-frame pass; bDrawingView says whether this frame draws a picture of the world.
    bool ConsumeCaptureRequest(bool bDrawingView);
    uint64_t GetCaptureCount() const { return CaptureCount; }

protected:
    void OnUpdateTransform(ETeleportType Teleport) override;

private:
    bool bCaptureRequested = false;
    bool bMovedSinceCapture = false;
    uint64_t CaptureCount = 0;
    uint64_t CapturedFrame = ~uint64_t(0); // the engine frame of the last capture
};
