#include "Input/PlayerInput.h"

#include "Input/Keys.h"

#include <cmath>

void FPlayerInput::BeginFrame()
{
    for (auto& Entry : States)
    {
        Entry.second.bPressed = false;
        Entry.second.bReleased = false;
    }
    for (const FKey* Key : {&EKeys::MouseX, &EKeys::MouseY, &EKeys::MouseWheelAxis})
    {
        auto It = States.find(*Key);
        if (It != States.end())
        {
            It->second.Value = 0.0f;
        }
    }
}

void FPlayerInput::InputKey(const FKey& Key, bool bDown)
{
    if (!Key.IsValid())
    {
        return;
    }
    FKeyState& State = States[Key];
    if (bDown && !State.bDown)
    {
        State.bPressed = true;
    }
    else if (!bDown && State.bDown)
    {
        State.bReleased = true;
    }
    State.bDown = bDown;
    if (!Key.IsAxis1D())
    {
        State.Value = bDown ? 1.0f : 0.0f;
    }
}

void FPlayerInput::InputAxis(const FKey& Key, float Value)
{
    if (!Key.IsValid() || !std::isfinite(Value))
    {
        return;
    }
    States[Key].Value = Value;
}

void FPlayerInput::InputMouseDelta(float DeltaX, float DeltaY)
{
    if (std::isfinite(DeltaX))
    {
        States[EKeys::MouseX].Value += DeltaX;
    }
    if (std::isfinite(DeltaY))
    {
        States[EKeys::MouseY].Value += DeltaY;
    }
}

void FPlayerInput::InputMouseWheel(float Delta)
{
    if (std::isfinite(Delta))
    {
        States[EKeys::MouseWheelAxis].Value += Delta;
    }
}

void FPlayerInput::FlushPressedKeys()
{
    for (auto& Entry : States)
    {
        FKeyState& State = Entry.second;
        if (State.bDown)
        {
            State.bReleased = true;
        }
        State.bDown = false;
        State.bPressed = false;
        State.Value = 0.0f;
    }
}

const FPlayerInput::FKeyState* FPlayerInput::Find(const FKey& Key) const
{
    auto It = States.find(Key);
    return It == States.end() ? nullptr : &It->second;
}

bool FPlayerInput::IsInputKeyDown(const FKey& Key) const
{
    const FKeyState* State = Find(Key);
    return State && State->bDown;
}

bool FPlayerInput::WasInputKeyJustPressed(const FKey& Key) const
{
    const FKeyState* State = Find(Key);
    return State && State->bPressed;
}

bool FPlayerInput::WasInputKeyJustReleased(const FKey& Key) const
{
    const FKeyState* State = Find(Key);
    return State && State->bReleased;
}

float FPlayerInput::GetInputAnalogKeyState(const FKey& Key) const
{
    const FKeyState* State = Find(Key);
    return State ? State->Value : 0.0f;
}

void FPlayerInput::GetInputMouseDelta(float& OutDeltaX, float& OutDeltaY) const
{
    OutDeltaX = GetInputAnalogKeyState(EKeys::MouseX);
    OutDeltaY = GetInputAnalogKeyState(EKeys::MouseY);
}
