#pragma once

#include "Audio/AudioMixer.h"
#include "Audio/SoundWaveData.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace AudioTest
{
// Waits (polling) until Done holds or Seconds pass; true when it held.
template <typename F> bool WaitFor(F Done, double Seconds)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done())
    {
        if (std::chrono::steady_clock::now() > End)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A fresh folder under the system temporary folder, removed when the object goes.
struct FTempDir
{
    std::string Path;
    FTempDir()
    {
        std::string Pattern = (std::filesystem::temp_directory_path() / "rbl-audio-XXXXXX").string();
        if (mkdtemp(Pattern.data()) != nullptr)
        {
            Path = Pattern;
        }
    }
    ~FTempDir()
    {
        std::error_code Ignored;
        if (!Path.empty())
        {
            std::filesystem::remove_all(Path, Ignored);
        }
    }
    std::string File(const std::string& Name) const { return Path + "/" + Name; }
};

inline std::shared_ptr<FSoundWaveData> MakeSine(double Hz, double Seconds, int32_t Rate = 48000, float Level = 0.5f)
{
    auto Wave = std::make_shared<FSoundWaveData>();
    Wave->SampleRate = Rate;
    Wave->NumChannels = 1;
    const int32_t Frames = int32_t(Seconds * Rate);
    Wave->Samples.resize(size_t(Frames));
    for (int32_t I = 0; I < Frames; ++I)
    {
        Wave->Samples[size_t(I)] = Level * float(std::sin(6.283185307179586 * Hz * I / Rate));
    }
    return Wave;
}

// Runs a shell command (fixed text and temporary paths only) and returns its first output line,
// empty when it did not start or printed nothing.
inline std::string FirstLine(const std::string& Command)
{
    std::string Out;
    if (FILE* Pipe = popen(Command.c_str(), "r"))
    {
        char Buffer[256];
        if (fgets(Buffer, sizeof(Buffer), Pipe) != nullptr)
        {
            Out = Buffer;
        }
        pclose(Pipe);
    }
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r'))
    {
        Out.pop_back();
    }
    return Out;
}

inline bool HasSox()
{
    return !FirstLine("command -v sox").empty();
}

// Renders Seconds of output offline, calling Update between blocks as a game frame would.
inline std::vector<float> Pull(FAudioMixer& Mixer, double Seconds)
{
    const int32_t Frames = int32_t(Seconds * Mixer.GetSampleRate());
    std::vector<float> Out(size_t(Frames) * 2);
    for (int32_t Done = 0; Done < Frames; Done += FAudioMixer::BlockFrames)
    {
        const int32_t Count = std::min(FAudioMixer::BlockFrames, Frames - Done);
        Mixer.Render(Out.data() + size_t(Done) * 2, Count);
        Mixer.Update();
    }
    return Out;
}

// One channel (0 left, 1 right) of interleaved stereo.
inline std::vector<float> Channel(const std::vector<float>& Stereo, int C)
{
    std::vector<float> Out(Stereo.size() / 2);
    for (size_t I = 0; I < Out.size(); ++I)
    {
        Out[I] = Stereo[2 * I + size_t(C)];
    }
    return Out;
}

// Index one past the last sample louder than Threshold (0 when all are quiet).
inline size_t AudibleLength(const std::vector<float>& Mono, float Threshold = 1e-3f)
{
    for (size_t I = Mono.size(); I > 0; --I)
    {
        if (std::fabs(Mono[I - 1]) > Threshold)
        {
            return I;
        }
    }
    return 0;
}

// Index of the first sample louder than Threshold (the size when all are quiet).
inline size_t AudibleStart(const std::vector<float>& Mono, float Threshold = 1e-3f)
{
    for (size_t I = 0; I < Mono.size(); ++I)
    {
        if (std::fabs(Mono[I]) > Threshold)
        {
            return I;
        }
    }
    return Mono.size();
}

inline int ZeroCrossings(const std::vector<float>& Mono, size_t End)
{
    int Count = 0;
    for (size_t I = 1; I < End; ++I)
    {
        if ((Mono[I - 1] < 0.0f) != (Mono[I] < 0.0f))
        {
            ++Count;
        }
    }
    return Count;
}

inline double Rms(const std::vector<float>& Mono)
{
    double Sum = 0.0;
    for (float S : Mono)
    {
        Sum += double(S) * S;
    }
    return Mono.empty() ? 0.0 : std::sqrt(Sum / Mono.size());
}
} // namespace AudioTest
