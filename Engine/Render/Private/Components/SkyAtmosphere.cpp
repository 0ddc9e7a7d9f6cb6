/*
 * Registers the sky component's three colors and its sun glow under fixed names through
 * DeclareProperties, and defines an actor built around that component.
 */
#include "Render/SkyAtmosphere.h"
#include "World/PropertyJson.h"

#include "World/PropertyJson.h"
void USkyAtmosphereComponent::DeclareProperties(UClass& Class)
#include "World/PropertyJson.h"
{
#include "World/PropertyJson.h"
    Class.AddProperty("ZenithColor", &USkyAtmosphereComponent::ZenithColor);
#include "World/PropertyJson.h"
    Class.AddProperty("HorizonColor", &USkyAtmosphereComponent::HorizonColor);
#include "World/PropertyJson.h"
    Class.AddProperty("GroundColor", &USkyAtmosphereComponent::GroundColor);
#include "World/PropertyJson.h"
    Class.AddProperty("SunGlow", &USkyAtmosphereComponent::SunGlow);
#include "World/PropertyJson.h"
}
#include "World/PropertyJson.h"

#include "World/PropertyJson.h"
ASkyAtmosphere::ASkyAtmosphere()
#include "World/PropertyJson.h"
{
#include "World/PropertyJson.h"
    // The component must exist before the next call, which makes it the root, so the actor's
    // transform is that of the sky component.
    SkyAtmosphere = CreateDefaultSubobject<USkyAtmosphereComponent>(FName("SkyAtmosphereComponent0"));
#include "World/PropertyJson.h"
    SetRootComponent(SkyAtmosphere);
#include "World/PropertyJson.h"
}
