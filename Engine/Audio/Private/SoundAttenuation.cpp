/*
 * Turns a source's distance and direction from the listener into a left and a right gain.
 */
#include "Audio/SoundAttenuation.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far a source at the side swings the balance: 0 keeps the centre, 1 would silence one side.
constexpr double PanWidth = 0.7;
} // namespace

float FSoundAttenuationSettings::Evaluate(double Distance) const
{
    if (!std::isfinite(Distance))
    {
        return 0.0f;
    }
    if (Distance <= InnerRadius)
    {
        return 1.0f;
    }
    if (FalloffDistance <= 0.0f)
    {
        return 0.0f;
    }
    // With InnerRadius 400 and FalloffDistance 1000, a distance of 900 gives T = 0.5 and a volume
    // of 0.5.
    const double T = (Distance - InnerRadius) / FalloffDistance;
    return float(std::clamp(1.0 - T, 0.0, 1.0));
}

void FSoundAttenuationSettings::ComputeGains(const FAudioListener& Listener, const FVector& Location, float& OutLeft,
                                             float& OutRight) const
{
    const FVector Delta = Location - Listener.Location;
    const double Distance = Delta.Size();
    const float Volume = Evaluate(Distance);
    double Pan = 0.0;
    // This close in the sound stays centred, which also keeps the division away from zero.
    if (Distance > 1.0 && std::isfinite(Distance))
    {
        Pan = std::clamp((Delta | Listener.Right) / Distance, -1.0, 1.0);
    }
    // The squared gains sum to 2 * Volume squared for any Pan; at full volume Pan 1 gives about
    // 0.55 left and 1.30 right.
    OutLeft = Volume * float(std::sqrt(1.0 - PanWidth * Pan));
    OutRight = Volume * float(std::sqrt(1.0 + PanWidth * Pan));
}
