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

void FRBLBodyTimeScale::Apply(IPhysicsScene& Scene, FPhysicsBodyHandle Body) const
{
    if (bRagdoll || FMath::Abs(Ratio - 1.f) > 0.0001f)
    {
        FVector V = Scene.GetLinearVelocity(Body) * Ratio;
        FVector W = Scene.GetAngularVelocityInRadians(Body) * Ratio;
        if (bRagdoll)
        {
            Scene.SetMaxDepenetrationVelocity(Body, 25.f * Scale);
            V.Z = FMath::Min(V.Z, static_cast<double>(220.f * Scale));
            V = ClampLength(V, 900.f * Scale);
            W = ClampLength(W, 12.f * Scale);
        }
        Scene.SetLinearVelocity(Body, V);
        Scene.SetAngularVelocityInRadians(Body, W);
        Scene.WakeBody(Body);
    }
    Scene.AddForce(Body, Gravity, true);
    Scene.WakeBody(Body);
}
