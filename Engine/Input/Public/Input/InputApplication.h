#pragma once

#include "Input/InputEvents.h"
#include "Input/InputProcessor.h"
#include "Input/PlayerInput.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FInputPlatform;

// The engine's input front: once per frame (Tick, from the engine loop's begin-frame hook) it
// starts the player input's frame, reads the platform's events (SDL keyboard, mouse, game
// controllers, text) and the injected ones in the order they came, and routes each through the
// registered pre-processors, then, unless one consumed it, to the player input. Injection is how
// tests, unattended play and the XR layer's motion controllers feed keys. Game thread only.
class FInputApplication
{
public:
    // The process's application: made by the input module's start-up (with the platform) or by a
    // test (without). Get asserts that one exists.
    static bool IsInitialized();
    static FInputApplication& Get();
    static void Create(bool bUsePlatform);
    static void Destroy();

    ~FInputApplication();
    FInputApplication(const FInputApplication&) = delete;
    FInputApplication& operator=(const FInputApplication&) = delete;

    // Adds a pre-processor at Index (or last when Index is out of range). False for null or one
    // already registered.
    bool RegisterInputPreProcessor(std::shared_ptr<IInputProcessor> Processor, int32_t Index = -1);
    void UnregisterInputPreProcessor(const std::shared_ptr<IInputProcessor>& Processor);
    size_t GetNumInputPreProcessors() const { return Processors.size(); }

    // The frame poll described above.
    void Tick(float DeltaSeconds);
    FPlayerInput& GetPlayerInput() { return PlayerInput; }

    // ---- injection: queued, delivered by the next Tick like platform events ----
    // A press or release with the modifiers currently held (injected ones included) and the
    // character the key types with them.
    void InjectKey(const FKey& Key, bool bDown, bool bRepeat = false);
    // An event exactly as given (its modifiers and character), as a platform would deliver it.
    void InjectKeyEvent(const FKeyEvent& Event, bool bDown);
    void InjectAxis(const FKey& Key, float Value);
    void InjectMouseDelta(float DeltaX, float DeltaY);
    void InjectMouseWheel(float Delta);
    // Typed text (UTF-8), one character event per code point.
    void InjectText(std::string_view Utf8);

    // ---- routing (the platform and injection go through these) ----
    // True when a pre-processor consumed the event.
    bool ProcessKeyDownEvent(const FKeyEvent& Event);
    bool ProcessKeyUpEvent(const FKeyEvent& Event);
    bool ProcessAnalogInputEvent(const FAnalogInputEvent& Event);
    bool ProcessMouseMoveEvent(const FPointerEvent& Event);
    bool ProcessMouseButtonDownEvent(const FPointerEvent& Event);
    bool ProcessMouseButtonUpEvent(const FPointerEvent& Event);
    bool ProcessMouseWheelEvent(const FPointerEvent& Event);
    void ProcessCharacterEvent(const FCharacterEvent& Event);

    // ---- text input ----
    // Characters typed this frame (platform text input and injected text), in order.
    const std::u32string& GetTypedCharacters() const { return TypedCharacters; }
    std::string GetTypedText() const;
    // The character Key types with Modifiers on a US layout (letters follow shift and caps lock,
    // the number pad ignores shift); 0 when it types none. Used where the platform gave none.
    static char32_t TranslateCharacter(const FKey& Key, const FModifierKeysState& Modifiers);

    // Modifier keys held now, as the events so far have left them.
    const FModifierKeysState& GetModifierKeys() const { return Modifiers; }
    // The platform asked the program to close (window closed).
    bool IsQuitRequested() const { return bQuitRequested; }
    void SetQuitRequested(bool bQuit) { bQuitRequested = bQuit; }

    // ---- mouse look ----
    // The player input's mouse delta per pixel of mouse movement (1 by default; ignored unless
    // above 0).
    void SetMouseUnitsPerPixel(float Units);
    // With capture wanted, the platform holds the mouse in the focused window, hidden, so it turns
    // the view without end; Escape or a loss of focus lets it go, and a click in the window (not
    // passed on) or the window's focus coming back takes it again. Nothing without the platform.
    void SetMouseCaptureWanted(bool bWanted);

private:
    explicit FInputApplication(bool bUsePlatform);

    struct FQueuedEvent;
    void UpdateModifiers(const FKey& Key, bool bDown);
    template <typename FEvent>
    bool Dispatch(bool (IInputProcessor::*Handler)(FInputApplication&, const FEvent&), const FEvent& Event);

    FPlayerInput PlayerInput;
    std::vector<std::shared_ptr<IInputProcessor>> Processors;
    std::vector<FQueuedEvent> Injected;
    std::u32string TypedCharacters;
    FModifierKeysState Modifiers;
    bool bCapsLockHeld = false; // repeats of a held caps lock do not toggle it
    bool bQuitRequested = false;
    float MouseUnitsPerPixel = 1.0f;
    std::unique_ptr<FInputPlatform> Platform;
};
