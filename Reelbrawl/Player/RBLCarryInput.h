#pragma once

// The pointing hand's grip and wrist as the cutting room passes them to the camera carry each frame.
struct FRBLCarryInput
{
    bool bHeld = false;    // the grip is held
    bool bPressed = false; // the grip went down this frame
    float Twist = 0.f;     // the wrist-twist axis; 0 at rest
};
