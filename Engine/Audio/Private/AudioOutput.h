#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class FAudioMixer;

// A backend that calls the mixer's Render from its own thread until it is destroyed.
class IAudioOutput
{
public:
    virtual ~IAudioOutput() = default;
    std::thread::id GetRenderThreadId() const { return RenderThread.load(std::memory_order_acquire); }

    // True when the backend can render at the game's pace instead of a clock's (no sound card).
    virtual bool CanPaceByGame() const { return false; }
    // Renders exactly Frames more frames on the backend's thread and returns once they are
    // rendered; from then on nothing is rendered without being asked. Nothing without CanPaceByGame.
    virtual void RenderPaced(int64_t Frames) { (void)Frames; }
    // Back to the backend's own clock after RenderPaced.
    virtual void ResumeRealTime() {}

protected:
    void NoteRenderThread() { RenderThread.store(std::this_thread::get_id(), std::memory_order_release); }

private:
    std::atomic<std::thread::id> RenderThread{};
};

// SDL2 audio at the mixer's rate, float stereo, 512-frame buffers; null with SDL's reason when no
// device opens. OutDescription: the driver and the rate ("pulseaudio, 48000 Hz").
std::unique_ptr<IAudioOutput> CreateSdlAudioOutput(FAudioMixer& Mixer, std::string& OutError,
                                                   std::string& OutDescription);
// A thread that renders block after block at the pace of the sample clock, or per game frame
// after RenderPaced.
std::unique_ptr<IAudioOutput> CreateNullAudioOutput(FAudioMixer& Mixer);
