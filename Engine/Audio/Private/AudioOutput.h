#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class FAudioMixer;

// A backend that calls the mixer's Render from its own thread until it is destroyed.
class IAudioOutput
{
public:
    virtual ~IAudioOutput() = default;
    std::thread::id GetRenderThreadId() const { return RenderThread.load(std::memory_order_acquire); }

protected:
    void NoteRenderThread() { RenderThread.store(std::this_thread::get_id(), std::memory_order_release); }

private:
    std::atomic<std::thread::id> RenderThread{};
};

// SDL2 audio at the mixer's rate, float stereo, 512-frame buffers; null when no device opens.
std::unique_ptr<IAudioOutput> CreateSdlAudioOutput(FAudioMixer& Mixer);
// A thread that renders block after block at the pace of the sample clock.
std::unique_ptr<IAudioOutput> CreateNullAudioOutput(FAudioMixer& Mixer);
