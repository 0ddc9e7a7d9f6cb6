/*
 * Feeds the stream's own fractions into the shared vector draws. A unit vector takes three
 * fractions per attempt, a cone takes two, and a cone without a positive angle takes none.
 */
#include "Core/RandomStream.h"

#include "RandomDraws.h"

void FRandomStream::GenerateNewSeed()
{
    // The seed comes from FMath::FRand, not from this stream.
    Initialize(static_cast<std::int32_t>(FMath::FRand() * 2147483647.f));
}

FVector FRandomStream::GetUnitVector() const
{
    return RBLDrawUnitVector([this] { return GetFraction(); });
}

FVector FRandomStream::VRandCone(const FVector& Dir, float ConeHalfAngleRad) const
{
    return RBLDrawCone([this] { return GetFraction(); }, Dir, ConeHalfAngleRad);
}

FVector FRandomStream::VRandCone(const FVector& Dir, float HorizontalConeHalfAngleRad,
                                 float VerticalConeHalfAngleRad) const
{
    return RBLDrawEllipticalCone([this] { return GetFraction(); }, Dir, HorizontalConeHalfAngleRad,
                                 VerticalConeHalfAngleRad);
}
