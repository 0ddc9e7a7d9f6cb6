/*
 * Recognises a shake of one hand and a clap of two from timed samples. What earlier samples showed
 * is kept in each struct, so an instance must be fed by one source and one clock.
 */
#include "Player/RBLHandGestures.h"

#include "Core/MathUtil.h"

bool FRBLShakeGesture::Update(double Now, const FVector& Location)
{
    if (LastSampleTime < 0.0 || Now - LastSampleTime > 0.2)
    {
        LastLocation = Location;
        LastSampleTime = Now;
        Reversals = 0;
        return false;
    }
    const FVector Move = Location - LastLocation;
    // Moves under 0.3 cm keep the old sample, so small steps add up until they count or 0.2 s
    // pass.
    if (Move.SizeSquared() < 0.09)
    {
        return false; // too small a move: the sample is kept
    }
    const double Since = Now - LastSampleTime;
    LastLocation = Location;
    LastSampleTime = Now;
    if (Since <= 0.0 || Move.Size() / Since < 55.0)
    {
        return false;
    }
    const FVector U = Move.GetSafeNormal();
    if (Reversals == 0 || Now - LastReversalTime > 0.4)
    {
        Reversals = 1;
        LastDirection = U;
        LastReversalTime = Now;
        return false;
    }
    // Only a turn of more than about 107 degrees counts as a reversal.
    if (FVector::DotProduct(U, LastDirection) < -0.3)
    {
        ++Reversals;
        LastDirection = U;
    }
    LastReversalTime = Now;
    // The first swing sets the count to 1, so three reversals complete the shake.
    if (Reversals > 3)
    {
        Reset();
        return true;
    }
    return false;
}

bool FRBLClapGesture::Update(double Now, float Distance, bool bUpdate)
{
    const bool bRecentlyFast = FastCloseTime >= 0.0 && Now - FastCloseTime <= 0.25;
    if (!bUpdate)
    {
        // A last distance of 16 cm closing at 80 cm/s is projected to 12 after 0.05 s, which
        // fires.
        const bool bFires =
            bArmed && bRecentlyFast && LastDistance - static_cast<float>(Now - SampleTime) * ClosingSpeed < 13.f;
        if (bFires)
        {
            Reset();
        }
        return bFires;
    }
    // Palms must part beyond 18 cm to arm, so hands kept together cannot fire again.
    if (Distance > 18.f)
    {
        bArmed = true;
    }
    if (SampleTime < 0.0 || Now - SampleTime > 0.2)
    {
        SampleTime = Now;
        LastDistance = Distance;
    }
    else if (FMath::Abs(Distance - LastDistance) >= 0.3f)
    {
        const double Since = Now - SampleTime;
        ClosingSpeed = Since > 0.0 ? static_cast<float>((LastDistance - Distance) / Since) : 0.f;
        if (ClosingSpeed > 60.f)
        {
            FastCloseTime = Now;
        }
        SampleTime = Now;
        LastDistance = Distance;
    }
    if (Distance < 11.f)
    {
        if (ClosedSince < 0.0)
        {
            ClosedSince = Now;
        }
    }
    else
    {
        ClosedSince = -1.0;
    }
    const bool bFast = FastCloseTime >= 0.0 && Now - FastCloseTime <= 0.25;
    if (bArmed && ((Distance < 13.f && bFast) || (ClosedSince >= 0.0 && Now - ClosedSince >= 0.2)))
    {
        FastCloseTime = -1.0;
        ClosedSince = -1.0;
        bArmed = false;
        return true;
    }
    return false;
}
