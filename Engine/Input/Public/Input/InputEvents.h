#pragma once

#include "Input/Key.h"

#include <cstdint>

// The records the input application hands to pre-processors and the player input. Plain values,
// copied per event.

// Which modifier keys were held when an event happened.
struct FModifierKeysState
{
    bool bLeftShift = false;
    bool bRightShift = false;
    bool bLeftControl = false;
    bool bRightControl = false;
    bool bLeftAlt = false;
    bool bRightAlt = false;
    bool bLeftCommand = false;
    bool bRightCommand = false;
    bool bCapsLock = false;

    bool IsShiftDown() const { return bLeftShift || bRightShift; }
    bool IsControlDown() const { return bLeftControl || bRightControl; }
    bool IsAltDown() const { return bLeftAlt || bRightAlt; }
    bool IsCommandDown() const { return bLeftCommand || bRightCommand; }
};

// A key going down (possibly a repeat while held) or up.
struct FKeyEvent
{
    FKey Key;
    FModifierKeysState Modifiers;
    bool bIsRepeat = false;
    // The character the platform's keyboard layout gives for this key with its modifiers (for a
    // release, the one its press gave), or 0 when it gives none or more than one (dead keys,
    // function keys).
    char32_t Character = 0;
    uint32_t KeyCode = 0; // the platform's key code, 0 for injected events

    char32_t GetCharacter() const { return Character; }
    bool IsShiftDown() const { return Modifiers.IsShiftDown(); }
    bool IsControlDown() const { return Modifiers.IsControlDown(); }
    bool IsAltDown() const { return Modifiers.IsAltDown(); }
    bool IsCommandDown() const { return Modifiers.IsCommandDown(); }
};

// An axis key's new value (sticks, triggers, motion-controller axes).
struct FAnalogInputEvent
{
    FKey Key;
    float Value = 0.0f;
    FModifierKeysState Modifiers;
};

// Mouse movement, a mouse button or the wheel.
struct FPointerEvent
{
    FKey EffectingButton; // the button for button events, invalid for movement
    float ScreenX = 0.0f; // cursor position, pixels
    float ScreenY = 0.0f;
    float DeltaX = 0.0f; // movement since the last event, pixels (Y positive up)
    float DeltaY = 0.0f;
    float WheelDelta = 0.0f; // notches, positive away from the user
    FModifierKeysState Modifiers;
};

// Typed text: one character (a code point) per event.
struct FCharacterEvent
{
    char32_t Character = 0;
    FModifierKeysState Modifiers;
};
