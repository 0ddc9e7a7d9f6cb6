#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include <cstdint>

// The attack quadcopter of a scene. For now only its flying flag, which the take logic reads: a
// drone that flies and is not cut is a threat left standing. Its flight comes with the cast.
class ARBLDrone : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLDrone();

    // Back home for a take: flying again.
    void ResetToHome() override;
    // Hits of the lead's rounds or blades. Until the drone flies: nothing.
    void TakeHits(int32_t Hits);

    bool bFlying = true; // in the air; false once brought down
};
