/*
 * Finds the index of the first body for a bone, or -1 when none.
 */
#include "Physics/PhysicsAsset.h"

int32_t UPhysicsAsset::FindBodyIndex(FName BoneName) const
{
    for (std::size_t I = 0; I < Bodies.size(); ++I)
    {
        if (Bodies[I].BoneName == BoneName)
        {
            return static_cast<int32_t>(I);
        }
    }
    return -1;
}
