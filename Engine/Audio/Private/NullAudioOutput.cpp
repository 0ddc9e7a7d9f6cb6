#include "Audio/AudioMixer.h"
#include "AudioOutput.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
class FNullAudioOutput final : public IAudioOutput
{
public:
    explicit FNullAudioOutput(FAudioMixer& InMixer) : Mixer(InMixer)
    {
        Thread = std::thread([this] { Run(); });
    }

    ~FNullAudioOutput() override
    {
        {
            std::lock_guard<std::mutex> Lock(WakeLock);
            bQuit = true;
        }
        Wake.notify_all();
        Thread.join();
    }

private:
    void Run()
    {
        using FClock = std::chrono::steady_clock;
        NoteRenderThread();
        std::vector<float> Buffer(size_t(FAudioMixer::BlockFrames) * FAudioMixer::NumOutputChannels);
        const auto Period = std::chrono::duration_cast<FClock::duration>(
            std::chrono::duration<double>(double(FAudioMixer::BlockFrames) / Mixer.GetSampleRate()));
        auto Next = FClock::now();
        std::unique_lock<std::mutex> Lock(WakeLock);
        while (!bQuit)
        {
            Lock.unlock();
            Mixer.Render(Buffer.data(), FAudioMixer::BlockFrames);
            Lock.lock();
            Next += Period;
            const auto Now = FClock::now();
            if (Now - Next > std::chrono::milliseconds(250))
            {
                // After a long stall, keep pace from now instead of rushing to catch up.
                Next = Now;
            }
            Wake.wait_until(Lock, Next, [this] { return bQuit; });
        }
    }

    FAudioMixer& Mixer;
    std::thread Thread;
    std::mutex WakeLock;
    std::condition_variable Wake;
    bool bQuit = false;
};
} // namespace

std::unique_ptr<IAudioOutput> CreateNullAudioOutput(FAudioMixer& Mixer)
{
    return std::make_unique<FNullAudioOutput>(Mixer);
}
