#pragma once

// One hand's buttons of a frame: held, and went down this frame.
struct FRBLHandInput
{
    bool bTrigger = false;
    bool bTriggerPressed = false;
    bool bGrip = false;
    bool bGripPressed = false;
};

// The lead's buttons of one frame, rebuilt from scratch every frame by the pawn's polling. A
// "pressed" flag is true in the one frame of the press. Hands are indexed 0 left, 1 right.
struct FRBLPawnInput
{
    FRBLHandInput Hand[2];
    bool bPointerTrigger = false;    // the trigger of the pointing hand is held
    bool bAnyTriggerPressed = false; // either hand's trigger went down
    bool bAnyGripPressed = false;    // either hand's grip went down
    bool bStartPressed = false;
    bool bLowerButtonPressed = false; // A or X (keyboard Z or Backspace)
    bool bResetPressed = false;       // keyboard R
    float Turn = 0.f;                 // turn axis: flat screen E minus Q; VR the wrist twist rate
};
