/*
 * Decides when a scene capture renders into its target and which primitives appear in it.
 * CaptureScene renders at once and records the frame, which ConsumeCaptureRequest reads to avoid a
 * second render in that frame. Movement and explicit requests are kept as flags between calls, and
 * ShouldCapture filters primitives through the hidden and show-only lists.
 */
#include "Render/SceneCaptureComponent2D.h"

#include "Render/TextureRenderTarget2D.h"
#include "Scene/SceneRenderer.h"

#include "World/Actor.h"
#include "World/Engine.h"
#include "World/PrimitiveComponent.h"
#include "World/PropertyJson.h"

#include <algorithm>

namespace
{
// An entry whose object is gone yields null, so callers rule out a null Object before searching.
template <class T> bool Contains(const std::vector<TWeakObjectPtr<T>>& List, const T* Object)
{
    for (const TWeakObjectPtr<T>& Entry : List)
    {
        if (Entry.Get() == Object)
        {
            return true;
        }
    }
    return false;
}

template <class T> void AddUnique(std::vector<TWeakObjectPtr<T>>& List, T* Object)
{
    if (Object && !Contains(List, Object))
    {
        List.push_back(Object);
    }
}

// Adds the primitives the actor has at this moment; components it gains later are not picked up.
void AddActorPrimitives(std::vector<TWeakObjectPtr<UPrimitiveComponent>>& List, AActor* Actor)
{
    if (!Actor)
    {
        return;
    }
    std::vector<UPrimitiveComponent*> Primitives;
    Actor->GetComponents(Primitives);
    for (UPrimitiveComponent* Primitive : Primitives)
    {
        AddUnique(List, Primitive);
    }
}
} // namespace

USceneCaptureComponent2D::USceneCaptureComponent2D() = default;

void USceneCaptureComponent2D::DeclareProperties(UClass& Class)
{
    Class.AddProperty("FOVAngle", &USceneCaptureComponent2D::FOVAngle);
    Class.AddProperty("bCaptureEveryFrame", &USceneCaptureComponent2D::bCaptureEveryFrame);
    Class.AddProperty("bCaptureOnMovement", &USceneCaptureComponent2D::bCaptureOnMovement);
    Class.AddProperty("TextureTarget", &USceneCaptureComponent2D::TextureTarget);
}

void USceneCaptureComponent2D::CaptureScene()
{
    if (!TextureTarget)
    {
        return;
    }
    // The state changes only after a successful render, so after a failure the movement flag stays
    // set and the frame does not count as captured.
    if (RBLRenderSceneCapture(*this))
    {
        TextureTarget->SetSkippedCapture(nullptr);
        ++CaptureCount;
        bMovedSinceCapture = false;
        CapturedFrame = GFrameCounter;
    }
}

void USceneCaptureComponent2D::ShowOnlyActorComponents(AActor* InActor, bool bIncludeFromChildActors)
{
    (void)bIncludeFromChildActors;
    AddActorPrimitives(ShowOnlyComponents, InActor);
}

void USceneCaptureComponent2D::ClearHiddenComponents()
{
    // Whole hidden actors are released too, not just single components.
    HiddenComponents.clear();
    HiddenActors.clear();
}

bool USceneCaptureComponent2D::ShouldCapture(const UPrimitiveComponent* Primitive) const
{
    if (!Primitive || Primitive->bHiddenInSceneCapture)
    {
        return false;
    }
    const AActor* Owner = Primitive->GetOwner();
    // Hiding wins over the show-only list, since it is checked first.
    if (Contains(HiddenComponents, Primitive) || (Owner && Contains(HiddenActors, Owner)))
    {
        return false;
    }
    if (PrimitiveRenderMode == ESceneCapturePrimitiveRenderMode::PRM_UseShowOnlyList)
    {
        return Contains(ShowOnlyComponents, Primitive) || (Owner && Contains(ShowOnlyActors, Owner));
    }
    return true;
}

bool USceneCaptureComponent2D::ConsumeCaptureRequest(bool bDrawingView)
{
    // A capture already rendered this frame (CaptureScene) is the frame's picture: it is not
    // rendered again at the frame's end unless asked for since.
    const bool bFresh = CapturedFrame == GFrameCounter && !bCaptureRequested;
    const bool bDue =
        (bCaptureEveryFrame || (bCaptureOnMovement && bMovedSinceCapture)) && (bDrawingView || !bOnlyOnDrawnFrames);
    const bool bWanted = !bFresh && (bDue || bCaptureRequested);
    // Marks the target when an automatic capture was held back only because no view is drawn. A
    // successful CaptureScene removes the mark.
    if (!bFresh && !bWanted && (bCaptureEveryFrame || (bCaptureOnMovement && bMovedSinceCapture)) && TextureTarget)
    {
        TextureTarget->SetSkippedCapture(this);
    }
    // A request is good for one call, while bMovedSinceCapture is left alone so that movement
    // stays pending until a capture succeeds.
    bCaptureRequested = false;
    return bWanted;
}

void USceneCaptureComponent2D::OnUpdateTransform(ETeleportType Teleport)
{
    Super::OnUpdateTransform(Teleport);
    bMovedSinceCapture = true;
}
