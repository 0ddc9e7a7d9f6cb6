#pragma once

#include "Input/Key.h"

class APlayerController;

// The key state of a player controller, as the pawn reads it: the local player's input from the
// input application. Every query reads released / 0 for a null controller or before the input
// module has started.
struct FPlayerControllerInput
{
    static bool IsInputKeyDown(const APlayerController* Controller, const FKey& Key);
    static bool WasInputKeyJustPressed(const APlayerController* Controller, const FKey& Key);
    static bool WasInputKeyJustReleased(const APlayerController* Controller, const FKey& Key);
    static float GetInputAnalogKeyState(const APlayerController* Controller, const FKey& Key);
    static void GetInputMouseDelta(const APlayerController* Controller, float& OutDeltaX, float& OutDeltaY);
};
