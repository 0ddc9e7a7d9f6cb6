/*
 * Stands in for a sound card with a thread that pulls audio from the mixer and discards it. The
 * thread follows a steady clock until RenderPaced switches it to rendering just the frames
 * requested, and ResumeRealTime switches it back. One mutex guards the mode, the quit flag and the
 * frame debt, and it is released during rendering. Two condition variables carry the signals, one
 * in each direction.
 */
#include "Audio/AudioClockPacer.h"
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
        // Started in the body rather than the initializer list, because Run uses the mutex,
        // conditions and flags declared after Thread.
        Thread = std::thread([this] { Run(); });
    }

    ~FNullAudioOutput() override
    {
        {
            // The lock must be released before the join, since the thread needs it to see bQuit
            // and leave.
            std::lock_guard<std::mutex> Lock(WakeLock);
            bQuit = true;
        }
        Wake.notify_all();
        Thread.join();
    }

    bool CanPaceByGame() const override { return true; }

    // Blocks the caller until the debt is zero. A zero or negative count adds no frames but still
    // switches to game pace. Calling this from the render thread would leave it waiting for
    // itself.
    void RenderPaced(int64_t Frames) override
    {
        std::unique_lock<std::mutex> Lock(WakeLock);
        bPaced = true;
        Owed += Frames > 0 ? Frames : 0;
        Wake.notify_all();
        Rendered.wait(Lock, [this] { return Owed == 0 || bQuit; });
    }

    void ResumeRealTime() override
    {
        {
            std::lock_guard<std::mutex> Lock(WakeLock);
            bPaced = false;
            Owed = 0;
        }
        Wake.notify_all();
    }

private:
    void Run()
    {
        using FClock = std::chrono::steady_clock;
        NoteRenderThread();
        std::vector<float> Buffer(size_t(FAudioMixer::BlockFrames) * FAudioMixer::NumOutputChannels);
        const auto Start = FClock::now();
        const auto Seconds = [Start] { return std::chrono::duration<double>(FClock::now() - Start).count(); };
        FAudioClockPacer Pacer(Mixer.GetSampleRate(), FAudioMixer::BlockFrames);
        Pacer.Restart(Seconds());
        std::unique_lock<std::mutex> Lock(WakeLock);
        while (!bQuit)
        {
            if (bPaced)
            {
                // Game pace: exactly the frames the game thread asked for, then wait for more.
                Wake.wait(Lock, [this] { return bQuit || !bPaced || Owed > 0; });
                while (!bQuit && bPaced && Owed > 0)
                {
                    // Buffer holds one block, so larger requests are split: with a block of 512, a
                    // debt of 1200 renders as 512, 512 and 176.
                    const int32_t Count = int32_t(std::min<int64_t>(Owed, FAudioMixer::BlockFrames));
                    Lock.unlock();
                    Mixer.RenderExact(Buffer.data(), Count);
                    Lock.lock();
                    // Paid off only after rendering, so RenderPaced cannot return while its last
                    // frames are still being made.
                    Owed -= Count;
                }
                Rendered.notify_all();
                // Pacing starts afresh from now, so time spent at game pace is not counted against
                // the clock.
                Pacer.Restart(Seconds());
                continue;
            }
            Lock.unlock();
            Mixer.Render(Buffer.data(), FAudioMixer::BlockFrames);
            Lock.lock();
            const double Due = Pacer.Advance(Seconds());
            // Due is in seconds since Start, hence the addition. Quitting or a switch to game pace
            // ends the wait early.
            Wake.wait_until(Lock,
                            Start + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Due)),
                            [this] { return bQuit || bPaced; });
        }
        // Releases a caller still blocked in RenderPaced when the thread quits with frames owed.
        Rendered.notify_all();
    }

    FAudioMixer& Mixer;
    std::thread Thread;
    std::mutex WakeLock;
    std::condition_variable Wake;     // the audio thread waits here
    std::condition_variable Rendered; // the game thread waits here for what it asked
    bool bQuit = false;
    bool bPaced = false; // rendering per game frame instead of by the clock
    int64_t Owed = 0;    // frames the game thread asked for and the thread has not rendered yet
};
} // namespace

std::unique_ptr<IAudioOutput> CreateNullAudioOutput(FAudioMixer& Mixer)
{
    return std::make_unique<FNullAudioOutput>(Mixer);
}
