#pragma once

#include "World/Actor.h"
#include "World/Info.h"

class UDirectionalLightComponent;
class ULightComponent;
class USkyLightComponent;

// A light placed in a level.
class ALight : public AActor
{
public:
    using Super = AActor;
    ULightComponent* GetLightComponent() const { return LightComponent; }
    ULightComponent* LightComponent = nullptr;
};

// The key light: a directional light along the actor's forward axis.
class ADirectionalLight : public ALight
{
public:
    using Super = ALight;
    ADirectionalLight();
    UDirectionalLightComponent* GetComponent() const;
};

// The ambient light of a level.
class ASkyLight : public AInfo
{
public:
    using Super = AInfo;
    ASkyLight();
    USkyLightComponent* GetLightComponent() const { return LightComponent; }
    USkyLightComponent* LightComponent = nullptr;
};
