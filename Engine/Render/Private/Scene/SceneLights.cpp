/*
 * Gathers the lights for one render in a single pass over the world's actors and their components.
 * The directional light is chosen by strength, whereas the sky light and the sky atmosphere are
 * each the first usable one in actor order. Defaults are filled in after the pass, once it is
 * certain that neither a sun nor a sky light was found.
 */
#include "Scene/SceneLights.h"

#include "Render/LightComponent.h"
#include "Render/SkyAtmosphere.h"
#include "Render/SkyLightComponent.h"

#include "World/Actor.h"
#include "World/World.h"

FSceneLights RBLCollectSceneLights(UWorld& World)
{
    FSceneLights Lights;
    // Starts below zero so that a light of intensity 0 can still be chosen. The comparison is
    // strict, so of the intensities 3, 5 and 5 the first 5 is kept.
    float BestSun = -1.f;
    for (AActor* Actor : World.GetActorList())
    {
        if (!IsValid(Actor))
        {
            continue;
        }
        for (UActorComponent* Component : Actor->GetComponents())
        {
            if (!IsValid(Component) || !Component->IsRegistered())
            {
                continue;
            }
            if (auto* Sun = dynamic_cast<UDirectionalLightComponent*>(Component))
            {
                if (Sun->bAffectsWorld && Sun->IsVisible() && Sun->Intensity > BestSun)
                {
                    BestSun = Sun->Intensity;
                    Lights.bHasSun = true;
                    Lights.SunDirection = Sun->GetDirection();
                    Lights.SunColor = Sun->GetLightColor() * Sun->Intensity;
                    Lights.bSunShadows = Sun->CastShadows;
                }
            }
            else if (auto* Sky = dynamic_cast<USkyLightComponent*>(Component))
            {
                if (!Lights.bHasSky && Sky->bAffectsWorld && Sky->IsVisible())
                {
                    Lights.bHasSky = true;
                    // Sky light counts at half its intensity, so an intensity of 2 leaves the
                    // colour unscaled.
                    const FLinearColor Upper = Sky->GetLightColor() * (Sky->Intensity * 0.5f);
                    Lights.SkyColor = Upper;
                    // Despite its name, the flag selects LowerHemisphereColor, scaled like the
                    // upper half. Without it both halves have the same colour.
                    Lights.SkyLowerColor =
                        Sky->bLowerHemisphereIsBlack ? Sky->LowerHemisphereColor * (Sky->Intensity * 0.5f) : Upper;
                }
            }
            else if (auto* Dome = dynamic_cast<USkyAtmosphereComponent*>(Component))
            {
                if (!Lights.bHasSkyDome && Dome->IsVisible())
                {
                    Lights.bHasSkyDome = true;
                    Lights.SkyZenith = Dome->ZenithColor;
                    Lights.SkyHorizon = Dome->HorizonColor;
                    Lights.SkyGround = Dome->GroundColor;
                    Lights.SkySunGlow = Dome->SunGlow;
                }
            }
        }
    }
    // A sky atmosphere does not count as a light here: a world with only a dome gets these
    // defaults and still draws its dome.
    if (!Lights.bHasSun && !Lights.bHasSky)
    {
        // A level without lights still shows its shapes: a soft key light from above and a sky.
        Lights.bHasSun = true;
        // A pitch of -50 points the light downwards, with a Z of about -0.77.
        Lights.SunDirection = FRotator(-50.0, 30.0, 0.0).Vector();
        // Key and sky together stay below full strength, so a white surface does not clip.
        Lights.SunColor = FLinearColor(0.7f, 0.7f, 0.68f, 1.f);
        // With shadows off, Render skips the shadow pass and keeps no casters from outside the
        // view.
        Lights.bSunShadows = false;
        // Key and sky add up to 0.95 in each channel, as in 0.7 + 0.25 and 0.68 + 0.27. bHasSky
        // stays false, but Render copies the sky colours without asking for it.
        Lights.SkyColor = FLinearColor(0.25f, 0.25f, 0.27f, 1.f);
        Lights.SkyLowerColor = FLinearColor(0.12f, 0.12f, 0.12f, 1.f);
    }
    return Lights;
}
