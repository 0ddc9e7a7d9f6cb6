/*
 * Turns SDL events into the engine's key, character, pointer and analog events. An event watch
 * copies the wanted kinds into a locked list as SDL queues them; Poll takes that list as one
 * batch, translates each event in order and hands it to the FInputApplication. The free functions
 * map SDL codes to engine keys and return null for codes without one, which Poll then ignores. The
 * platform object also owns the open game controllers and decides when the mouse is captured, from
 * what the game wants, window focus, Escape and clicks. The factory at the end hands out only an
 * object whose SDL start succeeded.
 */
#include "Core/Utf8.h"
#include "Input/InputApplication.h"
#include "Input/Keys.h"
#include "InputPlatform.h"

#include <SDL.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
// Works on keycodes, which follow the keyboard layout, not on physical key positions. The returned
// pointers refer to the EKeys objects themselves, so nobody has to free them.
const FKey* KeyFromKeycode(SDL_Keycode Code)
{
    static const FKey* const Letters[] = {&EKeys::A, &EKeys::B, &EKeys::C, &EKeys::D, &EKeys::E, &EKeys::F, &EKeys::G,
                                          &EKeys::H, &EKeys::I, &EKeys::J, &EKeys::K, &EKeys::L, &EKeys::M, &EKeys::N,
                                          &EKeys::O, &EKeys::P, &EKeys::Q, &EKeys::R, &EKeys::S, &EKeys::T, &EKeys::U,
                                          &EKeys::V, &EKeys::W, &EKeys::X, &EKeys::Y, &EKeys::Z};
    static const FKey* const Digits[] = {&EKeys::Zero, &EKeys::One, &EKeys::Two,   &EKeys::Three, &EKeys::Four,
                                         &EKeys::Five, &EKeys::Six, &EKeys::Seven, &EKeys::Eight, &EKeys::Nine};
    static const FKey* const Pad[] = {&EKeys::NumPadZero,  &EKeys::NumPadOne,  &EKeys::NumPadTwo, &EKeys::NumPadThree,
                                      &EKeys::NumPadFour,  &EKeys::NumPadFive, &EKeys::NumPadSix, &EKeys::NumPadSeven,
                                      &EKeys::NumPadEight, &EKeys::NumPadNine};
    // SDL numbers the letters, the digits and F1 to F12 in unbroken runs, so a subtraction gives
    // the table index: SDLK_c - SDLK_a is 2, and Letters[2] is C. The tables must keep that order.
    if (Code >= SDLK_a && Code <= SDLK_z)
    {
        return Letters[Code - SDLK_a];
    }
    if (Code >= SDLK_0 && Code <= SDLK_9)
    {
        return Digits[Code - SDLK_0];
    }
    if (Code >= SDLK_F1 && Code <= SDLK_F12)
    {
        static const FKey* const F[] = {&EKeys::F1, &EKeys::F2, &EKeys::F3, &EKeys::F4,  &EKeys::F5,  &EKeys::F6,
                                        &EKeys::F7, &EKeys::F8, &EKeys::F9, &EKeys::F10, &EKeys::F11, &EKeys::F12};
        return F[Code - SDLK_F1];
    }
    switch (Code)
    {
    // The keypad digits are listed one by one because SDL numbers keypad 0 after keypad 9, so a
    // subtraction from SDLK_KP_0 would not index Pad.
    case SDLK_KP_0:
        return Pad[0];
    case SDLK_KP_1:
        return Pad[1];
    case SDLK_KP_2:
        return Pad[2];
    case SDLK_KP_3:
        return Pad[3];
    case SDLK_KP_4:
        return Pad[4];
    case SDLK_KP_5:
        return Pad[5];
    case SDLK_KP_6:
        return Pad[6];
    case SDLK_KP_7:
        return Pad[7];
    case SDLK_KP_8:
        return Pad[8];
    case SDLK_KP_9:
        return Pad[9];
    case SDLK_KP_MULTIPLY:
        return &EKeys::Multiply;
    case SDLK_KP_PLUS:
        return &EKeys::Add;
    case SDLK_KP_MINUS:
        return &EKeys::Subtract;
    case SDLK_KP_PERIOD:
        return &EKeys::Decimal;
    case SDLK_KP_DIVIDE:
        return &EKeys::Divide;
    // Both Enter keys give the same engine key; only the keycode in the event still tells them
    // apart.
    case SDLK_KP_ENTER:
        return &EKeys::Enter;
    case SDLK_BACKSPACE:
        return &EKeys::BackSpace;
    case SDLK_TAB:
        return &EKeys::Tab;
    case SDLK_RETURN:
        return &EKeys::Enter;
    case SDLK_PAUSE:
        return &EKeys::Pause;
    case SDLK_CAPSLOCK:
        return &EKeys::CapsLock;
    case SDLK_ESCAPE:
        return &EKeys::Escape;
    case SDLK_SPACE:
        return &EKeys::SpaceBar;
    case SDLK_PAGEUP:
        return &EKeys::PageUp;
    case SDLK_PAGEDOWN:
        return &EKeys::PageDown;
    case SDLK_END:
        return &EKeys::End;
    case SDLK_HOME:
        return &EKeys::Home;
    case SDLK_LEFT:
        return &EKeys::Left;
    case SDLK_UP:
        return &EKeys::Up;
    case SDLK_RIGHT:
        return &EKeys::Right;
    case SDLK_DOWN:
        return &EKeys::Down;
    case SDLK_INSERT:
        return &EKeys::Insert;
    case SDLK_DELETE:
        return &EKeys::Delete;
    case SDLK_NUMLOCKCLEAR:
        return &EKeys::NumLock;
    case SDLK_SCROLLLOCK:
        return &EKeys::ScrollLock;
    case SDLK_SEMICOLON:
        return &EKeys::Semicolon;
    case SDLK_EQUALS:
        return &EKeys::Equals;
    case SDLK_COMMA:
        return &EKeys::Comma;
    case SDLK_MINUS:
        return &EKeys::Hyphen;
    case SDLK_PERIOD:
        return &EKeys::Period;
    case SDLK_SLASH:
        return &EKeys::Slash;
    case SDLK_BACKQUOTE:
        return &EKeys::Tilde;
    case SDLK_LEFTBRACKET:
        return &EKeys::LeftBracket;
    case SDLK_BACKSLASH:
        return &EKeys::Backslash;
    case SDLK_RIGHTBRACKET:
        return &EKeys::RightBracket;
    case SDLK_QUOTE:
        return &EKeys::Apostrophe;
    case SDLK_LSHIFT:
        return &EKeys::LeftShift;
    case SDLK_RSHIFT:
        return &EKeys::RightShift;
    case SDLK_LCTRL:
        return &EKeys::LeftControl;
    case SDLK_RCTRL:
        return &EKeys::RightControl;
    case SDLK_LALT:
        return &EKeys::LeftAlt;
    case SDLK_RALT:
        return &EKeys::RightAlt;
    case SDLK_LGUI:
        return &EKeys::LeftCommand;
    case SDLK_RGUI:
        return &EKeys::RightCommand;
    default:
        return nullptr;
    }
}

const FKey* KeyFromMouseButton(Uint8 Button)
{
    switch (Button)
    {
    case SDL_BUTTON_LEFT:
        return &EKeys::LeftMouseButton;
    case SDL_BUTTON_RIGHT:
        return &EKeys::RightMouseButton;
    case SDL_BUTTON_MIDDLE:
        return &EKeys::MiddleMouseButton;
    case SDL_BUTTON_X1:
        return &EKeys::ThumbMouseButton;
    case SDL_BUTTON_X2:
        return &EKeys::ThumbMouseButton2;
    default:
        return nullptr;
    }
}

// SDL's letter names become positions here: A is the bottom face button and Y the top one. Buttons
// without an engine key, such as the guide button, give null.
const FKey* KeyFromControllerButton(Uint8 Button)
{
    switch (Button)
    {
    case SDL_CONTROLLER_BUTTON_A:
        return &EKeys::Gamepad_FaceButton_Bottom;
    case SDL_CONTROLLER_BUTTON_B:
        return &EKeys::Gamepad_FaceButton_Right;
    case SDL_CONTROLLER_BUTTON_X:
        return &EKeys::Gamepad_FaceButton_Left;
    case SDL_CONTROLLER_BUTTON_Y:
        return &EKeys::Gamepad_FaceButton_Top;
    case SDL_CONTROLLER_BUTTON_BACK:
        return &EKeys::Gamepad_Special_Left;
    case SDL_CONTROLLER_BUTTON_START:
        return &EKeys::Gamepad_Special_Right;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return &EKeys::Gamepad_LeftThumbstick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return &EKeys::Gamepad_RightThumbstick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return &EKeys::Gamepad_LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return &EKeys::Gamepad_RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return &EKeys::Gamepad_DPad_Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return &EKeys::Gamepad_DPad_Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return &EKeys::Gamepad_DPad_Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return &EKeys::Gamepad_DPad_Right;
    default:
        return nullptr;
    }
}

// Left and right keys stay separate flags. Caps Lock differs from the rest: its bit says that the
// lock is on, not that the key is held.
FModifierKeysState ModifiersFrom(Uint16 Mod)
{
    FModifierKeysState M;
    M.bLeftShift = (Mod & KMOD_LSHIFT) != 0;
    M.bRightShift = (Mod & KMOD_RSHIFT) != 0;
    M.bLeftControl = (Mod & KMOD_LCTRL) != 0;
    M.bRightControl = (Mod & KMOD_RCTRL) != 0;
    M.bLeftAlt = (Mod & KMOD_LALT) != 0;
    M.bRightAlt = (Mod & KMOD_RALT) != 0;
    M.bLeftCommand = (Mod & KMOD_LGUI) != 0;
    M.bRightCommand = (Mod & KMOD_RGUI) != 0;
    M.bCapsLock = (Mod & KMOD_CAPS) != 0;
    return M;
}

// The one character a text event holds, or 0 when it holds none or several.
char32_t SingleCharacter(const char* Text)
{
    // SDL's text is UTF-8, so bytes can't be counted: "é" is two bytes but one character after the
    // conversion.
    const std::u32string Chars = FUtf8::ToUtf32(Text);
    return Chars.size() == 1 ? Chars[0] : 0;
}

// SDL holds this object's address as the watch's user data, so the object must stay where it is
// from Init until its destructor has removed the watch.
class FSdlInputPlatform final : public FInputPlatform
{
public:
    ~FSdlInputPlatform() override
    {
        // Controllers are closed while their subsystem is still running, so this loop has to come
        // before SDL_QuitSubSystem.
        for (auto& Entry : Controllers)
        {
            SDL_GameControllerClose(Entry.second);
        }
        // If Init failed or was never called, there is no watch to remove and no subsystem start
        // to balance. The watch must go before the members do, because it writes to them.
        if (bUp)
        {
            SDL_DelEventWatch(&FSdlInputPlatform::Watch, this);
            SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        }
    }

    bool Init()
    {
        // SDL returns 0 on success. The result is kept so that the destructor undoes only what was
        // really done.
        bUp = SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0;
        if (bUp)
        {
            SDL_AddEventWatch(&FSdlInputPlatform::Watch, this);
        }
        return bUp;
    }

    void SetMouseCaptureWanted(bool bWanted) override
    {
        // The wish is stored even when capture can't happen yet. Without a focused SDL window the
        // mouse is left free, and the focus-gained event in Poll captures it later. A new call
        // also cancels an earlier release by Escape.
        bCaptureWanted = bWanted;
        bReleasedByPlayer = false;
        SetCaptured(bWanted && SDL_GetKeyboardFocus() != nullptr);
    }

    // Events are seen as SDL queues them (an event watch), so whoever drains SDL's queue (the
    // window pumps it too) takes nothing from the input. The input's own kinds are then dropped
    // from the queue, which keeps it from filling when there is no window.
    void Poll(FInputApplication& App) override
    {
        // Pumping runs the watch, so input that arrived up to this moment joins the batch below,
        // behind whatever other pumps have added since the last poll.
        SDL_PumpEvents();
        {
            // The lock covers only the swap. Handlers run without it, so one that pumps SDL can
            // re-enter the watch without blocking on a mutex its own thread holds; such events go
            // to Watched and wait for the next poll. Clearing after the swap drops the previous
            // batch.
            std::lock_guard<std::mutex> Lock(WatchLock);
            Events.swap(Watched);
            Watched.clear();
        }
        // The two ranges match those in IsInputEvent and must change together with them. Quit and
        // window events are copied by the watch too but stay in SDL's queue, where the window code
        // can still read them.
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
        // An index is used because a key press looks at the event after it.
        for (size_t I = 0; I < Events.size(); ++I)
        {
            const SDL_Event& E = Events[I];
            switch (E.type)
            {
            case SDL_QUIT:
                App.SetQuitRequested(true);
                break;
            case SDL_WINDOWEVENT:
                if (E.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                {
                    // Only the capture is dropped; bCaptureWanted stays set, so regaining focus
                    // takes the mouse back unless the player had let it go with Escape.
                    SetCaptured(false);
                }
                else if (E.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && bCaptureWanted && !bReleasedByPlayer)
                {
                    SetCaptured(true);
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            {
                const FKey* Key = KeyFromKeycode(E.key.keysym.sym);
                if (Key == nullptr)
                {
                    break;
                }
                FKeyEvent KeyEvent;
                KeyEvent.Key = *Key;
                KeyEvent.Modifiers = ModifiersFrom(E.key.keysym.mod);
                KeyEvent.bIsRepeat = E.key.repeat != 0;
                KeyEvent.KeyCode = uint32_t(E.key.keysym.sym);
                // Escape frees a captured mouse, and the key event still goes on to the
                // application. The flag keeps a later focus gain from capturing again.
                if (E.type == SDL_KEYDOWN && *Key == EKeys::Escape && bCaptured)
                {
                    bReleasedByPlayer = true;
                    SetCaptured(false);
                }
                if (E.type == SDL_KEYDOWN)
                {
                    // With text input active, SDL reports the typed text as a separate event, so
                    // the character is taken from the next event of this batch. That event is not
                    // consumed: it still produces its own character events on its turn. If it
                    // holds several characters, the key event gets 0.
                    if (I + 1 < Events.size() && Events[I + 1].type == SDL_TEXTINPUT)
                    {
                        KeyEvent.Character = SingleCharacter(Events[I + 1].text.text);
                    }
                    else if (SDL_IsTextInputActive() == SDL_FALSE)
                    {
                        // SDL sends no text events while text input is off, so the character has
                        // to be worked out from the key and its modifiers.
                        KeyEvent.Character = FInputApplication::TranslateCharacter(*Key, KeyEvent.Modifiers);
                    }
                    // A release comes with no text, and the modifiers may have changed by then, so
                    // the character is remembered by keycode. Shift+A stores 'A'; if Shift is let
                    // go first and no repeat comes between, the release of A still carries 'A'. A
                    // repeat overwrites the entry with its own character.
                    PressedCharacters[E.key.keysym.sym] = KeyEvent.Character;
                    App.ProcessKeyDownEvent(KeyEvent);
                }
                else
                {
                    auto It = PressedCharacters.find(E.key.keysym.sym);
                    if (It != PressedCharacters.end())
                    {
                        KeyEvent.Character = It->second;
                        // The entry ends with the key's release, so the map holds only keys whose
                        // release has not been seen.
                        PressedCharacters.erase(It);
                    }
                    App.ProcessKeyUpEvent(KeyEvent);
                }
                break;
            }
            case SDL_TEXTINPUT:
            {
                // One text event can hold several characters, for instance from an input method,
                // and each is sent as its own event, in order.
                const std::u32string Chars = FUtf8::ToUtf32(E.text.text);
                for (char32_t C : Chars)
                {
                    FCharacterEvent CharacterEvent;
                    CharacterEvent.Character = C;
                    // Text events carry no modifiers of their own, so SDL's current state is used.
                    // It is read during the poll and can be newer than the event.
                    CharacterEvent.Modifiers = ModifiersFrom(SDL_GetModState());
                    App.ProcessCharacterEvent(CharacterEvent);
                }
                break;
            }
            case SDL_MOUSEMOTION:
            {
                FPointerEvent Pointer;
                Pointer.ScreenX = float(E.motion.x);
                Pointer.ScreenY = float(E.motion.y);
                Pointer.DeltaX = float(E.motion.xrel);
                // SDL counts Y downwards, while the delta is passed on with up as positive: a move
                // 5 units up has yrel -5 and gives 5. ScreenY keeps SDL's direction.
                Pointer.DeltaY = -float(E.motion.yrel);
                Pointer.Modifiers = ModifiersFrom(SDL_GetModState());
                App.ProcessMouseMoveEvent(Pointer);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            {
                const FKey* Key = KeyFromMouseButton(E.button.button);
                if (Key == nullptr)
                {
                    break;
                }
                if (bCaptureWanted && !bCaptured)
                {
                    // The click that takes the mouse back is not a press in the game.
                    if (E.type == SDL_MOUSEBUTTONDOWN)
                    {
                        bReleasedByPlayer = false;
                        SetCaptured(true);
                        // One bit per SDL button number: the left button is 1, so it sets the
                        // value 2. KeyFromMouseButton has already turned away unknown buttons,
                        // which keeps the shift within 32 bits.
                        SwallowedButtons |= 1u << E.button.button;
                    }
                    break;
                }
                // The release that belongs to the capturing click arrives with the mouse already
                // captured. Passed on, it would be a release without a press, so it is dropped
                // once and its bit cleared; the next click goes through whole.
                if (E.type == SDL_MOUSEBUTTONUP && (SwallowedButtons & (1u << E.button.button)) != 0)
                {
                    SwallowedButtons &= ~(1u << E.button.button);
                    break;
                }
                FPointerEvent Pointer;
                Pointer.EffectingButton = *Key;
                Pointer.ScreenX = float(E.button.x);
                Pointer.ScreenY = float(E.button.y);
                Pointer.Modifiers = ModifiersFrom(SDL_GetModState());
                if (E.type == SDL_MOUSEBUTTONDOWN)
                {
                    App.ProcessMouseButtonDownEvent(Pointer);
                }
                else
                {
                    App.ProcessMouseButtonUpEvent(Pointer);
                }
                break;
            }
            case SDL_MOUSEWHEEL:
            {
                FPointerEvent Pointer;
                // With flipped (natural) scrolling SDL reports the opposite sign, so it is turned
                // back: a flipped -1 becomes 1.
                Pointer.WheelDelta = float(E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -E.wheel.y : E.wheel.y);
                Pointer.Modifiers = ModifiersFrom(SDL_GetModState());
                App.ProcessMouseWheelEvent(Pointer);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // For an added device, "which" is a device index, valid only for opening it; for a
                // removed one it is the instance id. The map therefore uses the instance id, read
                // from the opened controller. A controller that fails to open is ignored.
                if (SDL_GameController* Controller = SDL_GameControllerOpen(E.cdevice.which))
                {
                    const SDL_JoystickID Id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Controller));
                    if (!Controllers.emplace(Id, Controller).second)
                    {
                        // SDL counts opens of the same controller. For one already in the map this
                        // close gives back only the extra open, and the stored pointer remains
                        // usable.
                        SDL_GameControllerClose(Controller);
                    }
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
            {
                auto It = Controllers.find(SDL_JoystickID(E.cdevice.which));
                if (It != Controllers.end())
                {
                    SDL_GameControllerClose(It->second);
                    Controllers.erase(It);
                }
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            {
                const FKey* Key = KeyFromControllerButton(E.cbutton.button);
                if (Key == nullptr)
                {
                    break;
                }
                // Controller buttons travel as ordinary key events; no character, keycode or
                // repeat flag is set for them.
                FKeyEvent KeyEvent;
                KeyEvent.Key = *Key;
                KeyEvent.Modifiers = ModifiersFrom(SDL_GetModState());
                if (E.type == SDL_CONTROLLERBUTTONDOWN)
                {
                    App.ProcessKeyDownEvent(KeyEvent);
                }
                else
                {
                    App.ProcessKeyUpEvent(KeyEvent);
                }
                break;
            }
            case SDL_CONTROLLERAXISMOTION:
                HandleAxis(App, E.caxis.axis, E.caxis.value);
                break;
            default:
                break;
            }
        }
    }

private:
    // bCaptured follows what SDL really did, not what was asked. If relative mode can't be
    // switched on, it stays false, so a later request tries again instead of returning early.
    // Calls that change nothing don't reach SDL.
    void SetCaptured(bool bCapture)
    {
        if (bCapture == bCaptured)
        {
            return;
        }
        bCaptured = bCapture && SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
        if (!bCaptured)
        {
            SDL_SetRelativeMouseMode(SDL_FALSE);
        }
    }

    // Sticks to -1..1 with Y up positive; triggers to 0..1, which also press the trigger buttons
    // past half way.
    void HandleAxis(FInputApplication& App, Uint8 Axis, Sint16 Raw)
    {
        // The raw range is uneven, -32768 to 32767, so each side has its own divisor and both ends
        // land exactly on -1 and 1. Dividing by 32767 throughout would let the low end fall below
        // -1.
        const float Stick = Raw < 0 ? float(Raw) / 32768.0f : float(Raw) / 32767.0f;
        FAnalogInputEvent Analog;
        Analog.Modifiers = ModifiersFrom(SDL_GetModState());
        const FKey* TriggerButton = nullptr;
        switch (Axis)
        {
        case SDL_CONTROLLER_AXIS_LEFTX:
            Analog.Key = EKeys::Gamepad_LeftX;
            Analog.Value = Stick;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            Analog.Key = EKeys::Gamepad_LeftY;
            // SDL's stick Y grows downwards: pushed fully up, Raw is -32768, Stick is -1 and the
            // value sent is 1.
            Analog.Value = -Stick;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            Analog.Key = EKeys::Gamepad_RightX;
            Analog.Value = Stick;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            Analog.Key = EKeys::Gamepad_RightY;
            Analog.Value = -Stick;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            Analog.Key = EKeys::Gamepad_LeftTriggerAxis;
            // SDL gives triggers as 0 to 32767; the clamp keeps a negative reading from leaving
            // the 0..1 range.
            Analog.Value = Stick < 0.0f ? 0.0f : Stick;
            TriggerButton = &EKeys::Gamepad_LeftTrigger;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            Analog.Key = EKeys::Gamepad_RightTriggerAxis;
            Analog.Value = Stick < 0.0f ? 0.0f : Stick;
            TriggerButton = &EKeys::Gamepad_RightTrigger;
            break;
        default:
            // An axis without an engine key leaves before anything is sent, since Analog.Key has
            // not been set.
            return;
        }
        // The analog value goes out before any press made from it, so the application has the new
        // axis value first.
        App.ProcessAnalogInputEvent(Analog);
        if (TriggerButton != nullptr)
        {
            // The limit itself counts as up: raw 16383 gives just under 0.5 and is up, raw 16384
            // gives just over and is down.
            const bool bDown = Analog.Value > 0.5f;
            bool& bWasDown = TriggerDown[TriggerButton == &EKeys::Gamepad_LeftTrigger ? 0 : 1];
            // Axis events keep coming while a trigger moves, but a key event is sent only when the
            // limit is crossed. Pulling through 0.6, 0.8 and 1.0 makes a single press, at 0.6.
            if (bDown != bWasDown)
            {
                bWasDown = bDown;
                FKeyEvent KeyEvent;
                KeyEvent.Key = *TriggerButton;
                KeyEvent.Modifiers = Analog.Modifiers;
                if (bDown)
                {
                    App.ProcessKeyDownEvent(KeyEvent);
                }
                else
                {
                    App.ProcessKeyUpEvent(KeyEvent);
                }
            }
        }
    }

    // SDL calls this on the thread that adds the event, which need not be the polling one, hence
    // the lock. The event is copied because the pointer is only good during the call. SDL ignores
    // a watch's return value.
    static int SDLCALL Watch(void* UserData, SDL_Event* Event)
    {
        if (IsInputEvent(Event->type))
        {
            auto* Self = static_cast<FSdlInputPlatform*>(UserData);
            std::lock_guard<std::mutex> Lock(Self->WatchLock);
            Self->Watched.push_back(*Event);
        }
        return 0;
    }

    // Relies on SDL numbering related event types next to each other. Kinds outside these ranges
    // are not stored, so they don't pile up between polls.
    static bool IsInputEvent(Uint32 Type)
    {
        return Type == SDL_QUIT || Type == SDL_WINDOWEVENT || (Type >= SDL_KEYDOWN && Type <= SDL_MOUSEWHEEL) ||
               (Type >= SDL_JOYAXISMOTION && Type <= SDL_CONTROLLERSENSORUPDATE);
    }

    bool bUp = false;
    // Guards Watched alone; Events is used only by Poll.
    std::mutex WatchLock;
    std::vector<SDL_Event> Watched; // queued by the watch since the last poll, in order
    std::vector<SDL_Event> Events;  // the poll's batch
    // Open handles owned by this object, by instance id; each is closed on removal or in the
    // destructor.
    std::unordered_map<SDL_JoystickID, SDL_GameController*> Controllers;
    std::unordered_map<SDL_Keycode, char32_t> PressedCharacters; // what each held key typed
    // Left trigger, then right: the last state sent as a key event.
    bool TriggerDown[2] = {false, false};
    // What the game asked for; bCaptured is what is in force. They differ while focus is
    // elsewhere, after Escape, or when SDL refuses.
    bool bCaptureWanted = false;
    bool bCaptured = false;
    bool bReleasedByPlayer = false; // Escape: only a click takes the mouse back
    uint32_t SwallowedButtons = 0;  // buttons whose press took the mouse back
};
} // namespace

// Returns null when SDL's event or controller subsystem won't start, so callers must check. The
// object dropped in that case has nothing to undo, as bUp is still false.
std::unique_ptr<FInputPlatform> CreateSdlInputPlatform()
{
    auto Platform = std::make_unique<FSdlInputPlatform>();
    if (!Platform->Init())
    {
        return nullptr;
    }
    return Platform;
}
