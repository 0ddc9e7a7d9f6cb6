#pragma once

#include "Audio/AudioListener.h"

// The default distance attenuation of positional sounds: full volume inside InnerRadius, then a
// linear fall to silence over FalloffDistance (cm).
struct FSoundAttenuationSettings
{
    float InnerRadius = 400.0f;
    float FalloffDistance = 3600.0f;

    // Volume factor 0..1 at Distance (cm).
    float Evaluate(double Distance) const;

    // Left and right gains of a source at Location heard by Listener: the attenuation times a
    // constant-power pan along the listener's right axis (both 1 for a centred source at zero
    // distance).
    void ComputeGains(const FAudioListener& Listener, const FVector& Location, float& OutLeft, float& OutRight) const;
};
