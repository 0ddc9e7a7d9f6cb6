#pragma once

#include "World/Actor.h"

#include "Core/Vector.h"

// The lead's double that stands in for the player while a take is played back.
class ARBLLeadDouble : public AActor
{
public:
    using Super = AActor;

    ARBLLeadDouble();

    // The double's head location while it replays the lead; the zero vector until it replays.
    FVector GetHeadLocation() const;
    // Shows or hides the double.
    void SetShown(bool bShown);
};
