/*
 * Ties the input application to the engine's frame and answers key queries for player controllers.
 * Startup creates the application if needed and registers a begin-frame callback that ticks it;
 * Shutdown undoes both. The queries all go through InputOf, so every local controller reads the
 * same FPlayerInput.
 */
#include "Input/InputModule.h"

#include "Input/InputApplication.h"
#include "Input/PlayerControllerInput.h"
#include "World/Engine.h"
#include "World/EngineHooks.h"
#include "World/PlayerController.h"

namespace
{
FDelegateHandle BeginFrameHandle;
bool bRunning = false;

// Null for a missing or non-local controller, or while no application exists; the queries then
// report no input.
const FPlayerInput* InputOf(const APlayerController* Controller)
{
    if (Controller == nullptr || !Controller->IsLocalPlayerController() || !FInputApplication::IsInitialized())
    {
        return nullptr;
    }
    return &FInputApplication::Get().GetPlayerInput();
}
} // namespace

void FInputModule::Startup(bool bUsePlatform)
{
    if (bRunning)
    {
        return;
    }
    // An application created earlier is kept, and bUsePlatform then has no effect.
    if (!FInputApplication::IsInitialized())
    {
        FInputApplication::Create(bUsePlatform);
    }
    BeginFrameHandle = FEngineHooks::AddBeginFrameCallback(
        [](float DeltaSeconds)
        {
            // The application can be destroyed separately while this callback is still registered.
            if (!FInputApplication::IsInitialized())
            {
                return;
            }
            FInputApplication& Application = FInputApplication::Get();
            Application.Tick(DeltaSeconds);
            // Checked after Tick, so a quit request raised during it is passed on in the same
            // frame.
            if (Application.IsQuitRequested() && GEngine != nullptr)
            {
                GEngine->RequestExit();
            }
        });
    bRunning = true;
}

void FInputModule::Shutdown()
{
    if (!bRunning)
    {
        return;
    }
    // The callback goes first, so no frame can reach the application during its destruction.
    FEngineHooks::RemoveCallback(BeginFrameHandle);
    BeginFrameHandle.Reset();
    FInputApplication::Destroy();
    bRunning = false;
}

bool FPlayerControllerInput::IsInputKeyDown(const APlayerController* Controller, const FKey& Key)
{
    const FPlayerInput* Input = InputOf(Controller);
    return Input != nullptr && Input->IsInputKeyDown(Key);
}

bool FPlayerControllerInput::WasInputKeyJustPressed(const APlayerController* Controller, const FKey& Key)
{
    const FPlayerInput* Input = InputOf(Controller);
    return Input != nullptr && Input->WasInputKeyJustPressed(Key);
}

bool FPlayerControllerInput::WasInputKeyJustReleased(const APlayerController* Controller, const FKey& Key)
{
    const FPlayerInput* Input = InputOf(Controller);
    return Input != nullptr && Input->WasInputKeyJustReleased(Key);
}

float FPlayerControllerInput::GetInputAnalogKeyState(const APlayerController* Controller, const FKey& Key)
{
    const FPlayerInput* Input = InputOf(Controller);
    return Input != nullptr ? Input->GetInputAnalogKeyState(Key) : 0.0f;
}

void FPlayerControllerInput::GetInputMouseDelta(const APlayerController* Controller, float& OutDeltaX, float& OutDeltaY)
{
    // Zeroed first, so the caller gets a defined result even without input.
    OutDeltaX = 0.0f;
    OutDeltaY = 0.0f;
    if (const FPlayerInput* Input = InputOf(Controller))
    {
        Input->GetInputMouseDelta(OutDeltaX, OutDeltaY);
    }
}
