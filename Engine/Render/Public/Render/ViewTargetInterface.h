#pragma once

#include "Render/MinimalViewInfo.h"

// An actor that computes its own view when it is the player's view target (the player pawn
// does, to follow the head). Actors without it are seen through their active camera component,
// or from their eyes when they have none.
class IRenderViewTarget
{
public:
    virtual ~IRenderViewTarget() = default;
    // Fills the view for the frame about to be drawn (RBLGetActorCameraView gives the engine's
    // view of the actor's camera to start from).
    virtual void CalcCamera(float DeltaTime, FMinimalViewInfo& OutResult) = 0;
};
