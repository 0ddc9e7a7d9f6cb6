/*
 * Turns a camera component, or an actor without one, into the view a frame is rendered from.
 * RBLCalcActorView lets an actor that implements IRenderViewTarget fill the view itself and
 * otherwise hands over to RBLGetActorCameraView, which takes the first active camera. Additive
 * offsets pile up on the component until they are cleared, and GetCameraView applies them on top
 * of the component's transform.
 */
#include "Render/CameraComponent.h"

#include "Render/ViewTargetInterface.h"

#include "World/Actor.h"
#include "World/PropertyJson.h"

UCameraComponent::UCameraComponent() = default;

void UCameraComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("FieldOfView", &UCameraComponent::FieldOfView);
    Class.AddProperty("AspectRatio", &UCameraComponent::AspectRatio);
    Class.AddProperty("bConstrainAspectRatio", &UCameraComponent::bConstrainAspectRatio);
    Class.AddProperty("bLockToHmd", &UCameraComponent::bLockToHmd);
}

void UCameraComponent::AddAdditiveOffset(const FTransform& Transform, float FOV)
{
    bUseAdditiveOffset = true;
    // Offsets compose in call order, the new one after those already held; FOV offsets simply add,
    // so 5 and then -2 widen the view by 3.
    AdditiveOffset = AdditiveOffset * Transform;
    AdditiveFOVOffset += FOV;
}

void UCameraComponent::ClearAdditiveOffset()
{
    bUseAdditiveOffset = false;
    AdditiveOffset = FTransform::Identity;
    AdditiveFOVOffset = 0.f;
}

void UCameraComponent::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView)
{
    (void)DeltaTime;
    FTransform View = GetComponentTransform();
    // The component's scale must not reach the view, nor stretch the additive offset's translation
    // below.
    View.SetScale3D(FVector::OneVector);
    if (bUseAdditiveOffset)
    {
        // The offset stands on the left, so it acts in the camera's own space before the world
        // transform.
        View = AdditiveOffset * View;
    }
    DesiredView.Location = View.GetLocation();
    DesiredView.Rotation = View.Rotator();
    DesiredView.FOV = FieldOfView + (bUseAdditiveOffset ? AdditiveFOVOffset : 0.f);
    DesiredView.AspectRatio = AspectRatio;
    DesiredView.bConstrainAspectRatio = bConstrainAspectRatio;
    DesiredView.PostProcessBlendWeight = PostProcessBlendWeight;
    DesiredView.PostProcessSettings = PostProcessSettings;
}

bool RBLCalcActorView(AActor* Actor, float DeltaTime, FMinimalViewInfo& OutView)
{
    if (!Actor)
    {
        return false;
    }
    if (auto* Target = dynamic_cast<IRenderViewTarget*>(Actor))
    {
        Target->CalcCamera(DeltaTime, OutView);
        return true;
    }
    return RBLGetActorCameraView(Actor, DeltaTime, OutView);
}

bool RBLGetActorCameraView(AActor* Actor, float DeltaTime, FMinimalViewInfo& OutView)
{
    if (!Actor)
    {
        return false;
    }
    std::vector<UCameraComponent*> Cameras;
    Actor->GetComponents(Cameras);
    for (UCameraComponent* Camera : Cameras)
    {
        if (Camera->IsActive())
        {
            Camera->GetCameraView(DeltaTime, OutView);
            return true;
        }
    }
    // Without an active camera the actor's own pose serves; the fields not set here keep the
    // caller's values.
    OutView.Location = Actor->GetActorLocation();
    OutView.Rotation = Actor->GetActorRotation();
    OutView.FOV = 90.f;
    return true;
}
