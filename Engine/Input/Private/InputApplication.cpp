/*
 * Gathers input once per frame and turns it into the state that game code reads from PlayerInput.
 * Tick opens a new frame, ticks the registered processors, polls the platform and then replays the
 * events queued by the Inject methods. Replayed key, axis and mouse events go through the Process
 * methods, which offer them to the processors in order; the first to return true keeps the event
 * from PlayerInput. Characters skip the processors and collect in TypedCharacters, which lasts
 * until the next Tick.
 */
#include "Input/InputApplication.h"

#include "Core/Utf8.h"
#include "Input/Keys.h"
#include "InputPlatform.h"

#include <algorithm>
#include <cassert>
#include <cmath>

enum class EQueuedEventKind : uint8_t
{
    Key,
    // Unlike Key, whose modifiers and character are worked out at replay, this kind delivers the
    // caller's FKeyEvent unchanged.
    KeyEvent,
    Axis,
    MouseDelta,
    MouseWheel,
    Character,
};

// One injected event waiting for replay. Kind decides which other fields count; the rest keep
// their defaults.
struct FInputApplication::FQueuedEvent
{
    EQueuedEventKind Kind = EQueuedEventKind::Key;
    FKeyEvent KeyEvent;
    bool bDown = false;
    // X holds the axis value, the horizontal mouse delta or the wheel delta, depending on Kind; Y
    // serves MouseDelta alone.
    float X = 0.0f;
    float Y = 0.0f;
    char32_t Character = 0;
};

namespace
{
std::unique_ptr<FInputApplication>& Instance()
{
    static std::unique_ptr<FInputApplication> Application;
    return Application;
}
} // namespace

bool FInputApplication::IsInitialized()
{
    return Instance() != nullptr;
}

FInputApplication& FInputApplication::Get()
{
    assert(Instance() && "FInputApplication::Create has not run");
    return *Instance();
}

void FInputApplication::Create(bool bUsePlatform)
{
    // If an application already exists, the new one is fully constructed before reset destroys the
    // old, so the two overlap briefly.
    Instance().reset(new FInputApplication(bUsePlatform));
}

void FInputApplication::Destroy()
{
    Instance().reset();
}

FInputApplication::FInputApplication(bool bUsePlatform)
{
    // Without a platform, Tick skips polling and still replays injected events. Platform also
    // stays null when SDL's event subsystem cannot start.
    if (bUsePlatform)
    {
        Platform = CreateSdlInputPlatform();
    }
}

// Defaulted here rather than in the header because destroying the queue needs the complete
// FQueuedEvent.
FInputApplication::~FInputApplication() = default;

// Adds a processor at Index, where a lower index sees events earlier. A null or already registered
// processor is refused. With two registered, index 1 inserts between them, while 2 or any negative
// index appends.
bool FInputApplication::RegisterInputPreProcessor(std::shared_ptr<IInputProcessor> Processor, int32_t Index)
{
    if (!Processor || std::find(Processors.begin(), Processors.end(), Processor) != Processors.end())
    {
        return false;
    }
    if (Index < 0 || size_t(Index) >= Processors.size())
    {
        Processors.push_back(std::move(Processor));
    }
    else
    {
        Processors.insert(Processors.begin() + Index, std::move(Processor));
    }
    return true;
}

void FInputApplication::UnregisterInputPreProcessor(const std::shared_ptr<IInputProcessor>& Processor)
{
    Processors.erase(std::remove(Processors.begin(), Processors.end(), Processor), Processors.end());
}

// Offers the event to each processor until one returns true. The copied list also keeps its
// processors alive: one unregistered during the event is still asked if its turn has not come, and
// one registered meanwhile waits for the next event.
template <typename FEvent>
bool FInputApplication::Dispatch(bool (IInputProcessor::*Handler)(FInputApplication&, const FEvent&),
                                 const FEvent& Event)
{
    // A copy, so a processor may unregister itself (or others) while it handles the event.
    const std::vector<std::shared_ptr<IInputProcessor>> Current = Processors;
    for (const std::shared_ptr<IInputProcessor>& Processor : Current)
    {
        if (((*Processor).*Handler)(*this, Event))
        {
            return true;
        }
    }
    return false;
}

void FInputApplication::Tick(float DeltaSeconds)
{
    // Must precede all event handling below, so that PlayerInput and the typed text separate this
    // frame's input from the last.
    PlayerInput.BeginFrame();
    TypedCharacters.clear();
    {
        const std::vector<std::shared_ptr<IInputProcessor>> Current = Processors;
        for (const std::shared_ptr<IInputProcessor>& Processor : Current)
        {
            Processor->Tick(DeltaSeconds, *this);
        }
    }
    if (Platform)
    {
        Platform->Poll(*this);
    }
    // Injected events come after the platform's: they were queued during the last frame.
    std::vector<FQueuedEvent> Queue;
    // Swapping empties Injected before the replay, so a handler can inject safely while the loop
    // runs; its events wait for the next Tick. Events injected by a processor's Tick above are
    // still replayed in this one.
    Queue.swap(Injected);
    for (FQueuedEvent& Item : Queue)
    {
        switch (Item.Kind)
        {
        case EQueuedEventKind::Key:
        {
            FKeyEvent Event = Item.KeyEvent;
            // Modifiers are read at replay, so an injected LeftShift press followed by A yields
            // 'A'. A modifier key's own event carries the state from before it, since
            // UpdateModifiers runs later.
            Event.Modifiers = Modifiers;
            Event.Character = TranslateCharacter(Event.Key, Modifiers);
            if (Item.bDown)
            {
                ProcessKeyDownEvent(Event);
            }
            else
            {
                ProcessKeyUpEvent(Event);
            }
            break;
        }
        case EQueuedEventKind::KeyEvent:
            if (Item.bDown)
            {
                ProcessKeyDownEvent(Item.KeyEvent);
            }
            else
            {
                ProcessKeyUpEvent(Item.KeyEvent);
            }
            break;
        case EQueuedEventKind::Axis:
        {
            FAnalogInputEvent Event;
            Event.Key = Item.KeyEvent.Key;
            Event.Value = Item.X;
            Event.Modifiers = Modifiers;
            ProcessAnalogInputEvent(Event);
            break;
        }
        case EQueuedEventKind::MouseDelta:
        {
            FPointerEvent Event;
            Event.DeltaX = Item.X;
            Event.DeltaY = Item.Y;
            Event.Modifiers = Modifiers;
            ProcessMouseMoveEvent(Event);
            break;
        }
        case EQueuedEventKind::MouseWheel:
        {
            FPointerEvent Event;
            Event.WheelDelta = Item.X;
            Event.Modifiers = Modifiers;
            ProcessMouseWheelEvent(Event);
            break;
        }
        case EQueuedEventKind::Character:
        {
            FCharacterEvent Event;
            Event.Character = Item.Character;
            Event.Modifiers = Modifiers;
            ProcessCharacterEvent(Event);
            break;
        }
        }
    }
}

void FInputApplication::InjectKey(const FKey& Key, bool bDown, bool bRepeat)
{
    FQueuedEvent Item;
    Item.Kind = EQueuedEventKind::Key;
    Item.KeyEvent.Key = Key;
    // A release is never marked as a repeat.
    Item.KeyEvent.bIsRepeat = bDown && bRepeat;
    Item.bDown = bDown;
    Injected.push_back(std::move(Item));
}

void FInputApplication::InjectKeyEvent(const FKeyEvent& Event, bool bDown)
{
    FQueuedEvent Item;
    Item.Kind = EQueuedEventKind::KeyEvent;
    Item.KeyEvent = Event;
    Item.bDown = bDown;
    Injected.push_back(std::move(Item));
}

void FInputApplication::InjectAxis(const FKey& Key, float Value)
{
    FQueuedEvent Item;
    Item.Kind = EQueuedEventKind::Axis;
    Item.KeyEvent.Key = Key;
    Item.X = Value;
    Injected.push_back(std::move(Item));
}

void FInputApplication::InjectMouseDelta(float DeltaX, float DeltaY)
{
    FQueuedEvent Item;
    Item.Kind = EQueuedEventKind::MouseDelta;
    Item.X = DeltaX;
    Item.Y = DeltaY;
    Injected.push_back(std::move(Item));
}

void FInputApplication::InjectMouseWheel(float Delta)
{
    FQueuedEvent Item;
    Item.Kind = EQueuedEventKind::MouseWheel;
    Item.X = Delta;
    Injected.push_back(std::move(Item));
}

// Queues one event per code point, so text keeps its order among other injected events. Empty text
// queues nothing.
void FInputApplication::InjectText(std::string_view Utf8)
{
    for (char32_t C : FUtf8::ToUtf32(Utf8))
    {
        FQueuedEvent Item;
        Item.Kind = EQueuedEventKind::Character;
        Item.Character = C;
        Injected.push_back(std::move(Item));
    }
}

// Tracks each side's modifier separately. Caps lock is a toggle: only a press that follows a
// release flips it, so down, down (repeat), up changes it once.
void FInputApplication::UpdateModifiers(const FKey& Key, bool bDown)
{
    if (Key == EKeys::LeftShift)
        Modifiers.bLeftShift = bDown;
    else if (Key == EKeys::RightShift)
        Modifiers.bRightShift = bDown;
    else if (Key == EKeys::LeftControl)
        Modifiers.bLeftControl = bDown;
    else if (Key == EKeys::RightControl)
        Modifiers.bRightControl = bDown;
    else if (Key == EKeys::LeftAlt)
        Modifiers.bLeftAlt = bDown;
    else if (Key == EKeys::RightAlt)
        Modifiers.bRightAlt = bDown;
    else if (Key == EKeys::LeftCommand)
        Modifiers.bLeftCommand = bDown;
    else if (Key == EKeys::RightCommand)
        Modifiers.bRightCommand = bDown;
    else if (Key == EKeys::CapsLock && bDown && !bCapsLockHeld)
        Modifiers.bCapsLock = !Modifiers.bCapsLock;
    // Set after the chain above, which needs to know whether the key was already held before this
    // event.
    if (Key == EKeys::CapsLock)
        bCapsLockHeld = bDown;
}

bool FInputApplication::ProcessKeyDownEvent(const FKeyEvent& Event)
{
    // Done before dispatch, so the modifiers stay right even when a processor consumes the key.
    UpdateModifiers(Event.Key, true);
    if (Dispatch(&IInputProcessor::HandleKeyDownEvent, Event))
    {
        return true;
    }
    PlayerInput.InputKey(Event.Key, true);
    return false;
}

bool FInputApplication::ProcessKeyUpEvent(const FKeyEvent& Event)
{
    UpdateModifiers(Event.Key, false);
    if (Dispatch(&IInputProcessor::HandleKeyUpEvent, Event))
    {
        return true;
    }
    PlayerInput.InputKey(Event.Key, false);
    return false;
}

bool FInputApplication::ProcessAnalogInputEvent(const FAnalogInputEvent& Event)
{
    if (Dispatch(&IInputProcessor::HandleAnalogInputEvent, Event))
    {
        return true;
    }
    PlayerInput.InputAxis(Event.Key, Event.Value);
    return false;
}

bool FInputApplication::ProcessMouseMoveEvent(const FPointerEvent& Event)
{
    if (Dispatch(&IInputProcessor::HandleMouseMoveEvent, Event))
    {
        return true;
    }
    // Only PlayerInput gets the scaled delta; processors see the event's raw one. At 0.5 units per
    // pixel, a move of 10 arrives as 5.
    PlayerInput.InputMouseDelta(Event.DeltaX * MouseUnitsPerPixel, Event.DeltaY * MouseUnitsPerPixel);
    return false;
}

// No queued kind leads here: a mouse button injected with InjectKey passes through the key
// handlers instead.
bool FInputApplication::ProcessMouseButtonDownEvent(const FPointerEvent& Event)
{
    if (Dispatch(&IInputProcessor::HandleMouseButtonDownEvent, Event))
    {
        return true;
    }
    PlayerInput.InputKey(Event.EffectingButton, true);
    return false;
}

bool FInputApplication::ProcessMouseButtonUpEvent(const FPointerEvent& Event)
{
    if (Dispatch(&IInputProcessor::HandleMouseButtonUpEvent, Event))
    {
        return true;
    }
    PlayerInput.InputKey(Event.EffectingButton, false);
    return false;
}

bool FInputApplication::ProcessMouseWheelEvent(const FPointerEvent& Event)
{
    if (Dispatch(&IInputProcessor::HandleMouseWheelOrGestureEvent, Event))
    {
        return true;
    }
    PlayerInput.InputMouseWheel(Event.WheelDelta);
    // A zero delta presses no scroll key. A larger delta, such as 3, still gives one press and
    // release; its size reaches PlayerInput only through InputMouseWheel.
    if (Event.WheelDelta != 0.0f)
    {
        // A notch is a press and a release of the scroll key within the frame.
        const FKey& Scroll = Event.WheelDelta > 0.0f ? EKeys::MouseScrollUp : EKeys::MouseScrollDown;
        PlayerInput.InputKey(Scroll, true);
        PlayerInput.InputKey(Scroll, false);
    }
    return false;
}

// Keeps characters from space (0x20) up to the last Unicode code point, without delete (0x7F). Tab
// (0x09) and carriage return (0x0D) are therefore dropped.
void FInputApplication::ProcessCharacterEvent(const FCharacterEvent& Event)
{
    // Control characters are not text.
    if (Event.Character >= 0x20 && Event.Character != 0x7F && Event.Character <= 0x10FFFF)
    {
        TypedCharacters.push_back(Event.Character);
    }
}

std::string FInputApplication::GetTypedText() const
{
    return FUtf8::FromUtf32(TypedCharacters);
}

// Returns the character a key gives under the modifiers, or 0 for a key without text. Caps lock
// inverts shift for letters only: with it on, A gives 'A', Shift+A gives 'a', and One still gives
// '1'.
char32_t FInputApplication::TranslateCharacter(const FKey& Key, const FModifierKeysState& InModifiers)
{
    const char32_t Plain = Key.GetCharacter(false);
    if (Plain == 0)
    {
        return 0;
    }
    bool bShifted = InModifiers.IsShiftDown();
    if (Plain >= U'a' && Plain <= U'z' && InModifiers.bCapsLock)
    {
        bShifted = !bShifted;
    }
    return Key.GetCharacter(bShifted);
}

void FInputApplication::SetMouseUnitsPerPixel(float Units)
{
    // A zero, negative or non-finite scale is ignored and the previous one stays.
    if (std::isfinite(Units) && Units > 0.0f)
    {
        MouseUnitsPerPixel = Units;
    }
}

void FInputApplication::SetMouseCaptureWanted(bool bWanted)
{
    // Without a platform the request is dropped, not remembered.
    if (Platform)
    {
        Platform->SetMouseCaptureWanted(bWanted);
    }
}
