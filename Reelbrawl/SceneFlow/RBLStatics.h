#pragma once

class ARBLPlayerPawn;
class UObject;

// The pawn of the world's first player controller when it is an ARBLPlayerPawn; null without a
// world, a controller or such a pawn.
ARBLPlayerPawn* RBLGetPlayerPawn(const UObject* WorldContext);

// Pitch of most game sounds: (clamp(time scale, 0, 1) + 1) / 2, so half pitch when time stands
// still (time scale 1 without a time subsystem).
float RBLSlowMotionPitch(const UObject* WorldContext);

// Asks for a screenshot with the interface, "RBL_<Name>.png" under the saved-data folder's
// "Screenshots"; nothing with the RBLPerfTest switch.
void RBLTakeTestScreenshot(const char* Name);
