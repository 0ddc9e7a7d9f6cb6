#include "Score/RBLMusicSubsystem.h"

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

void URBLMusicSubsystem::Advance(double DeltaSeconds, float Scale, bool bPaused)
{
    // The score state is not built yet: nothing to advance.
    (void)DeltaSeconds;
    (void)Scale;
    (void)bPaused;
}
