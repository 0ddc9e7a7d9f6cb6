/*
 * Keeps a state for each key from raw input events and answers per-frame queries about it. A frame
 * starts with BeginFrame, which clears the last frame's edges and mouse movement; the Input calls
 * then record changes, and the const queries read them. Changes too quick for one frame wait in a
 * per-key queue, so a fast tap is still seen.
 */
#include "Input/PlayerInput.h"

#include "Input/Keys.h"

#include <cmath>

void FPlayerInput::BeginFrame()
{
    for (auto& Entry : States)
    {
        FKeyState& State = Entry.second;
        State.bPressed = false;
        State.bReleased = false;
        if (!State.Pending.empty())
        {
            // One waiting change is taken per frame: press, release, press sent within one frame
            // show over three frames.
            const bool bDown = State.Pending.front();
            State.Pending.erase(State.Pending.begin());
            ApplyChange(State, bDown, Entry.first.IsAxis1D());
        }
    }
    // Mouse axes sum movement over a frame, so they restart from zero; other axes hold their last
    // value.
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
    // The newest waiting change counts, not bDown: with down applied and up waiting, another down
    // is no repeat.
    const bool bLastDown = State.Pending.empty() ? State.bDown : State.Pending.back();
    if (bDown == bLastDown)
    {
        return; // a repeat
    }
    if (State.bPressed || State.bReleased || !State.Pending.empty())
    {
        // The key already changed this frame: this change waits for a frame of its own.
        State.Pending.push_back(bDown);
        return;
    }
    ApplyChange(State, bDown, Key.IsAxis1D());
}

void FPlayerInput::ApplyChange(FKeyState& State, bool bDown, bool bIsAxis)
{
    State.bPressed = bDown;
    State.bReleased = !bDown;
    State.bDown = bDown;
    // An axis key keeps the value InputAxis gave it.
    if (!bIsAxis)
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
    // A NaN would stick in the sum until the next BeginFrame.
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
            // Held keys report a release until the next BeginFrame; their waiting changes are
            // dropped.
            State.bReleased = true;
        }
        State.bDown = false;
        State.bPressed = false;
        State.Value = 0.0f;
        State.Pending.clear();
    }
}

const FPlayerInput::FKeyState* FPlayerInput::Find(const FKey& Key) const
{
    // A lookup with find adds no entry for a key never seen.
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
