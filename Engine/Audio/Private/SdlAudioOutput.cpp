#include "Audio/AudioMixer.h"
#include "AudioOutput.h"

#include <SDL.h>

#include <dlfcn.h>

#include <string>

namespace
{
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports every card it probes and cannot find on standard error; without a card that is a
// screenful on each start. The handler is process-wide, so it is set once before SDL loads ALSA.
void QuietAlsa()
{
    static const bool bDone = []
    {
        using FHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        void* Library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!Library)
        {
            return true;
        }
        // The library stays loaded: the handler lives in it.
        auto* SetHandler = reinterpret_cast<int (*)(FHandler)>(dlsym(Library, "snd_lib_error_set_handler"));
        if (SetHandler)
        {
            SetHandler(&IgnoreAlsaError);
        }
        return true;
    }();
    (void)bDone;
}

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

    bool Open(std::string& OutError, std::string& OutDescription)
    {
        QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            OutError = SDL_GetError();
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
            OutError = SDL_GetError();
            return false;
        }
        const char* Driver = SDL_GetCurrentAudioDriver();
        OutDescription = std::string(Driver ? Driver : "SDL") + ", " + std::to_string(Have.freq) + " Hz";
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

std::unique_ptr<IAudioOutput> CreateSdlAudioOutput(FAudioMixer& Mixer, std::string& OutError,
                                                   std::string& OutDescription)
{
    auto Output = std::make_unique<FSdlAudioOutput>(Mixer);
    if (!Output->Open(OutError, OutDescription))
    {
        return nullptr;
    }
    return Output;
}
