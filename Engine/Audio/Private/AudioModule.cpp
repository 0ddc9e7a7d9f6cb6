/*
 * Brings the audio device up and down and drives it once per game frame. Startup installs a main
 * device and registers an end-of-frame callback; from then on UpdateFrame places the listener,
 * updates the tracked components, updates the mixer and advances the device, in that order.
 * Shutdown removes the callback before it drops the device. The statics below tie the two calls
 * together, so a repeated Startup or an unmatched Shutdown does nothing.
 */
#include "Audio/AudioModule.h"

#include "Audio/AudioComponent.h"
#include "Audio/SoundBase.h"
#include "Audio/SoundWave.h"
#include "Audio/SynthComponent.h"
#include "AudioComponentTracker.h"
#include "Core/CommandLine.h"
#include "Core/Log.h"
#include "Core/Parse.h"
#include "Core/Quat.h"
#include "World/App.h"
#include "World/EngineHooks.h"
#include "World/Pawn.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/World.h"

namespace
{
FDelegateHandle EndFrameHandle;
bool bRunning = false;
} // namespace

void FAudioModule::Startup(EAudioDeviceKind Kind)
{
    if (bRunning)
    {
        return;
    }
    StaticClass<USoundBase>();
    StaticClass<USoundWave>();
    StaticClass<UAudioComponent>();
    StaticClass<USynthComponent>();
    // A main device that is already set is kept, and Kind then has no effect.
    if (FAudioDevice::GetMain() == nullptr)
    {
        std::unique_ptr<FAudioDevice> Device = FAudioDevice::Create(Kind);
        if (!Device)
        {
            // Only an explicit Platform request can fail: fall back to silence in real time.
            Device = FAudioDevice::Create(EAudioDeviceKind::Null);
        }
        // Sorts wanted silence from unwanted: an explicit Null, or Auto with nosound on the
        // command line, asked for it, so only Platform or plain Auto ending on a Null device logs
        // the warning.
        const bool bWantedSound = Kind == EAudioDeviceKind::Platform ||
                                  (Kind == EAudioDeviceKind::Auto && !FParse::Param(FCommandLine::Get(), "nosound"));
        if (bWantedSound && Device->GetKind() == EAudioDeviceKind::Null)
        {
            FLog::Write(ELogLevel::Warning, "Audio",
                        "no sound device (" + FAudioDevice::GetLastOpenError() + "): playing silent");
        }
        FAudioDevice::SetMain(std::move(Device));
    }
    EndFrameHandle = FEngineHooks::AddEndFrameCallback([](UWorld* World, float) { FAudioModule::UpdateFrame(World); });
    bRunning = true;
}

void FAudioModule::Shutdown()
{
    if (!bRunning)
    {
        return;
    }
    // The callback goes first so that no later frame enters UpdateFrame, and the components are
    // cleared while the main device is still set.
    FEngineHooks::RemoveCallback(EndFrameHandle);
    EndFrameHandle.Reset();
    ClearTrackedAudioComponents();
    FAudioDevice::SetMain(nullptr);
    bRunning = false;
}

void FAudioModule::UpdateFrame(UWorld* World)
{
    UpdateListener(World);
    UpdateTrackedAudioComponents();
    if (FAudioDevice* Device = FAudioDevice::GetMain())
    {
        Device->GetMixer().Update();
        // After the frame's commands are sent, so its sounds start in its own stretch of audio.
        Device->AdvanceFrame(FApp::UseFixedTimeStep(), FApp::GetDeltaTime());
    }
}

void FAudioModule::UpdateListener(UWorld* World)
{
    FAudioDevice* Device = FAudioDevice::GetMain();
    APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr;
    if (Device == nullptr || Player == nullptr)
    {
        return;
    }
    FVector Location;
    FRotator Rotation;
    const APlayerCameraManager* Camera = Player->PlayerCameraManager;
    // A location and rotation that are both zero count as a camera not filled in yet, so the pawn
    // is tried instead. A camera at the origin with a yaw of 90 still qualifies, since either
    // value being nonzero is enough.
    const bool bCameraCached =
        Camera != nullptr && (!Camera->GetCameraLocation().IsZero() || !Camera->GetCameraRotation().IsZero());
    if (bCameraCached)
    {
        Location = Camera->GetCameraLocation();
        Rotation = Camera->GetCameraRotation();
    }
    else if (APawn* Pawn = Player->GetPawn())
    {
        Location = Pawn->GetActorLocation();
        Rotation = Player->GetControlRotation();
    }
    else
    {
        // Sending nothing avoids moving the listener to a made-up position while there is neither
        // a camera view nor a pawn.
        return;
    }
    const FQuat Quat = Rotation.Quaternion();
    FAudioListener Listener;
    Listener.Location = Location;
    Listener.Forward = Quat.GetForwardVector();
    Listener.Right = Quat.GetRightVector();
    Device->GetMixer().SetListener(Listener);
}
