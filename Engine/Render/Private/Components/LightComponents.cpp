/*
 * Sets up the light components and the actors that carry them. The property declarations bind
 * names to members so that values can be set by name, and each actor's constructor creates its
 * light as a default subobject and makes it the root, so moving the actor moves the light.
 */
#include "Render/LightActors.h"
#include "Render/LightComponent.h"
#include "Render/SkyLightComponent.h"
#include "World/PropertyJson.h"

ULightComponentBase::ULightComponentBase() = default;

void ULightComponentBase::DeclareProperties(UClass& Class)
{
    Class.AddProperty("Intensity", &ULightComponentBase::Intensity);
    Class.AddProperty("LightColor", &ULightComponentBase::LightColor);
    Class.AddProperty("CastShadows", &ULightComponentBase::CastShadows);
    Class.AddProperty("bAffectsWorld", &ULightComponentBase::bAffectsWorld);
}

void ULightComponentBase::SetLightColor(const FLinearColor& NewLightColor, bool bSRGB)
{
    // The colour is held as an FColor, so GetLightColor returns what survives that conversion.
    LightColor = NewLightColor.ToFColor(bSRGB);
}

FLinearColor ULightComponentBase::GetLightColor() const
{
    return FLinearColor(LightColor);
}

USkyLightComponent::USkyLightComponent() = default;

void USkyLightComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("bLowerHemisphereIsBlack", &USkyLightComponent::bLowerHemisphereIsBlack);
    Class.AddProperty("LowerHemisphereColor", &USkyLightComponent::LowerHemisphereColor);
}

ADirectionalLight::ADirectionalLight()
{
    LightComponent = CreateDefaultSubobject<UDirectionalLightComponent>(FName("LightComponent0"));
    SetRootComponent(LightComponent);
}

UDirectionalLightComponent* ADirectionalLight::GetComponent() const
{
    // The cast relies on the constructor having created exactly this class; LightComponent must
    // not be pointed at another kind of light.
    return static_cast<UDirectionalLightComponent*>(LightComponent);
}

ASkyLight::ASkyLight()
{
    LightComponent = CreateDefaultSubobject<USkyLightComponent>(FName("SkyLightComponent0"));
    SetRootComponent(LightComponent);
}
