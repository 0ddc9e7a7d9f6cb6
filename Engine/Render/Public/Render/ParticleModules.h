#pragma once

#include "World/Object.h"

#include "Core/Color.h"
#include "Core/Vector.h"

#include <vector>

class UMaterialInterface;
class UStaticMesh;

// The modules of an emitter LOD level: plain settings read by the emitter instance's
// simulation. Ranges draw uniformly between Min and Max from the instance's seeded stream.
// Units: cm, seconds, degrees; colours linear.

struct FParticleFloatRange
{
    float Min = 0.f;
    float Max = 0.f;
};

struct FParticleVectorRange
{
    FVector Min = FVector::ZeroVector;
    FVector Max = FVector::ZeroVector;
};

// A piecewise-linear curve over a particle's life (0..1); empty means constant 1.
struct FParticleCurve
{
    struct FPoint
    {
        float Time = 0.f;
        FVector Value = FVector::OneVector;
    };
    std::vector<FPoint> Points;
    FVector Evaluate(float Time) const;
};

class UParticleModule : public UObject
{
public:
    using Super = UObject;
    bool bEnabled = true;
};

enum class EParticleScreenAlignment : uint8_t
{
    Square,    // camera-facing, width used for both sides
    Rectangle, // camera-facing, width and height
    Velocity,  // stretched along the velocity
};

enum class EParticleBlendMode : uint8_t
{
    Translucent,
    Additive,
};

// Material, timing and limits of the emitter.
class UParticleModuleRequired : public UParticleModule
{
public:
    using Super = UParticleModule;
    UMaterialInterface* Material = nullptr;
    EParticleBlendMode BlendMode = EParticleBlendMode::Translucent;
    EParticleScreenAlignment ScreenAlignment = EParticleScreenAlignment::Square;
    // Seconds of one loop; 0 runs one endless loop.
    float EmitterDuration = 1.f;
    // Loops before the emitter completes; 0 loops for ever.
    int32_t EmitterLoops = 0;
    float EmitterDelay = 0.f;
    // Particles move with the component (simulation space = component space).
    bool bUseLocalSpace = false;
    bool bKillOnDeactivate = false;
    bool bKillOnCompleted = false;
    // Capacity limit of the instance.
    int32_t MaxParticles = 1000;
};

struct FParticleBurst
{
    int32_t Count = 0;
    int32_t CountLow = -1; // -1: exactly Count, else a count between CountLow and Count
    float Time = 0.f;      // 0..1 of the emitter duration
};

class UParticleModuleSpawn : public UParticleModule
{
public:
    using Super = UParticleModule;
    // Particles per second.
    FParticleFloatRange Rate{0.f, 0.f};
    float RateScale = 1.f;
    std::vector<FParticleBurst> BurstList;
};

class UParticleModuleLifetime : public UParticleModule
{
public:
    using Super = UParticleModule;
    FParticleFloatRange Lifetime{1.f, 1.f};
};

class UParticleModuleLocation : public UParticleModule
{
public:
    using Super = UParticleModule;
    // Offset from the emitter origin in emitter space.
    FParticleVectorRange StartLocation;
    // Extra offset on a sphere shell of this radius range (0: none).
    FParticleFloatRange SphereRadius{0.f, 0.f};
};

class UParticleModuleVelocity : public UParticleModule
{
public:
    using Super = UParticleModule;
    FParticleVectorRange StartVelocity;
    // Speed away from the emitter origin (in a random direction for a particle born at it).
    FParticleFloatRange StartVelocityRadial{0.f, 0.f};
    bool bInWorldSpace = false;
};

class UParticleModuleAcceleration : public UParticleModule
{
public:
    using Super = UParticleModule;
    FParticleVectorRange Acceleration;
};

class UParticleModuleDrag : public UParticleModule
{
public:
    using Super = UParticleModule;
    // Fraction of the velocity lost per second.
    FParticleFloatRange DragCoefficient{0.f, 0.f};
};

class UParticleModuleSize : public UParticleModule
{
public:
    using Super = UParticleModule;
    FParticleVectorRange StartSize{FVector(10.0), FVector(10.0)};
};

class UParticleModuleSizeMultiplyLife : public UParticleModule
{
public:
    using Super = UParticleModule;
    FParticleCurve LifeMultiplier;
};

class UParticleModuleColor : public UParticleModule
{
public:
    using Super = UParticleModule;
    FParticleVectorRange StartColor{FVector(1.0), FVector(1.0)};
    FParticleFloatRange StartAlpha{1.f, 1.f};
};

class UParticleModuleColorOverLife : public UParticleModule
{
public:
    using Super = UParticleModule;
    FParticleCurve ColorOverLife;
    FParticleCurve AlphaOverLife; // X holds the alpha
};

class UParticleModuleRotation : public UParticleModule
{
public:
    using Super = UParticleModule;
    FParticleFloatRange StartRotation{0.f, 0.f};     // degrees
    FParticleFloatRange StartRotationRate{0.f, 0.f}; // degrees per second
};

// Type data: what a particle draws as. Without one, a camera-facing sprite.
class UParticleModuleTypeDataBase : public UParticleModule
{
public:
    using Super = UParticleModule;
};

class UParticleModuleTypeDataMesh : public UParticleModuleTypeDataBase
{
public:
    using Super = UParticleModuleTypeDataBase;
    UStaticMesh* Mesh = nullptr;
};
