#include "Audio/AudioMixer.h"
#include "AudioOutput.h"

#include <SDL.h>

namespace
{
class FSdlAudioOutput final : public IAudioOutput
{
public:
    explicit FSdlAudioOutput(FAudioMixer& InMixer) : Mixer(InMixer) {}

    ~FSdlAudioOutput() override
    {
        if (Device != 0)
        {
            SDL_CloseAudioDevice(Device);
        }
        if (bSubsystemUp)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    bool Open()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            return false;
        }
        bSubsystemUp = true;
        SDL_AudioSpec Want{};
        Want.freq = Mixer.GetSampleRate();
        Want.format = AUDIO_F32SYS;
        Want.channels = FAudioMixer::NumOutputChannels;
        Want.samples = FAudioMixer::BlockFrames;
        Want.callback = &FSdlAudioOutput::Callback;
        Want.userdata = this;
        SDL_AudioSpec Have{};
        // No changes allowed: SDL converts to whatever the card wants, so the mixer keeps its rate.
        Device = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
        if (Device == 0)
        {
            return false;
        }
        SDL_PauseAudioDevice(Device, 0);
        return true;
    }

private:
    static void Callback(void* UserData, Uint8* Stream, int Length)
    {
        auto* Self = static_cast<FSdlAudioOutput*>(UserData);
        Self->NoteRenderThread();
        const int Frames = Length / int(sizeof(float) * FAudioMixer::NumOutputChannels);
        Self->Mixer.Render(reinterpret_cast<float*>(Stream), Frames);
    }

    FAudioMixer& Mixer;
    SDL_AudioDeviceID Device = 0;
    bool bSubsystemUp = false;
};
} // namespace

std::unique_ptr<IAudioOutput> CreateSdlAudioOutput(FAudioMixer& Mixer)
{
    auto Output = std::make_unique<FSdlAudioOutput>(Mixer);
    if (!Output->Open())
    {
        return nullptr;
    }
    return Output;
}
