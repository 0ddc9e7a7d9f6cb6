#pragma once

#include "Score/RBLMusicSynthComponent.h"
#include "Score/RBLScoreState.h"

#include "World/Actor.h"
#include "World/TickableWorldSubsystem.h"
#include "World/WeakObjectPtr.h"

#include <memory>

// The game-thread half of the adaptive score, one per game or play-in-editor world. It owns the
// holder actor of the synth that renders the score, keeps the score clock (2.4 beats a second times
// the time scale, in a 128-beat piece), chooses the tempo bank, loads banks in the background and
// sends the mixer one command per frame. The time subsystem advances the clock every frame; a take
// restarts and pins it to the film time; the cutting room pins or freezes it.
class URBLMusicSubsystem : public UTickableWorldSubsystem
{
public:
    using Super = UTickableWorldSubsystem;

    URBLMusicSubsystem() = default;

    // Null for a null context, an object without a world, or a world of another type.
    static URBLMusicSubsystem* Get(const UObject* WorldContext);

    void Initialize(FSubsystemCollectionBase& Collection) override;
    void Deinitialize() override;
    // Spawns the synth's holder, starts the synth and loads the 144 BPM bank with the freeze bank.
    void OnWorldBeginPlay(UWorld& InWorld) override;
    bool DoesSupportWorldType(EWorldType::Type WorldType) const override;
    void Tick(float DeltaTime) override;
    // Back to beat 64 (the mixer re-seeks); with bHold only SetClock moves the clock afterwards.
    void RestartScore(bool bHold);
    // Frozen: the score is silent, with no bank switching and no time cue.
    void SetFrozen(bool bFrozen);
    // The score follows the film clock and speed (ignored while auditioning).
    void SetClock(double FilmSeconds, float Scale);
    // Advances the score clock once per frame (called by the time subsystem). Scale is the game's
    // time scale (or the film's speed in the cutting room); the clock stands while bPaused.
    void Advance(double DeltaSeconds, float Scale, bool bPaused);

    // Null before Initialize and after Deinitialize.
    const FRBLScoreState* GetState() const { return State.get(); }
    URBLMusicSynthComponent* GetSynth() const { return Synth.Get(); }
    AActor* GetAudioOwner() const { return AudioOwner.Get(); }
    float GetLastCueVolume() const { return LastCueVolume; }

private:
    float LastCueVolume = 0.0f; // the time-speed cue volume of the last command
    std::shared_ptr<FRBLScoreState> State;
    TWeakObjectPtr<URBLMusicSynthComponent> Synth;
    TWeakObjectPtr<AActor> AudioOwner;
};
