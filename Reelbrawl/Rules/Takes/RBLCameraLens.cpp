/*
 * Finds the fixed lens closest to a field of view: 70 lies 8 from both 78 and 62 and gives 0.
 */
#include "Takes/RBLCameraLens.h"

#include "Core/MathUtil.h"

std::int32_t RBLLensIndexOf(float FieldOfView)
{
    std::int32_t Nearest = 0;
    for (std::int32_t Lens = 1; Lens < 4; ++Lens)
    {
        if (FMath::Abs(FieldOfView - RBLLensFovs[Lens]) < FMath::Abs(FieldOfView - RBLLensFovs[Nearest]))
        {
            Nearest = Lens;
        }
    }
    return Nearest;
}
