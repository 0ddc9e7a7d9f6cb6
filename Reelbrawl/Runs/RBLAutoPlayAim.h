#pragma once

#include "Core/Vector.h"

#include <cstdint>

class ARBLPlayerPawn;

// Where the edit scripts look while they direct: ahead along the action line (Forward) and down onto
// the set, 900 cm out and 160 cm below the head. When that line passes within 20 cm of the UNDO or
// RESET SCENE button beside the lead (a start press with the pointer on one is ignored), they look
// as far above the set instead.
FVector RBLEditScriptAim(const FVector& Head, const FVector& Forward, const FVector& RayOrigin, const FVector* Buttons,
                         int32_t NumButtons);
// The same for the pawn: its pointing hand's ray origin and its shown edit buttons.
FVector RBLEditScriptAim(const ARBLPlayerPawn& Pawn, const FVector& Head, const FVector& Forward);
