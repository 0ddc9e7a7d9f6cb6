#pragma once

#include "SceneFlow/RBLSceneActor.h"

// An explosive barrel of the set.
class ARBLBarrel : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLBarrel();

    // A bullet, blade or thrown item hit: the barrel explodes. Until barrels explode: nothing.
    void TakeHit();

    bool bExploded = false; // has exploded in the current take
};
