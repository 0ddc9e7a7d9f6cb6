#pragma once

#include "SceneFlow/RBLSceneActor.h"

// An explosive barrel of the set.
class ARBLBarrel : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLBarrel();

    bool bExploded = false; // has exploded in the current take
};
