#include "Render/SkyAtmosphere.h"

void USkyAtmosphereComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("ZenithColor", &USkyAtmosphereComponent::ZenithColor);
    Class.AddProperty("HorizonColor", &USkyAtmosphereComponent::HorizonColor);
    Class.AddProperty("GroundColor", &USkyAtmosphereComponent::GroundColor);
    Class.AddProperty("SunGlow", &USkyAtmosphereComponent::SunGlow);
}

ASkyAtmosphere::ASkyAtmosphere()
{
    SkyAtmosphere = CreateDefaultSubobject<USkyAtmosphereComponent>(FName("SkyAtmosphereComponent0"));
    SetRootComponent(SkyAtmosphere);
}
