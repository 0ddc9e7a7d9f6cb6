/*
 * Mixes wave and generator voices into interleaved stereo. The controlling side validates requests
 * and sends them as commands through a single-producer queue, so those calls must come from one
 * thread at a time. The rendering side drains the queue at the start of each block, mixes every
 * voice with ramped gains, applies the master volume and serves the result in pieces of any size.
 * Results come back through a shared finished flag per voice, an atomic frame count, and a
 * recording buffer under a lock.
 */
#include "Audio/AudioMixer.h"

#include "Audio/WaveFile.h"
#include "AudioMixerTypes.h"
#include "Core/SpscQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Commands beyond this wait in Pending, so a full queue delays them but loses none.
constexpr size_t QueueCapacity = 2048;

float SanitizeVolume(float Volume)
{
    // std::clamp would let NaN through, so it is tested first; a bad volume means silence, while a
    // bad pitch below means normal speed.
    return std::isfinite(Volume) ? std::clamp(Volume, 0.0f, 4.0f) : 0.0f;
}

float SanitizePitch(float Pitch)
{
    return std::isfinite(Pitch) ? std::clamp(Pitch, FAudioMixer::MinPitch, FAudioMixer::MaxPitch) : 1.0f;
}

void ComputeTargetGains(const FAudioActiveVoice& Voice, const FAudioListener& Listener, float& OutLeft, float& OutRight)
{
    const FAudioVoiceParams& P = Voice.Params;
    if (P.bSpatialize)
    {
        P.Attenuation.ComputeGains(Listener, P.Location, OutLeft, OutRight);
        OutLeft *= P.Volume;
        OutRight *= P.Volume;
    }
    else
    {
        OutLeft = P.Volume;
        OutRight = P.Volume;
    }
}

constexpr double FixedOne = 4294967296.0; // wave positions are 32.32 fixed point, in source frames
// One over 2^31, matching the 31 fraction bits FractionOf keeps.
constexpr float InvHalfFixedOne = 1.0f / 2147483648.0f;

// The fraction of a fixed-point position (a signed conversion: much cheaper than an unsigned one).
inline float FractionOf(uint64_t Pos)
{
    // The shift drops the lowest bit so that the value fits a signed int. For position 1.5 the low
    // word is 2147483648; halved it is 1073741824, and times 1/2^31 that gives 0.5.
    return float(int32_t(uint32_t(Pos) >> 1)) * InvHalfFixedOne;
}

// Mixes Count frames whose position and the frame after it both lie inside the wave.
template <int Channels, bool bDownmix>
void MixRun(const float* __restrict S, uint64_t& InOutPos, uint64_t Step, float* __restrict Mix, int32_t Count,
            float& InOutGL, float& InOutGR, float StepL, float StepR)
{
    uint64_t Pos = InOutPos;
    float GL = InOutGL;
    float GR = InOutGR;
    for (int32_t F = 0; F < Count; ++F)
    {
        const uint32_t I = uint32_t(Pos >> 32);
        const float Frac = FractionOf(Pos);
        // Channel count and downmix are template parameters, so the inner loop carries no test per
        // frame.
        if constexpr (Channels == 1)
        {
            const float A = S[I];
            const float V = A + (S[I + 1] - A) * Frac;
            Mix[2 * F] += V * GL;
            Mix[2 * F + 1] += V * GR;
        }
        else
        {
            const float AL = S[2 * I];
            const float AR = S[2 * I + 1];
            float L = AL + (S[2 * I + 2] - AL) * Frac;
            float R = AR + (S[2 * I + 3] - AR) * Frac;
            if constexpr (bDownmix)
            {
                // A positioned stereo wave is averaged to one signal, leaving the left and right
                // gains alone to place it.
                L = R = 0.5f * (L + R);
            }
            Mix[2 * F] += L * GL;
            Mix[2 * F + 1] += R * GR;
        }
        GL += StepL;
        GR += StepR;
        Pos += Step;
    }
    InOutPos = Pos;
    InOutGL = GL;
    InOutGR = GR;
}

// Mixes a wave voice into Mix (interleaved stereo, Frames long), ramping its gains from (L0, R0)
// to (L1, R1). False when the wave has ended.
bool MixWave(FAudioActiveVoice& Voice, float* Mix, int32_t Frames, int32_t OutRate, float GainL0, float GainR0,
             float GainL1, float GainR1)
{
    const FSoundWaveData& Wave = *Voice.Params.Wave;
    const uint64_t NumFrames = uint64_t(Wave.GetNumFrames());
    const int32_t Channels = Wave.NumChannels;
    const float* S = Wave.Samples.data();
    // Source frames per output frame: a 44100 Hz wave at pitch 1 and 48000 Hz output advances
    // 0.91875. The minimum of 1 keeps a tiny pitch from giving a zero step, which would divide by
    // zero below.
    const uint64_t Step =
        std::max<uint64_t>(1, uint64_t(double(Voice.Params.Pitch) * Wave.SampleRate / OutRate * FixedOne));
    const bool bLoop = Voice.Params.bLooping;
    const bool bDownmix = Channels == 2 && Voice.Params.bSpatialize;
    // Spreading the gain change over the block avoids audible clicks when the volume or place of a
    // voice jumps.
    const float StepL = (GainL1 - GainL0) / float(Frames);
    const float StepR = (GainR1 - GainR0) / float(Frames);
    float GL = GainL0;
    float GR = GainR0;
    uint64_t& Pos = Voice.Position;
    int32_t F = 0;
    while (F < Frames)
    {
        const uint64_t I = Pos >> 32;
        if (I >= NumFrames)
        {
            if (!bLoop)
            {
                return false;
            }
            // Removes whole passes and keeps the fraction: in a 100-frame wave, frame 250 becomes
            // 50. The multiplication binds before the shift.
            Pos -= (I / NumFrames) * NumFrames << 32;
            continue;
        }
        float* Out = Mix + 2 * size_t(F);
        if (I + 1 < NumFrames)
        {
            const uint64_t Limit = (NumFrames - 1) << 32;
            // Steps left before the last source frame, rounded up, because MixRun reads one frame
            // ahead. With 10 frames, position 7.5 and step 0.5 the limit is 9 and the run is 3:
            // 7.5, 8 and 8.5. Pos is below the limit here, so the run is at least 1 and the loop
            // moves on.
            const int32_t Run = int32_t(std::min<uint64_t>((Limit - Pos + Step - 1) / Step, uint64_t(Frames - F)));
            if (Channels == 1)
            {
                MixRun<1, false>(S, Pos, Step, Out, Run, GL, GR, StepL, StepR);
            }
            else if (bDownmix)
            {
                MixRun<2, true>(S, Pos, Step, Out, Run, GL, GR, StepL, StepR);
            }
            else
            {
                MixRun<2, false>(S, Pos, Step, Out, Run, GL, GR, StepL, StepR);
            }
            F += Run;
            continue;
        }
        // The last source frame: it leads into the first one when looping, else into silence.
        const float Frac = FractionOf(Pos);
        float L;
        float R;
        if (Channels == 1)
        {
            const float B = bLoop ? S[0] : 0.0f;
            L = R = S[I] + (B - S[I]) * Frac;
        }
        else
        {
            const float BL = bLoop ? S[0] : 0.0f;
            const float BR = bLoop ? S[1] : 0.0f;
            L = S[2 * I] + (BL - S[2 * I]) * Frac;
            R = S[2 * I + 1] + (BR - S[2 * I + 1]) * Frac;
            if (bDownmix)
            {
                L = R = 0.5f * (L + R);
            }
        }
        Out[0] += L * GL;
        Out[1] += R * GR;
        GL += StepL;
        GR += StepR;
        Pos += Step;
        ++F;
    }
    // Reports an end that falls exactly on the block edge now, so the voice doesn't linger for
    // another block.
    return bLoop || (Pos >> 32) < NumFrames;
}

void MixGenerator(FAudioActiveVoice& Voice, float* Mix, int32_t Frames, float GainL0, float GainR0, float GainL1,
                  float GainR1)
{
    ISoundGenerator& Generator = *Voice.Params.Generator;
    const int32_t Channels = Voice.Params.GeneratorChannels;
    // In frames, whereas the generator is asked for, and answers in, single samples.
    const int32_t Capacity = int32_t(Voice.GeneratorBuffer.size()) / Channels;
    const float InvFrames = 1.0f / float(Frames);
    const bool bDownmix = Channels == 2 && Voice.Params.bSpatialize;
    int32_t F = 0;
    while (F < Frames)
    {
        // What is left in the buffer carries over between blocks. With a 512-frame buffer and
        // blocks of 200, the third block takes the last 112 frames and then 88 from a refill.
        if (Voice.GeneratorRead >= Voice.GeneratorAvailable)
        {
            float* Buffer = Voice.GeneratorBuffer.data();
            const int32_t Wanted = Capacity * Channels;
            int32_t Got = Generator.OnGenerateAudio(Buffer, Wanted);
            Got = std::clamp(Got, 0, Wanted);
            if (Got < Wanted)
            {
                // A generator that delivers too little is padded with silence; that doesn't end
                // its voice.
                std::fill(Buffer + Got, Buffer + Wanted, 0.0f);
            }
            Voice.GeneratorRead = 0;
            Voice.GeneratorAvailable = Capacity;
        }
        const int32_t Count = std::min(Frames - F, Voice.GeneratorAvailable - Voice.GeneratorRead);
        const float* Src = Voice.GeneratorBuffer.data() + size_t(Voice.GeneratorRead) * Channels;
        for (int32_t K = 0; K < Count; ++K, ++F)
        {
            const float T = float(F) * InvFrames;
            const float GL = GainL0 + (GainL1 - GainL0) * T;
            const float GR = GainR0 + (GainR1 - GainR0) * T;
            float L;
            float R;
            if (Channels == 1)
            {
                L = R = Src[K];
            }
            else
            {
                L = Src[2 * K];
                R = Src[2 * K + 1];
                if (bDownmix)
                {
                    L = R = 0.5f * (L + R);
                }
            }
            // One bad sample would spoil the shared mix for all the voices, so the whole frame is
            // silenced here.
            if (!std::isfinite(L) || !std::isfinite(R))
            {
                L = R = 0.0f;
            }
            Mix[2 * F] += L * GL;
            Mix[2 * F + 1] += R * GR;
        }
        Voice.GeneratorRead += Count;
    }
}
} // namespace

FAudioMixer::FAudioMixer(int32_t InSampleRate)
    : SampleRate(InSampleRate > 0 ? InSampleRate : 48000),
      Commands(std::make_unique<TSpscQueue<FAudioMixerCommand>>(QueueCapacity)),
      State(std::make_unique<FAudioRenderState>())
{
    // Reserved up front so that adding voices up to the limit doesn't allocate while rendering.
    State->Voices.reserve(MaxVoices);
    State->Block.assign(size_t(BlockFrames) * NumOutputChannels, 0.0f);
    // A read position at the end marks the block as used up, so the first render call mixes a
    // fresh one.
    State->BlockRead = BlockFrames;
}

FAudioMixer::~FAudioMixer()
{
    // The device stops calling Render before its mixer goes; generators get their end call here.
    for (FAudioActiveVoice& Voice : State->Voices)
    {
        // A generator whose voice was never mixed has had no begin call, so it gets no end call
        // either.
        if (Voice.Params.Generator && Voice.bStarted)
        {
            Voice.Params.Generator->OnEndGenerate();
        }
    }
}

void FAudioMixer::Send(FAudioMixerCommand&& Command)
{
    // Older waiting commands go first; otherwise a Stop could overtake its own Play and find no
    // voice. This and FlushPending rely on a failed Push leaving the command intact.
    if (FlushPending() && Commands->Push(std::move(Command)))
    {
        return;
    }
    Pending.push_back(std::move(Command));
}

bool FAudioMixer::FlushPending()
{
    size_t Sent = 0;
    while (Sent < Pending.size() && Commands->Push(std::move(Pending[Sent])))
    {
        ++Sent;
    }
    Pending.erase(Pending.begin(), Pending.begin() + std::ptrdiff_t(Sent));
    return Pending.empty();
}

FAudioMixer::FVoiceId FAudioMixer::PlayVoice(const FAudioVoiceParams& Params)
{
    const bool bWave = Params.Wave && Params.Wave->IsValid();
    const bool bGenerator = Params.Generator != nullptr;
    // True when there is neither a valid wave nor a generator, or both; a voice needs exactly one
    // source.
    if (bWave == bGenerator)
    {
        return 0;
    }
    if (bGenerator && Params.GeneratorChannels != 1 && Params.GeneratorChannels != 2)
    {
        return 0;
    }
    FAudioMixerCommand Command;
    Command.Op = EAudioMixerOp::Play;
    Command.Id = NextVoiceId++;
    // Zero means no voice to callers, so the counter skips it when it wraps.
    if (NextVoiceId == 0)
    {
        NextVoiceId = 1;
    }
    Command.Status = std::make_shared<FAudioVoiceStatus>();
    Command.Params = Params;
    Command.Params.Volume = SanitizeVolume(Params.Volume);
    Command.Params.Pitch = SanitizePitch(Params.Pitch);
    Command.Params.StartTime = std::isfinite(Params.StartTime) ? std::max(Params.StartTime, 0.0f) : 0.0f;
    if (bGenerator)
    {
        const int32_t Frames = std::clamp(Params.GeneratorFrames, 16, 16384);
        Command.Params.GeneratorFrames = Frames;
        // Allocated here so that the rendering side just takes the buffer over.
        Command.GeneratorBuffer.assign(size_t(Frames) * Params.GeneratorChannels, 0.0f);
    }
    // Listed before the command is sent, so IsVoicePlaying is true at once, even though mixing
    // starts with a later block.
    Voices.emplace(Command.Id, Command.Status);
    // Copied because the command is moved away on the next line.
    const FVoiceId Id = Command.Id;
    Send(std::move(Command));
    return Id;
}

void FAudioMixer::StopVoice(FVoiceId Id)
{
    auto It = Voices.find(Id);
    if (It == Voices.end())
    {
        return;
    }
    // The voice counts as ended for callers straight away, while the rendering side still fades it
    // out over one block.
    It->second->bFinished.store(true, std::memory_order_release);
    Voices.erase(It);
    FAudioMixerCommand Command;
    Command.Op = EAudioMixerOp::Stop;
    Command.Id = Id;
    Send(std::move(Command));
}

bool FAudioMixer::IsVoicePlaying(FVoiceId Id) const
{
    auto It = Voices.find(Id);
    return It != Voices.end() && !It->second->bFinished.load(std::memory_order_acquire);
}

int32_t FAudioMixer::GetPlayingVoiceCount() const
{
    int32_t Count = 0;
    for (const auto& Entry : Voices)
    {
        Count += Entry.second->bFinished.load(std::memory_order_acquire) ? 0 : 1;
    }
    return Count;
}

void FAudioMixer::SetVoiceLocation(FVoiceId Id, const FVector& Location)
{
    // A NaN location would turn into NaN gains, so it is dropped and the voice keeps its last
    // place.
    if (Voices.count(Id) == 0 || Location.ContainsNaN())
    {
        return;
    }
    FAudioMixerCommand Command;
    Command.Op = EAudioMixerOp::SetLocation;
    Command.Id = Id;
    Command.Vector = Location;
    Send(std::move(Command));
}

void FAudioMixer::SetListener(const FAudioListener& InListener)
{
    if (InListener.Location.ContainsNaN() || InListener.Right.ContainsNaN() || InListener.Forward.ContainsNaN())
    {
        return;
    }
    Listener = InListener;
    FAudioMixerCommand Command;
    Command.Op = EAudioMixerOp::SetListener;
    Command.Listener = InListener;
    Send(std::move(Command));
}

void FAudioMixer::SetMasterVolume(float Volume)
{
    MasterVolume = SanitizeVolume(Volume);
    FAudioMixerCommand Command;
    Command.Op = EAudioMixerOp::SetMasterVolume;
    Command.Value = MasterVolume;
    Send(std::move(Command));
}

bool FAudioMixer::StartRecording(float ExpectedSeconds)
{
    if (bRecordingOn)
    {
        return false;
    }
    // Limits just the memory reserved, to an hour; a longer recording still grows the buffer.
    const double Seconds = std::isfinite(ExpectedSeconds) ? std::clamp(double(ExpectedSeconds), 0.0, 3600.0) : 0.0;
    std::vector<float> Buffer;
    // A little room beyond the expectation, so a pass that runs a few frames long does not grow it.
    Buffer.reserve(size_t((Seconds + 1.0) * SampleRate) * NumOutputChannels);
    // Taken after the allocation, so it is held for a few moves alone; a block finished while it
    // is held is missing from the recording.
    std::lock_guard<std::mutex> Lock(State->RecordLock);
    State->Recording = std::move(Buffer);
    State->bRecording = true;
    bRecordingOn = true;
    return true;
}

bool FAudioMixer::StopRecording(std::vector<float>& OutSamples)
{
    if (!bRecordingOn)
    {
        return false;
    }
    std::lock_guard<std::mutex> Lock(State->RecordLock);
    OutSamples = std::move(State->Recording);
    State->Recording = {};
    State->bRecording = false;
    bRecordingOn = false;
    return true;
}

bool FAudioMixer::StopRecording(const std::string& WavPath)
{
    std::vector<float> Samples;
    if (!StopRecording(Samples))
    {
        return false;
    }
    return FWaveFile::SaveToFile(WavPath, Samples.data(), Samples.size() / NumOutputChannels, NumOutputChannels,
                                 SampleRate);
}

void FAudioMixer::Update()
{
    // Forgets voices that ended by themselves. The flush below also needs this regular call, since
    // waiting commands are otherwise retried only when a new one is sent.
    for (auto It = Voices.begin(); It != Voices.end();)
    {
        if (It->second->bFinished.load(std::memory_order_acquire))
        {
            It = Voices.erase(It);
        }
        else
        {
            ++It;
        }
    }
    FlushPending();
}

void FAudioMixer::ApplyCommand(FAudioMixerCommand& Command)
{
    FAudioRenderState& S = *State;
    auto Find = [&S](FVoiceId Id) -> FAudioActiveVoice*
    {
        for (FAudioActiveVoice& Voice : S.Voices)
        {
            if (Voice.Id == Id)
            {
                return &Voice;
            }
        }
        return nullptr;
    };
    switch (Command.Op)
    {
    case EAudioMixerOp::Play:
    {
        if (S.Voices.size() >= size_t(MaxVoices))
        {
            // With every slot taken the voice is dropped, and the flag tells the controlling side
            // that it has ended.
            Command.Status->bFinished.store(true, std::memory_order_release);
            break;
        }
        FAudioActiveVoice Voice;
        Voice.Id = Command.Id;
        Voice.Status = std::move(Command.Status);
        Voice.Params = std::move(Command.Params);
        Voice.GeneratorBuffer = std::move(Command.GeneratorBuffer);
        if (Voice.Params.Wave)
        {
            const double Start = double(Voice.Params.StartTime) * Voice.Params.Wave->SampleRate;
            const double Frames = double(Voice.Params.Wave->GetNumFrames());
            // Starting at or past the end finishes a one-shot wave at once, while a looping one
            // wraps: 2.5 s into a 48000-frame wave at 48000 Hz is frame 120000, which becomes
            // 24000.
            if (!Voice.Params.bLooping && Start >= Frames)
            {
                Voice.Status->bFinished.store(true, std::memory_order_release);
                break;
            }
            Voice.Position = uint64_t(std::fmod(Start, Frames) * FixedOne);
        }
        S.Voices.push_back(std::move(Voice));
        break;
    }
    case EAudioMixerOp::Stop:
        if (FAudioActiveVoice* Voice = Find(Command.Id))
        {
            // The voice is just marked; RenderBlock removes it after mixing its fade. A stop for a
            // voice that has already ended finds nothing and is ignored.
            Voice->bStopping = true;
        }
        break;
    case EAudioMixerOp::SetLocation:
        if (FAudioActiveVoice* Voice = Find(Command.Id))
        {
            Voice->Params.Location = Command.Vector;
        }
        break;
    case EAudioMixerOp::SetListener:
        S.Listener = Command.Listener;
        break;
    case EAudioMixerOp::SetMasterVolume:
        S.MasterTarget = Command.Value;
        break;
    case EAudioMixerOp::None:
        break;
    }
}

// Mixes one step of Frames (1..BlockFrames) into the end of the block, where Render reads it next.
void FAudioMixer::RenderBlock(int32_t Frames)
{
    FAudioRenderState& S = *State;
    FAudioMixerCommand Command;
    while (Commands->Pop(Command))
    {
        ApplyCommand(Command);
        // Lets go of any wave, generator or status the command still holds, so it isn't kept alive
        // until the next command arrives.
        Command = FAudioMixerCommand();
    }

    // With a block size of 256 and 100 frames asked for, the mix fills frames 156 to 255 and
    // reading starts at 156.
    float* Mix = S.Block.data() + size_t(BlockFrames - Frames) * NumOutputChannels;
    float* const MixEnd = S.Block.data() + S.Block.size();
    std::fill(Mix, MixEnd, 0.0f);
    for (size_t Index = 0; Index < S.Voices.size();)
    {
        FAudioActiveVoice& Voice = S.Voices[Index];
        float TargetL;
        float TargetR;
        ComputeTargetGains(Voice, S.Listener, TargetL, TargetR);
        // A target of zero makes the ramp a fade-out across this step, after which the voice is
        // removed.
        if (Voice.bStopping)
        {
            TargetL = TargetR = 0.0f;
        }
        if (!Voice.bStarted)
        {
            // A new voice starts at its full gain, with no fade-in that would soften its attack.
            Voice.GainLeft = TargetL;
            Voice.GainRight = TargetR;
            if (Voice.Params.Generator)
            {
                Voice.Params.Generator->OnBeginGenerate();
            }
            Voice.bStarted = true;
        }
        bool bAlive = !Voice.bStopping;
        if (Voice.Params.Wave)
        {
            // MixWave stands first in the condition so that it runs for a stopping voice too and
            // its fade is heard.
            bAlive =
                MixWave(Voice, Mix, Frames, SampleRate, Voice.GainLeft, Voice.GainRight, TargetL, TargetR) && bAlive;
        }
        else
        {
            MixGenerator(Voice, Mix, Frames, Voice.GainLeft, Voice.GainRight, TargetL, TargetR);
        }
        Voice.GainLeft = TargetL;
        Voice.GainRight = TargetR;
        if (bAlive)
        {
            ++Index;
            continue;
        }
        if (Voice.Params.Generator)
        {
            Voice.Params.Generator->OnEndGenerate();
        }
        Voice.Status->bFinished.store(true, std::memory_order_release);
        if (Index + 1 != S.Voices.size())
        {
            // The last voice fills the gap and Index stays put, so the moved voice is still mixed
            // in this block. Voice order is therefore not kept.
            S.Voices[Index] = std::move(S.Voices.back());
        }
        S.Voices.pop_back();
    }

    const float M0 = S.MasterCurrent;
    const float M1 = S.MasterTarget;
    const float InvFrames = 1.0f / float(Frames);
    for (int32_t F = 0; F < Frames; ++F)
    {
        // The ramp stops one frame short of the target, which the next block starts from.
        const float Gain = M0 + (M1 - M0) * (float(F) * InvFrames);
        for (int32_t C = 0; C < NumOutputChannels; ++C)
        {
            float& V = Mix[NumOutputChannels * F + C];
            V = std::isfinite(V) ? std::clamp(V * Gain, -1.0f, 1.0f) : 0.0f;
        }
    }
    S.MasterCurrent = M1;

    // Tries the lock and moves on, so rendering doesn't wait for StartRecording or StopRecording.
    if (S.RecordLock.try_lock())
    {
        if (S.bRecording)
        {
            S.Recording.insert(S.Recording.end(), Mix, MixEnd);
        }
        S.RecordLock.unlock();
    }
    S.BlockRead = BlockFrames - Frames;
    RenderedFrames.fetch_add(uint64_t(Frames), std::memory_order_acq_rel);
}

void FAudioMixer::Render(float* Out, int32_t NumFrames)
{
    RenderFrames(Out, NumFrames, false);
}

void FAudioMixer::RenderExact(float* Out, int32_t NumFrames)
{
    RenderFrames(Out, NumFrames, true);
}

void FAudioMixer::RenderFrames(float* Out, int32_t NumFrames, bool bExact)
{
    FAudioRenderState& S = *State;
    int32_t Done = 0;
    while (Done < NumFrames)
    {
        if (S.BlockRead >= BlockFrames)
        {
            // For 300 frames with a block size of 256 and nothing left over, Render mixes 512 and
            // keeps 212 for the next call, while RenderExact mixes 256 and then 44. With nothing
            // left over, commands sent between exact calls act from the very next frame.
            RenderBlock(bExact ? std::min(BlockFrames, NumFrames - Done) : BlockFrames);
        }
        const int32_t Count = std::min(NumFrames - Done, BlockFrames - S.BlockRead);
        std::memcpy(Out + size_t(Done) * NumOutputChannels, S.Block.data() + size_t(S.BlockRead) * NumOutputChannels,
                    sizeof(float) * size_t(Count) * NumOutputChannels);
        S.BlockRead += Count;
        Done += Count;
    }
}
