#pragma once

#include "Input/Key.h"

#include <unordered_map>
#include <vector>

// The game's view of the keys, frame by frame. The input application calls BeginFrame at the
// start of every frame and then feeds the events that no pre-processor consumed; queries during
// the frame see them. A key pressed in a frame reads "just pressed" in exactly that frame and
// "down" until its release; mouse movement is a per-frame delta.
//
// A key changes state at most once a frame, so a game that polls "down" once a frame sees every
// press and release: a key pressed and released between two frames reads down for one frame and
// up in the next, and further changes in the same frame wait, in order, one frame each.
class FPlayerInput
{
public:
    // Clears last frame's presses, releases and mouse movement.
    void BeginFrame();

    void InputKey(const FKey& Key, bool bDown);
    // Sets an axis key's value (sticks, triggers, motion-controller axes); it stays until changed.
    void InputAxis(const FKey& Key, float Value);
    // Adds mouse movement to this frame's delta (pixels, Y positive up).
    void InputMouseDelta(float DeltaX, float DeltaY);
    // Adds wheel notches to this frame's MouseWheelAxis.
    void InputMouseWheel(float Delta);
    // Releases every held key and zeroes every axis (focus lost, level change).
    void FlushPressedKeys();

    bool IsInputKeyDown(const FKey& Key) const;
    bool WasInputKeyJustPressed(const FKey& Key) const;
    bool WasInputKeyJustReleased(const FKey& Key) const;
    // An axis key's value; a button's is 1 while down, else 0. 0 for unknown keys.
    float GetInputAnalogKeyState(const FKey& Key) const;
    // This frame's mouse movement.
    void GetInputMouseDelta(float& OutDeltaX, float& OutDeltaY) const;

private:
    struct FKeyState
    {
        bool bDown = false;
        bool bPressed = false;  // went down this frame
        bool bReleased = false; // went up this frame
        float Value = 0.0f;
        // Changes that came after this frame's one (true: down), applied one a frame.
        std::vector<bool> Pending;
    };
    void ApplyChange(FKeyState& State, bool bDown, bool bIsAxis);
    const FKeyState* Find(const FKey& Key) const;

    std::unordered_map<FKey, FKeyState, FKeyHash> States;
};
