/*
 * Simulates the particles of one emitter on the CPU. Tick first ages, moves and kills the live
 * particles, then advances the emitter clock to find how many to spawn; SpawnParticles makes room
 * for them and InitParticle fills each one in, and the world bounds come last. Particles sit in
 * fixed-stride slots of ParticleData, and ParticleIndices is a permutation of those slots whose
 * first ActiveParticles entries are live. Clock, loop, burst and random state sit in a payload at
 * the start of InstanceData. Random draws continue from the payload's seed, so their order decides
 * the result.
 */
#include "Render/ParticleEmitterInstance.h"

#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystemComponent.h"

#include "Core/RandomStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t MaxIndexable = 65535; // the index list holds uint16 slots
constexpr float DegToRad = 0.017453292519943295f;

float Draw(FRandomStream& Stream, const FParticleFloatRange& Range)
{
    return Range.Min + (Range.Max - Range.Min) * Stream.GetFraction();
}

FVector3f Draw(FRandomStream& Stream, const FParticleVectorRange& Range)
{
    // Drawn into locals because C++ does not fix the order in which arguments are evaluated;
    // inside the constructor call, the axes could swap fractions between compilers.
    const float X = Stream.GetFraction();
    const float Y = Stream.GetFraction();
    const float Z = Stream.GetFraction();
    return FVector3f(static_cast<float>(Range.Min.X + (Range.Max.X - Range.Min.X) * X),
                     static_cast<float>(Range.Min.Y + (Range.Max.Y - Range.Min.Y) * Y),
                     static_cast<float>(Range.Min.Z + (Range.Max.Z - Range.Min.Z) * Z));
}

FVector3f ToFloat(const FVector& V)
{
    return FVector3f(V);
}

FVector3f Scale(const FVector3f& V, float S)
{
    return FVector3f(V.X * S, V.Y * S, V.Z * S);
}

// Mixes the two with wrapping unsigned arithmetic, so the same seed and index replay the same
// sequence while sibling emitters start apart: with seed 0, index 0 gives 12345 and index 1 gives
// 52848.
uint32_t SeedFor(const UParticleSystemComponent* Component, int32_t Index)
{
    const uint32_t Base = Component ? Component->RandomSeed : 0u;
    return Base * 2654435761u + static_cast<uint32_t>(Index) * 40503u + 12345u;
}
} // namespace

FParticleEmitterInstance::FParticleEmitterInstance(UParticleSystemComponent* InComponent, UParticleEmitter* InTemplate,
                                                   int32_t InIndex)
    : Component(InComponent), SpriteTemplate(InTemplate), EmitterIndex(InIndex)
{
    CurrentLODLevel = InTemplate ? InTemplate->GetLODLevel(0) : nullptr;
    bEnabled = CurrentLODLevel && CurrentLODLevel->bEnabled;
    // The zero fill is what starts the payload's clocks, counters and flags; the seed has to be
    // written after it.
    InstanceData.assign(static_cast<size_t>(InstancePayloadSize), 0);
    GetPayload().RandomSeed = SeedFor(InComponent, InIndex);
    UpdateTransforms();
}

// Grows a buffer too small for the payload, which can move it. Once it is large enough, later
// calls return the same storage, so Tick can hold its reference while InitParticle asks for the
// payload again.
FParticleEmitterPayload& FParticleEmitterInstance::GetPayload()
{
    if (InstanceData.size() < sizeof(FParticleEmitterPayload))
    {
        InstanceData.resize(sizeof(FParticleEmitterPayload), 0);
    }
    return *reinterpret_cast<FParticleEmitterPayload*>(InstanceData.data());
}

const FParticleEmitterPayload& FParticleEmitterInstance::GetPayload() const
{
    return const_cast<FParticleEmitterInstance*>(this)->GetPayload();
}

// Slot is a storage position, live or free. The pointer goes stale when Resize replaces the
// buffer.
FBaseParticle* FParticleEmitterInstance::GetParticleDirect(int32_t Slot)
{
    if (Slot < 0 || Slot >= MaxActiveParticles)
    {
        return nullptr;
    }
    return reinterpret_cast<FBaseParticle*>(ParticleData.data() + static_cast<size_t>(Slot) * ParticleStride);
}

// Index counts live particles only and is mapped through ParticleIndices. A kill reorders that
// list, so an index does not name the same particle from tick to tick.
FBaseParticle* FParticleEmitterInstance::GetParticle(int32_t Index)
{
    if (Index < 0 || Index >= ActiveParticles)
    {
        return nullptr;
    }
    return GetParticleDirect(ParticleIndices[static_cast<size_t>(Index)]);
}

const FBaseParticle* FParticleEmitterInstance::GetParticle(int32_t Index) const
{
    return const_cast<FParticleEmitterInstance*>(this)->GetParticle(Index);
}

// Rebuilds both buffers at NewMax slots. Without bSetMaxActiveCount it only grows; with it, the
// buffer can also shrink, and live particles beyond NewMax are lost. Packing moves particles: with
// live slots 5 and 2, slot 5 becomes 0 and slot 2 becomes 1, and the identity index list matches
// that.
bool FParticleEmitterInstance::Resize(int32_t NewMax, bool bSetMaxActiveCount)
{
    if (NewMax < 0)
    {
        return false;
    }
    NewMax = std::min(NewMax, MaxIndexable);
    if (!bSetMaxActiveCount && NewMax <= MaxActiveParticles)
    {
        return true;
    }
    std::vector<uint8_t> NewData(static_cast<size_t>(NewMax) * ParticleStride, 0);
    std::vector<uint16_t> NewIndices(static_cast<size_t>(NewMax), 0);
    const int32_t Kept = std::min(ActiveParticles, NewMax);
    // Live particles are packed into the first slots of the new buffer.
    for (int32_t I = 0; I < Kept; ++I)
    {
        std::memcpy(NewData.data() + static_cast<size_t>(I) * ParticleStride,
                    ParticleData.data() + static_cast<size_t>(ParticleIndices[static_cast<size_t>(I)]) * ParticleStride,
                    static_cast<size_t>(ParticleStride));
        NewIndices[static_cast<size_t>(I)] = static_cast<uint16_t>(I);
    }
    for (int32_t I = Kept; I < NewMax; ++I)
    {
        NewIndices[static_cast<size_t>(I)] = static_cast<uint16_t>(I);
    }
    ParticleData = std::move(NewData);
    ParticleIndices = std::move(NewIndices);
    MaxActiveParticles = NewMax;
    ActiveParticles = Kept;
    return true;
}

// A missing level returns false and leaves the current level as it was. Live particles are kept on
// a switch.
bool FParticleEmitterInstance::SetCurrentLODIndex(int32_t LODIndex)
{
    UParticleLODLevel* Level = SpriteTemplate ? SpriteTemplate->GetLODLevel(LODIndex) : nullptr;
    if (!Level)
    {
        return false;
    }
    CurrentLODLevelIndex = LODIndex;
    CurrentLODLevel = Level;
    bEnabled = Level->bEnabled;
    return true;
}

// Live particles always hold completion back. After them, a disabled, finished or halted emitter
// counts as complete, as none of these can spawn in Tick.
bool FParticleEmitterInstance::HasCompleted() const
{
    if (ActiveParticles > 0)
    {
        return false;
    }
    const FParticleEmitterPayload& Payload = GetPayload();
    return !bEnabled || Payload.bCompleted != 0 || Payload.bHaltSpawning != 0;
}

// Chooses the space that particle locations are stored in. With bUseLocalSpace they stay in
// component space and follow the component when it moves; otherwise they are placed in world space
// at birth and stay behind. One of the two matrices is therefore always the identity.
void FParticleEmitterInstance::UpdateTransforms()
{
    const UParticleModuleRequired* Required = CurrentLODLevel ? CurrentLODLevel->RequiredModule : nullptr;
    const FMatrix ComponentToWorld =
        Component ? Component->GetComponentTransform().ToMatrixWithScale() : FMatrix::Identity;
    Location = Component ? Component->GetComponentLocation() : FVector::ZeroVector;
    if (Required && Required->bUseLocalSpace)
    {
        EmitterToSimulation = FMatrix::Identity;
        SimulationToWorld = ComponentToWorld;
    }
    else
    {
        EmitterToSimulation = ComponentToWorld;
        SimulationToWorld = FMatrix::Identity;
    }
}

// Leaves live particles and the random seed alone, so a replay goes on with the random sequence
// instead of repeating it.
void FParticleEmitterInstance::Rewind()
{
    FParticleEmitterPayload& Payload = GetPayload();
    Payload.EmitterTime = 0.f;
    Payload.SpawnFraction = 0.f;
    Payload.LoopCount = 0;
    Payload.BurstsFired = 0;
    Payload.bHaltSpawning = 0;
    Payload.bCompleted = 0;
    Payload.SecondsSinceCreation = 0.f;
}

// Dropping the count is enough: the index list is still a full permutation, so the slots are
// reused by later spawns.
void FParticleEmitterInstance::KillParticles()
{
    ActiveParticles = 0;
    ParticleBounds = FBox();
}

void FParticleEmitterInstance::Tick(float DeltaTime, bool bSuppressSpawning)
{
    LastDeltaTime = DeltaTime;
    UpdateTransforms();
    if (!CurrentLODLevel)
    {
        return;
    }
    const UParticleModuleRequired* Required = CurrentLODLevel->RequiredModule;
    FParticleEmitterPayload& Payload = GetPayload();
    Payload.SecondsSinceCreation += DeltaTime;

    // Modules that act on live particles.
    const auto* Acceleration = CurrentLODLevel->FindModule<UParticleModuleAcceleration>();
    const auto* SizeLife = CurrentLODLevel->FindModule<UParticleModuleSizeMultiplyLife>();
    const auto* ColorLife = CurrentLODLevel->FindModule<UParticleModuleColorOverLife>();
    FRandomStream Stream;
    Stream.Seed = Payload.RandomSeed;

    // Age, move and kill.
    for (int32_t I = ActiveParticles - 1; I >= 0; --I)
    {
        const uint16_t Slot = ParticleIndices[static_cast<size_t>(I)];
        FBaseParticle& P = *GetParticleDirect(Slot);
        // RelativeTime is the share of life used up: with a lifetime of 2 s, a tick of 0.1 s adds
        // 0.05, and the particle dies at 1.
        P.RelativeTime += DeltaTime * P.OneOverMaxLifetime;
        if (P.RelativeTime >= 1.f)
        {
            // Swap the dead slot behind the live ones.
            ParticleIndices[static_cast<size_t>(I)] = ParticleIndices[static_cast<size_t>(ActiveParticles - 1)];
            // Keeps the list a permutation, so the slot can be reused. If entry 1 of 0, 1, 2, 3
            // dies, the list becomes 0, 3, 2, 1 with three live. The loop runs backwards so that
            // the entry swapped in has already been updated this tick.
            ParticleIndices[static_cast<size_t>(ActiveParticles - 1)] = Slot;
            --ActiveParticles;
            continue;
        }
        P.OldLocation = P.Location;
        if (Acceleration && Acceleration->bEnabled)
        {
            // The midpoint of the range serves every particle and takes no random draw.
            const FVector3f A = ToFloat((Acceleration->Acceleration.Min + Acceleration->Acceleration.Max) * 0.5);
            P.BaseVelocity = P.BaseVelocity + Scale(A, DeltaTime);
        }
        if (P.DragCoefficient > 0.f)
        {
            // The clamp stops a particle instead of reversing it: drag 5 over 0.3 s would give a
            // factor of -0.5.
            P.BaseVelocity = Scale(P.BaseVelocity, std::max(0.f, 1.f - P.DragCoefficient * DeltaTime));
        }
        P.Velocity = P.BaseVelocity;
        P.Location = P.Location + Scale(P.Velocity, DeltaTime);
        P.Rotation += P.RotationRate * DeltaTime;
        // Size and colour restart from their birth values each tick. Scaling the previous result
        // would compound the curve, so a steady 0.5 would halve the size every tick.
        P.Size = P.BaseSize;
        if (SizeLife && SizeLife->bEnabled)
        {
            const FVector M = SizeLife->LifeMultiplier.Evaluate(P.RelativeTime);
            P.Size = FVector3f(P.BaseSize.X * static_cast<float>(M.X), P.BaseSize.Y * static_cast<float>(M.Y),
                               P.BaseSize.Z * static_cast<float>(M.Z));
        }
        P.Color = P.BaseColor;
        if (ColorLife && ColorLife->bEnabled)
        {
            const FVector C = ColorLife->ColorOverLife.Evaluate(P.RelativeTime);
            const FVector A = ColorLife->AlphaOverLife.Evaluate(P.RelativeTime);
            P.Color = FLinearColor(P.BaseColor.R * static_cast<float>(C.X), P.BaseColor.G * static_cast<float>(C.Y),
                                   P.BaseColor.B * static_cast<float>(C.Z), P.BaseColor.A * static_cast<float>(A.X));
        }
    }

    // Emitter clock, loops and spawning.
    int32_t ToSpawn = 0;
    float SpawnStart = 0.f;
    float SpawnIncrement = 0.f;
    // While spawning is suppressed or halted, EmitterTime stands still too, but
    // SecondsSinceCreation, which the delay is measured against, has already advanced.
    if (bEnabled && !Payload.bHaltSpawning && !Payload.bCompleted && !bSuppressSpawning)
    {
        const float Delay = Required ? Required->EmitterDelay : 0.f;
        const float Duration = Required ? Required->EmitterDuration : 0.f;
        // Only the part of the tick after the delay drives the emitter: with a delay of 0.5, a
        // time of 0.45 and a tick of 0.1, 0.05 s remain.
        float Time = Payload.SecondsSinceCreation - DeltaTime; // before this tick
        float Remaining = DeltaTime;
        if (Time < Delay)
        {
            const float Wait = std::min(Delay - Time, Remaining);
            Remaining -= Wait;
        }
        const UParticleModuleSpawn* Spawn = CurrentLODLevel->SpawnModule;
        while (Remaining > 0.f && !Payload.bCompleted)
        {
            // Steps end at loop boundaries, so one tick can cross several loops. With a duration
            // of 1, a clock at 0.9 and 0.3 s left, the steps are 0.1 and then 0.2. A duration of 0
            // means one unbroken run.
            const float LoopLeft = Duration > 0.f ? Duration - Payload.EmitterTime : Remaining;
            const float Step = std::min(Remaining, std::max(LoopLeft, 0.f));
            const float From = Payload.EmitterTime;
            const float To = From + Step;
            if (Spawn && Spawn->bEnabled)
            {
                const float Rate = Draw(Stream, Spawn->Rate) * Spawn->RateScale;
                // The fraction carries over so that low rates still spawn: 30 per second over 0.05
                // s is 1.5, giving one particle now, and the next such step reaches 2.0 and gives
                // two.
                const float Exact = Rate * Step + Payload.SpawnFraction;
                const int32_t Count = static_cast<int32_t>(std::floor(Exact));
                Payload.SpawnFraction = Exact - static_cast<float>(Count);
                ToSpawn += std::max(Count, 0);
                // BurstsFired holds one bit per burst, so entries from index 32 on are not looked
                // at.
                for (size_t B = 0; B < Spawn->BurstList.size() && B < 32; ++B)
                {
                    const FParticleBurst& Burst = Spawn->BurstList[B];
                    // Burst times are shares of the duration: 0.5 of 4 s fires at 2 s. With no
                    // duration, every burst is due at the start.
                    const float BurstTime = Duration > 0.f ? Burst.Time * Duration : 0.f;
                    const uint32_t Bit = 1u << B;
                    // Both ends of the step are inclusive, so a burst on the border of two steps
                    // matches twice; its bit lets it fire only once per loop.
                    if ((Payload.BurstsFired & Bit) == 0 && BurstTime <= To && (BurstTime >= From || From == 0.f))
                    {
                        Payload.BurstsFired |= Bit;
                        int32_t Count2 = Burst.Count;
                        if (Burst.CountLow >= 0 && Burst.CountLow < Burst.Count)
                        {
                            // Picks a whole number from CountLow to Count: for 2 to 5, a fraction
                            // of 0.6 gives 2 + 2 = 4. The clamp covers a fraction that reaches 1.
                            // A negative CountLow means the fixed Count.
                            Count2 = Burst.CountLow +
                                     static_cast<int32_t>(Stream.GetFraction() *
                                                          static_cast<float>(Burst.Count - Burst.CountLow + 1));
                            Count2 = std::min(Count2, Burst.Count);
                        }
                        ToSpawn += std::max(Count2, 0);
                    }
                }
            }
            Payload.EmitterTime = To;
            Remaining -= Step;
            if (Duration > 0.f && Payload.EmitterTime >= Duration)
            {
                ++Payload.LoopCount;
                Payload.EmitterTime = 0.f;
                Payload.BurstsFired = 0;
                // An EmitterLoops of 0 or less repeats without end.
                if (Required && Required->EmitterLoops > 0 && Payload.LoopCount >= Required->EmitterLoops)
                {
                    Payload.bCompleted = 1;
                }
            }
            if (Step <= 0.f)
            {
                break;
            }
        }
        // Spreads the births evenly over the tick: four in 0.1 s get ages of 0.1, 0.075, 0.05 and
        // 0.025, so they do not appear in one clump.
        SpawnStart = DeltaTime;
        SpawnIncrement = ToSpawn > 0 ? DeltaTime / static_cast<float>(ToSpawn) : 0.f;
    }
    // Must be stored before SpawnParticles, because InitParticle reads the seed from the payload
    // and writes it back after its own draws.
    Payload.RandomSeed = Stream.Seed;
    if (ToSpawn > 0)
    {
        SpawnParticles(ToSpawn, SpawnStart, SpawnIncrement);
    }
    // Comes after spawning, so particles born in the finishing tick go as well.
    if (Required && Required->bKillOnCompleted && Payload.bCompleted)
    {
        KillParticles();
    }

    // Bounds of the live particles in world space.
    ParticleBounds = FBox();
    for (int32_t I = 0; I < ActiveParticles; ++I)
    {
        const FBaseParticle& P = *GetParticle(I);
        const FVector World = SimulationToWorld.TransformPosition(P.Location.ToDouble());
        const double Half = std::max({P.Size.X, P.Size.Y, P.Size.Z}) * 0.5;
        ParticleBounds += FBox(World - FVector(Half), World + FVector(Half));
    }
}

// Room grows by at least doubling, up to the emitter's limit: 10 slots with 11 wanted become 20.
// Once the buffer is full, the rest of Count is dropped. StartTime is the age of the first
// particle, and each later one is Increment younger.
void FParticleEmitterInstance::SpawnParticles(int32_t Count, float StartTime, float Increment)
{
    const UParticleModuleRequired* Required = CurrentLODLevel ? CurrentLODLevel->RequiredModule : nullptr;
    const int32_t Limit = std::min(Required ? std::max(Required->MaxParticles, 0) : 1000, MaxIndexable);
    const int32_t Wanted = std::min(ActiveParticles + Count, Limit);
    if (Wanted > MaxActiveParticles)
    {
        Resize(std::min(std::max(Wanted, MaxActiveParticles * 2), Limit), true);
    }
    float SpawnTime = StartTime;
    for (int32_t I = 0; I < Count && ActiveParticles < MaxActiveParticles; ++I)
    {
        const uint16_t Slot = ParticleIndices[static_cast<size_t>(ActiveParticles)];
        FBaseParticle& P = *GetParticleDirect(Slot);
        InitParticle(P, SpawnTime);
        ++ActiveParticles;
        SpawnTime -= Increment;
    }
}

// Builds a particle from the enabled modules in list order, and needs a current LOD level.
// Locations and velocities add up, while for lifetime, size, colour, rotation and drag the last
// module wins. Radial velocity uses the offset gathered so far, so a location module listed after
// it does not affect its direction.
void FParticleEmitterInstance::InitParticle(FBaseParticle& P, float SpawnTime)
{
    FParticleEmitterPayload& Payload = GetPayload();
    FRandomStream Stream;
    Stream.Seed = Payload.RandomSeed;
    P = FBaseParticle();
    P.BaseColor = FLinearColor::White;
    P.BaseSize = FVector3f(10.f, 10.f, 10.f);
    float Lifetime = 1.f;
    FVector Offset = FVector::ZeroVector;
    FVector Velocity = FVector::ZeroVector;
    for (const UParticleModule* Module : CurrentLODLevel->Modules)
    {
        if (!Module || !Module->bEnabled)
        {
            continue;
        }
        if (const auto* Life = dynamic_cast<const UParticleModuleLifetime*>(Module))
        {
            Lifetime = Draw(Stream, Life->Lifetime);
        }
        else if (const auto* Loc = dynamic_cast<const UParticleModuleLocation*>(Module))
        {
            Offset += Draw(Stream, Loc->StartLocation).ToDouble();
            const float Radius = Draw(Stream, Loc->SphereRadius);
            if (Radius > 0.f)
            {
                Offset += Stream.GetUnitVector() * static_cast<double>(Radius);
            }
        }
        else if (const auto* Vel = dynamic_cast<const UParticleModuleVelocity*>(Module))
        {
            FVector V = Draw(Stream, Vel->StartVelocity).ToDouble();
            if (!Vel->bInWorldSpace)
            {
                // Scale is left out so that a scaled component does not change speeds; the birth
                // offset further down does take the scale.
                V = EmitterToSimulation.GetMatrixWithoutScale().TransformVector(V);
            }
            const float Radial = Draw(Stream, Vel->StartVelocityRadial);
            if (Radial != 0.f)
            {
                // Away from the emitter origin; a particle born at the origin takes a random way out.
                const FVector Out = Offset.IsNearlyZero(1e-6) ? Stream.GetUnitVector() : Offset.GetSafeNormal();
                V += EmitterToSimulation.GetMatrixWithoutScale().TransformVector(Out) * static_cast<double>(Radial);
            }
            Velocity += V;
        }
        else if (const auto* Size = dynamic_cast<const UParticleModuleSize*>(Module))
        {
            P.BaseSize = Draw(Stream, Size->StartSize);
        }
        else if (const auto* Color = dynamic_cast<const UParticleModuleColor*>(Module))
        {
            const FVector3f C = Draw(Stream, Color->StartColor);
            P.BaseColor = FLinearColor(C.X, C.Y, C.Z, Draw(Stream, Color->StartAlpha));
        }
        else if (const auto* Rot = dynamic_cast<const UParticleModuleRotation*>(Module))
        {
            P.Rotation = Draw(Stream, Rot->StartRotation) * DegToRad;
            P.RotationRate = Draw(Stream, Rot->StartRotationRate) * DegToRad;
        }
        else if (const auto* Drag = dynamic_cast<const UParticleModuleDrag*>(Module))
        {
            P.DragCoefficient = Draw(Stream, Drag->DragCoefficient);
        }
    }
    Payload.RandomSeed = Stream.Seed;
    const FVector Origin = EmitterToSimulation.TransformPosition(Offset);
    P.Location = FVector3f(Origin);
    P.OldLocation = P.Location;
    P.BaseVelocity = FVector3f(Velocity);
    P.Velocity = P.BaseVelocity;
    // A lifetime of zero or less becomes one of a millisecond, which avoids dividing by zero.
    P.OneOverMaxLifetime = Lifetime > 0.f ? 1.f / Lifetime : 1000.f;
    P.Size = P.BaseSize;
    P.Color = P.BaseColor;
    // A particle spawned part-way through the tick has lived the rest of it.
    const float Lived = std::max(SpawnTime, 0.f);
    P.RelativeTime = Lived * P.OneOverMaxLifetime;
    P.Location = P.Location + Scale(P.Velocity, Lived);
    if (P.RelativeTime >= 1.f)
    {
        // Keeps a particle that would already be dead alive until a later Tick: a lifetime of 0.05
        // s with 0.1 s lived gives 2, which is cut to 0.999.
        P.RelativeTime = 0.999f;
    }
}
