/*
 * Carries a body's motion over to a new time scale by multiplying its present velocities by the
 * ratio, limiting ragdolls, and then adding gravity on every call.
 */
#include "SceneFlow/RBLBodyTimeScale.h"

#include "Core/MathUtil.h"

namespace
{
FVector ClampLength(const FVector& V, float MaxLength)
{
    if (MaxLength < 0.0001f)
    {
        return FVector::ZeroVector;
    }
    return V.GetClampedToMaxSize(MaxLength);
}
} // namespace

void FRBLBodyTimeScale::Apply(FPhysicsBody& Body) const
{
    // A ragdoll goes through here even at ratio 1, because its limits must hold every frame.
    if (bRagdoll || FMath::Abs(Ratio - 1.f) > 0.0001f)
    {
        FVector V = Body.GetLinearVelocity() * Ratio;
        FVector W = Body.GetAngularVelocityInRadians() * Ratio;
        if (bRagdoll)
        {
            Body.SetMaxDepenetrationVelocity(25.f * Scale);
            // Caps upward speed alone: at Scale 0.1, 22 cm/s up, 90 overall.
            V.Z = FMath::Min(V.Z, static_cast<double>(220.f * Scale));
            V = ClampLength(V, 900.f * Scale);
            W = ClampLength(W, 12.f * Scale);
        }
        Body.SetLinearVelocity(V);
        Body.SetAngularVelocityInRadians(W);
        Body.Wake();
    }
    Body.AddForce(Gravity, true);
    Body.Wake();
}
