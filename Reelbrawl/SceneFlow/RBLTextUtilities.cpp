#include "SceneFlow/RBLTextUtilities.h"

void RBLApplyUITextMaterialToWorld(UObject* WorldContext)
{
    // The 3D text materials are not built yet: the world's texts keep their own.
    (void)WorldContext;
}
