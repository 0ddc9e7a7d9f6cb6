/*
 * Evaluates the piecewise linear curves that modules use over a particle's life, and builds the
 * tree of systems, emitters and LOD levels. New emitters come with one level, and new levels with
 * the required and spawn modules.
 */
#include "Render/ParticleModules.h"

#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleSystem.h"

// Points must be in rising time order. Times outside them take the nearest end value, and an empty
// curve gives one, which leaves a multiplied value unchanged. Values of 1 at 0 and 3 at 0.5 give 2
// at 0.25.
FVector FParticleCurve::Evaluate(float Time) const
{
    if (Points.empty())
    {
        return FVector::OneVector;
    }
    if (Time <= Points.front().Time)
    {
        return Points.front().Value;
    }
    for (size_t I = 1; I < Points.size(); ++I)
    {
        const FPoint& A = Points[I - 1];
        const FPoint& B = Points[I];
        if (Time <= B.Time)
        {
            const float Span = B.Time - A.Time;
            const double Alpha = Span > 0.f ? static_cast<double>((Time - A.Time) / Span) : 1.0;
            return A.Value + (B.Value - A.Value) * Alpha;
        }
    }
    return Points.back().Value;
}

UParticleLODLevel::UParticleLODLevel() = default;

UParticleLODLevel* UParticleEmitter::AddLODLevel()
{
    UParticleLODLevel* Level = NewObject<UParticleLODLevel>(this);
    // Read before the push, so the number equals the level's index.
    Level->Level = static_cast<int32_t>(LODLevels.size());
    Level->AddModule<UParticleModuleRequired>();
    Level->AddModule<UParticleModuleSpawn>();
    LODLevels.push_back(Level);
    return Level;
}

UParticleLODLevel* UParticleEmitter::GetLODLevel(int32_t Index) const
{
    return Index >= 0 && Index < static_cast<int32_t>(LODLevels.size()) ? LODLevels[static_cast<size_t>(Index)]
                                                                        : nullptr;
}

UParticleEmitter* UParticleSystem::AddEmitter(FName EmitterName)
{
    UParticleEmitter* Emitter = NewObject<UParticleEmitter>(this, EmitterName);
    Emitter->EmitterName = EmitterName;
    Emitter->AddLODLevel();
    Emitters.push_back(Emitter);
    return Emitter;
}
