#pragma once

#include "Input/InputEvents.h"

class FInputApplication;

// Sees input events before the game does (registered with FInputApplication). Returning true
// from a handler consumes the event: later processors and the player input never get it.
// Called on the game thread, from the application's frame poll. Every handler defaults to
// "not handled".
class IInputProcessor
{
public:
    virtual ~IInputProcessor() = default;

    // Once per frame, before the frame's events.
    virtual void Tick(float /*DeltaSeconds*/, FInputApplication& /*Application*/) {}
    virtual bool HandleKeyDownEvent(FInputApplication& /*Application*/, const FKeyEvent& /*Event*/) { return false; }
    virtual bool HandleKeyUpEvent(FInputApplication& /*Application*/, const FKeyEvent& /*Event*/) { return false; }
    virtual bool HandleAnalogInputEvent(FInputApplication& /*Application*/, const FAnalogInputEvent& /*Event*/)
    {
        return false;
    }
    virtual bool HandleMouseMoveEvent(FInputApplication& /*Application*/, const FPointerEvent& /*Event*/)
    {
        return false;
    }
    virtual bool HandleMouseButtonDownEvent(FInputApplication& /*Application*/, const FPointerEvent& /*Event*/)
    {
        return false;
    }
    virtual bool HandleMouseButtonUpEvent(FInputApplication& /*Application*/, const FPointerEvent& /*Event*/)
    {
        return false;
    }
    virtual bool HandleMouseWheelOrGestureEvent(FInputApplication& /*Application*/, const FPointerEvent& /*Event*/)
    {
        return false;
    }
};
