/*
 * Keeps the adaptive score's state for the life of a world and connects it to a playing synth.
 * Initialize creates the state, OnWorldBeginPlay builds the synth and hands its queue to the
 * state, and from then on Tick can run the state. Restart, freeze and clock calls go straight to
 * the state whenever it exists, even if no synth ever started.
 */
#include "Score/RBLMusicSubsystem.h"

#include "Score/RBLMusicSynthComponent.h"

#include "Runs/RBLGameOptions.h"
#include "SceneFlow/RBLGameMode.h"

#include "World/Actor.h"
#include "World/World.h"

URBLMusicSubsystem* URBLMusicSubsystem::Get(const UObject* WorldContext)
{
    const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    return World ? World->GetSubsystem<URBLMusicSubsystem>() : nullptr;
}

bool URBLMusicSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const
{
    return WorldType == EWorldType::Game || WorldType == EWorldType::PIE;
}

void URBLMusicSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    State = std::make_shared<FRBLScoreState>();
}

void URBLMusicSubsystem::Deinitialize()
{
    // Both pointers are weak, since the holder actor may already be gone and have taken the synth
    // with it.
    if (URBLMusicSynthComponent* Component = Synth.Get())
    {
        Component->Stop();
        Component->DestroyComponent();
    }
    Synth = nullptr;
    if (AActor* Owner = AudioOwner.Get())
    {
        if (!Owner->IsActorBeingDestroyed())
        {
            Owner->Destroy();
        }
    }
    AudioOwner = nullptr;
    State.reset();
    Super::Deinitialize();
}

void URBLMusicSubsystem::OnWorldBeginPlay(UWorld& InWorld)
{
    Super::OnWorldBeginPlay(InWorld);
    if (!State)
    {
        return;
    }
    AActor* Owner = InWorld.SpawnActor<AActor>();
    if (!Owner)
    {
        return;
    }
    // Stored before the synth is created, so Deinitialize can still destroy the actor if a later
    // step returns early.
    AudioOwner = Owner;
    URBLMusicSynthComponent* Component = NewObject<URBLMusicSynthComponent>(Owner);
    if (!Component)
    {
        return;
    }
    Owner->SetRootComponent(Component);
    Component->RegisterComponent();
    Synth = Component;
    Component->Start();
    // Without an audio device nothing drains the queue: the score then stays idle.
    if (!Component->IsPlaying())
    {
        return;
    }
    // Tick does nothing until the state has a queue, so it is shared only once playback is
    // confirmed.
    State->Queue = Component->Queue;
    State->LoadBankAsync(RBLScoreTempoIndexAtFullSpeed, true);
}

void URBLMusicSubsystem::Tick(float DeltaTime)
{
    Super::Tick(DeltaTime);
    // An early return leaves LastCueVolume at its previous value.
    if (!State || !Synth.IsValid() || !State->Queue)
    {
        return;
    }
    // The time-speed cue sounds only on scene levels and with the player's time-sound option.
    const UWorld* World = GetWorld();
    const ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    // The option is read again on each tick; a world without a game mode gets no cue.
    const bool bCueAllowed = GameMode && GameMode->LevelKind == ERBLLevelKind::Scene && RBLGetGameOptions().bTimeSound;
    LastCueVolume = State->Tick(DeltaTime, bCueAllowed);
}

void URBLMusicSubsystem::RestartScore(bool bHold)
{
    if (State)
    {
        State->RestartScore(bHold);
    }
}

void URBLMusicSubsystem::SetFrozen(bool bFrozen)
{
    if (State)
    {
        State->bFrozen = bFrozen;
    }
}

void URBLMusicSubsystem::SetClock(double FilmSeconds, float Scale)
{
    if (State)
    {
        State->SetClock(FilmSeconds, Scale);
    }
}

void URBLMusicSubsystem::Advance(double DeltaSeconds, float Scale, bool bPaused)
{
    if (State)
    {
        State->Advance(DeltaSeconds, Scale, bPaused);
    }
}
