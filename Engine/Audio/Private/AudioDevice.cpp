/*
 * Pairs a mixer with the output that pulls sound from it, and holds the one main device. Create
 * chooses a platform, silent or offline device. AdvanceFrame switches an output that supports it
 * between real time and game-paced rendering.
 */
#include "Audio/AudioDevice.h"

#include "AudioOutput.h"
#include "Core/CommandLine.h"
#include "Core/Parse.h"

namespace
{
// Incremented before use, so device ids start at 1 and 0 matches no device.
uint64_t NextDeviceId = 0;
std::string LastOpenError;

std::unique_ptr<FAudioDevice>& MainDevice()
{
    static std::unique_ptr<FAudioDevice> Device;
    return Device;
}
} // namespace

FAudioDevice::FAudioDevice(EAudioDeviceKind InKind, int32_t SampleRate)
    : Kind(InKind), DeviceId(++NextDeviceId), Mixer(std::make_unique<FAudioMixer>(SampleRate)),
      Pacer(Mixer->GetSampleRate())
{
}

FAudioDevice::~FAudioDevice()
{
    // The output renders from the mixer, so it has to go while the mixer still exists.
    Output.reset();
}

std::unique_ptr<FAudioDevice> FAudioDevice::Create(EAudioDeviceKind Kind, int32_t SampleRate)
{
    if (Kind == EAudioDeviceKind::Auto)
    {
        Kind = FParse::Param(FCommandLine::Get(), "nosound") ? EAudioDeviceKind::Null : EAudioDeviceKind::Platform;
        if (Kind == EAudioDeviceKind::Platform)
        {
            // Auto falls back to the silent device when the platform one fails; an explicit
            // request for Platform returns null instead.
            if (auto Device = Create(EAudioDeviceKind::Platform, SampleRate))
            {
                return Device;
            }
            Kind = EAudioDeviceKind::Null;
        }
    }
    std::unique_ptr<FAudioDevice> Device(new FAudioDevice(Kind, SampleRate));
    switch (Kind)
    {
    case EAudioDeviceKind::Platform:
    {
        std::string Error;
        Device->Output = CreateSdlAudioOutput(*Device->Mixer, Error, Device->Description);
        if (!Device->Output)
        {
            // Remains readable through GetLastOpenError even when Auto then succeeds with the
            // silent device.
            LastOpenError = Error.empty() ? std::string("no sound device") : Error;
            return nullptr;
        }
        break;
    }
    case EAudioDeviceKind::Null:
        Device->Output = CreateNullAudioOutput(*Device->Mixer);
        Device->Description = "silent";
        break;
    default:
        // An offline device has no output, so AdvanceFrame does nothing and the mixer has to be
        // rendered by direct calls.
        Device->Description = "offline";
        break;
    }
    return Device;
}

std::thread::id FAudioDevice::GetRenderThreadId() const
{
    return Output ? Output->GetRenderThreadId() : std::thread::id();
}

void FAudioDevice::AdvanceFrame(bool bFixedStep, double DeltaSeconds)
{
    if (!Output || !Output->CanPaceByGame())
    {
        return;
    }
    if (bFixedStep)
    {
        Output->RenderPaced(Pacer.Advance(DeltaSeconds));
        bPacedByGame = true;
    }
    else if (bPacedByGame)
    {
        Output->ResumeRealTime();
        Pacer.Reset();
        bPacedByGame = false;
    }
}

const std::string& FAudioDevice::GetLastOpenError()
{
    return LastOpenError;
}

FAudioDevice* FAudioDevice::GetMain()
{
    return MainDevice().get();
}

void FAudioDevice::SetMain(std::unique_ptr<FAudioDevice> Device)
{
    MainDevice() = std::move(Device);
}
