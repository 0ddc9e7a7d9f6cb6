/*
 * Builds particle systems in code, spawns them into a test world and checks them frame by frame:
 * how many particles live, when a system completes, and what happens to the raw particle buffers.
 * Time comes either from Tick, which advances the whole world by sixtieths of a second, or from
 * calling TickComponent by hand on a component whose own tick is off. Most expectations are sums
 * of frames against a particle lifetime and a loop length, so changing one number in a test
 * usually means working out the others again.
 */
#include "RenderTestWorld.h"

#include "Render/Emitter.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/ActorIterator.h"

#include <cstring>

namespace
{
// One emitter: an optional burst at the start of each loop, an optional steady rate, random
// velocities, sizes and colours (from the emitter's seeded stream).
UParticleSystem* MakeSystem(int Burst, float Rate, float Lifetime, int Loops, float Duration = 1.f)
{
    UParticleSystem* System = NewObject<UParticleSystem>(nullptr);
    UParticleEmitter* Emitter = System->AddEmitter(FName("Sparks"));
    UParticleLODLevel* Level = Emitter->GetLODLevel(0);
    // Duration is the length of one loop, not of a particle. A system completes only when its
    // loops are over and its particles are gone, so a test has to wait for the longer of the two.
    Level->RequiredModule->EmitterDuration = Duration;
    Level->RequiredModule->EmitterLoops = Loops;
    // With a Burst of zero the list stays empty and only the steady rate spawns.
    if (Burst > 0)
    {
        Level->SpawnModule->BurstList.push_back({Burst, -1, 0.f});
    }
    Level->SpawnModule->Rate = {Rate, Rate};
    // Equal low and high ends give each particle the same life, which makes live counts
    // predictable: 120 per second living 0.5 s settles at 60.
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {Lifetime, Lifetime};
    Level->AddModule<UParticleModuleSize>()->StartSize = {FVector(8.0), FVector(20.0)};
    Level->AddModule<UParticleModuleVelocity>()->StartVelocity = {FVector(-60.0, -60.0, 20.0),
                                                                  FVector(60.0, 60.0, 120.0)};
    Level->AddModule<UParticleModuleAcceleration>()->Acceleration = {FVector(0.0, 0.0, -100.0),
                                                                     FVector(0.0, 0.0, -100.0)};
    auto* Color = Level->AddModule<UParticleModuleColor>();
    Color->StartColor = {FVector(0.2, 0.6, 1.0), FVector(1.0, 0.9, 0.2)};
    return System;
}

// What the take recorder copies from one emitter instance into another.
void CopyEmitterState(const FParticleEmitterInstance& From, FParticleEmitterInstance& To)
{
    // The copies below use the source's stride for both buffers, so the layouts must agree. A
    // failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(From.ParticleStride, To.ParticleStride);
    // Grow first, because resizing may replace the buffers whose data() pointers are taken below.
    // A larger target keeps its capacity, since the source's block still fits in it.
    if (To.MaxActiveParticles < From.MaxActiveParticles)
    {
        To.Resize(From.MaxActiveParticles, true);
    }
    To.SetCurrentLODIndex(From.CurrentLODLevelIndex);
    // Slots and indices are copied together over the source's full capacity, not just its live
    // count, so each index still names the slot it named in the source. The casts widen before
    // multiplying, so the byte count cannot overflow a 32-bit int.
    std::memcpy(To.ParticleData.data(), From.ParticleData.data(),
                static_cast<size_t>(From.ParticleStride) * static_cast<size_t>(From.MaxActiveParticles));
    std::memcpy(To.ParticleIndices.data(), From.ParticleIndices.data(),
                sizeof(uint16_t) * static_cast<size_t>(From.MaxActiveParticles));
    // Instance data is taken over only when both sides hold the same non-zero amount; with a
    // mismatch the target keeps its own.
    if (To.InstanceData.size() == From.InstanceData.size() && !From.InstanceData.empty())
    {
        To.InstanceData = From.InstanceData;
    }
    To.ActiveParticles = From.ActiveParticles;
    To.bEnabled = From.bEnabled;
    To.LastDeltaTime = From.LastDeltaTime;
    To.Location = From.Location;
    // Both transforms belong to the snapshot: they relate particle positions to the world, so the
    // copy draws in the same place only if they match.
    To.EmitterToSimulation = From.EmitterToSimulation;
    To.SimulationToWorld = From.SimulationToWorld;
    To.ParticleBounds = From.ParticleBounds;
}
} // namespace

class ParticleSystems : public FRenderTestWorld
{
protected:
    // Every system goes to the same place, rotation and scale. The snapshot test depends on it, as
    // its copy must draw exactly where the source did. Auto-destroy is off by default so that a
    // test can still read the component after completion.
    UParticleSystemComponent* Spawn(UParticleSystem* System, bool bAutoDestroy = false)
    {
        return FParticleSpawn::SpawnEmitterAtLocation(World, System, FVector(400.0, 0.0, 100.0),
                                                      FRotator(0.0, 0.0, 0.0), FVector::OneVector, bAutoDestroy);
    }
};

TEST_F(ParticleSystems, BurstSpawnsItsCountAndDiesAfterItsLifetime)
{
    UParticleSystemComponent* Component = Spawn(MakeSystem(25, 0.f, 0.5f, 1));
    ASSERT_NE(Component, nullptr);
    // The first frame fires the burst, so the instance is examined only after it.
    Tick(1);
    ASSERT_EQ(Component->EmitterInstances.size(), 1u);
    const FParticleEmitterInstance& Instance = *Component->EmitterInstances[0];
    EXPECT_EQ(Instance.ActiveParticles, 25);
    EXPECT_GE(Instance.MaxActiveParticles, 25);
    // The buffers are sized by capacity, not by live count: stride times capacity in bytes, and
    // one index per slot.
    EXPECT_EQ(Instance.ParticleData.size(), static_cast<size_t>(Instance.ParticleStride) * Instance.MaxActiveParticles);
    EXPECT_EQ(Instance.ParticleIndices.size(), static_cast<size_t>(Instance.MaxActiveParticles));
    EXPECT_TRUE(Instance.ParticleBounds.IsValid());
    EXPECT_FALSE(Component->HasCompleted());
    // 71 frames in all, about 1.18 s. The particles are gone after 0.5 s, but completion also
    // waits for the loop to end at 1 s.
    Tick(70); // past the half-second life and the one-second loop
    EXPECT_EQ(Component->GetNumActiveParticles(), 0);
    EXPECT_TRUE(Component->HasCompleted());
    EXPECT_FALSE(Component->IsActive());
}

TEST_F(ParticleSystems, OneShotEmitterDestroysItself)
{
    UParticleSystemComponent* Component = Spawn(MakeSystem(10, 0.f, 0.25f, 1), true);
    ASSERT_NE(Component, nullptr);
    // Held weakly because the owner is meant to disappear; after that, Component must not be
    // touched either.
    TWeakObjectPtr<AActor> Owner = Component->GetOwner();
    ASSERT_TRUE(Owner.IsValid());
    EXPECT_NE(dynamic_cast<AEmitter*>(Owner.Get()), nullptr);
    Tick(5);
    EXPECT_TRUE(Owner.IsValid());
    // 5 frames (0.08 s) fall inside the 0.25 s life; 75 frames (1.25 s) are past both that life
    // and the one-second loop.
    Tick(70);
    EXPECT_FALSE(Owner.IsValid());
}

TEST_F(ParticleSystems, DeactivateStopsSpawningAndLetsParticlesFinish)
{
    UParticleSystemComponent* Component = Spawn(MakeSystem(0, 120.f, 0.5f, 0));
    Tick(30);
    const int32_t Live = Component->GetNumActiveParticles();
    // The tolerance of 4 is two frames' worth of spawning, at 120 / 60 = 2 particles a frame.
    EXPECT_NEAR(Live, 60, 4); // 120 per second living half a second
    Component->Deactivate();
    Tick(1);
    EXPECT_LE(Component->GetNumActiveParticles(), Live);
    EXPECT_GT(Component->GetNumActiveParticles(), 0);
    // 41 frames after deactivation is 0.68 s, longer than the 0.5 s that the youngest particle can
    // still live.
    Tick(40);
    EXPECT_EQ(Component->GetNumActiveParticles(), 0);
    EXPECT_TRUE(Component->HasCompleted());
    Component->Activate(true);
    Tick(10);
    EXPECT_GT(Component->GetNumActiveParticles(), 0);
}

TEST_F(ParticleSystems, KillAndResetEmptyTheSystem)
{
    UParticleSystemComponent* Component = Spawn(MakeSystem(30, 20.f, 2.f, 0));
    Tick(5);
    // More than the burst alone: 5 frames at 20 per second add 1.67 particles, so at least one
    // whole one.
    EXPECT_GT(Component->GetNumActiveParticles(), 30);
    Component->KillParticlesForced();
    EXPECT_EQ(Component->GetNumActiveParticles(), 0);
    // 6 more frames add about 2 particles. Only 11 frames (0.18 s) of the first loop have passed,
    // so the burst cannot have come round again and the count stays far below 30.
    Tick(6);
    EXPECT_GT(Component->GetNumActiveParticles(), 0); // still active: the rate goes on
    EXPECT_LT(Component->GetNumActiveParticles(), 30);
    Component->ResetParticles();
    EXPECT_EQ(Component->GetNumActiveParticles(), 0);
    Tick(1);
    EXPECT_GE(Component->GetNumActiveParticles(), 30); // rewound: the burst fires again
}

TEST_F(ParticleSystems, TimeDilationScalesTheSimulation)
{
    UParticleSystemComponent* Slow = Spawn(MakeSystem(5, 0.f, 1.f, 1));
    UParticleSystemComponent* Stopped = Spawn(MakeSystem(5, 0.f, 1.f, 1));
    // One frame at normal speed lets both bursts spawn before the dilation changes; a stopped
    // system would have no particle 0 to read.
    Tick(1);
    Slow->CustomTimeDilation = 0.5f;
    Stopped->CustomTimeDilation = 0.f;
    const float Before = Stopped->EmitterInstances[0]->GetParticle(0)->RelativeTime;
    Tick(60); // one second of world time
    // Exact equality is right here: with a dilation of 0 no time is added, so there is no rounding
    // to allow for.
    EXPECT_EQ(Stopped->EmitterInstances[0]->GetParticle(0)->RelativeTime, Before);
    EXPECT_EQ(Stopped->GetNumActiveParticles(), 5);
    EXPECT_EQ(Slow->GetNumActiveParticles(), 5); // half a second of particle time
    // 125 slowed frames give 125 / 60 * 0.5 = 1.04 s, plus the first full frame: just past the
    // one-second life.
    Tick(65);
    EXPECT_EQ(Slow->GetNumActiveParticles(), 0);
    EXPECT_EQ(Stopped->GetNumActiveParticles(), 5);
}

TEST_F(ParticleSystems, TickByAGivenDeltaAdvancesADirectlyDrivenComponent)
{
    UParticleSystem* System = MakeSystem(8, 0.f, 0.5f, 1);
    AActor* Holder = World->SpawnActor<AActor>(FVector(400.0, 0.0, 100.0), FRotator(0.0, 0.0, 0.0));
    UParticleSystemComponent* Component = NewObject<UParticleSystemComponent>(Holder);
    // Set before registration so that registering does not start the system; the test starts it
    // itself.
    Component->bAutoActivate = false;
    Component->SetTemplate(System);
    Holder->SetRootComponent(Component);
    Holder->AddInstanceComponent(Component);
    Component->RegisterComponent();
    Component->SetComponentTickEnabled(false);
    Component->ActivateSystem();
    // Switched off again in case activation turned ticking back on. Only the calls below may
    // advance this component.
    Component->SetComponentTickEnabled(false);
    Component->TickComponent(1.f / 60.f, LEVELTICK_All, nullptr);
    EXPECT_EQ(Component->GetNumActiveParticles(), 8);
    // 36 steps make 0.6 s, past the 0.5 s life but short of the one-second loop. The next 30 bring
    // it to 1.1 s.
    for (int I = 0; I < 35; ++I)
    {
        Component->TickComponent(1.f / 60.f, LEVELTICK_All, nullptr);
    }
    EXPECT_EQ(Component->GetNumActiveParticles(), 0);
    EXPECT_FALSE(Component->HasCompleted()); // the loop lasts a second
    for (int I = 0; I < 30; ++I)
    {
        Component->TickComponent(1.f / 60.f, LEVELTICK_All, nullptr);
    }
    EXPECT_TRUE(Component->HasCompleted());
}

TEST_F(ParticleSystems, RestoredSnapshotDrawsTheSameFrame)
{
    UParticleSystem* System = MakeSystem(40, 30.f, 1.5f, 0);
    UParticleSystemComponent* Source = Spawn(System);
    Tick(25);
    // Freezes the source, so the world frame that draws the capture does not also move its
    // particles.
    Source->SetComponentTickEnabled(false);

    AActor* CaptureActor = World->SpawnActor<AActor>(FVector(0.0, 0.0, 120.0), FRotator(0.0, 0.0, 0.0));
    USceneCaptureComponent2D* Capture = NewObject<USceneCaptureComponent2D>(CaptureActor);
    CaptureActor->SetRootComponent(Capture);
    CaptureActor->AddInstanceComponent(Capture);
    Capture->RegisterComponent();
    Capture->SetWorldLocationAndRotation(FVector(0.0, 0.0, 120.0), FRotator(0.0, 0.0, 0.0));
    Capture->CaptureSource = SCS_FinalColorLDR;
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
    Target->InitAutoFormat(320, 180);
    Capture->TextureTarget = Target;

    Tick(1);
    std::vector<FColor> Before;
    ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Before));
    // Guards the comparison further down: two black pictures would also be equal.
    int Lit = 0;
    for (const FColor& C : Before)
    {
        Lit += (C.R + C.G + C.B) > 60 ? 1 : 0;
    }
    ASSERT_GT(Lit, 50) << "the particles show in the capture";

    // A fresh instance of the same template at the same place takes the snapshot.
    UParticleSystemComponent* Copy = Spawn(System);
    // Frozen before the next world frame, so the capture shows the copied state and not one a step
    // later.
    Copy->SetComponentTickEnabled(false);
    ASSERT_EQ(Copy->EmitterInstances.size(), Source->EmitterInstances.size());
    for (size_t E = 0; E < Source->EmitterInstances.size(); ++E)
    {
        CopyEmitterState(*Source->EmitterInstances[E], *Copy->EmitterInstances[E]);
    }
    // Only the copy may draw now; with the source still visible, a matching picture would prove
    // nothing.
    Source->SetVisibility(false);
    Tick(1);
    std::vector<FColor> After;
    ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(After));
    EXPECT_TRUE(After == Before);

    // The bytes match and keep matching: both advance the same way from the snapshot.
    for (int Step = 0; Step < 10; ++Step)
    {
        Source->TickComponent(1.f / 60.f, LEVELTICK_All, nullptr);
        Copy->TickComponent(1.f / 60.f, LEVELTICK_All, nullptr);
    }
    const FParticleEmitterInstance& A = *Source->EmitterInstances[0];
    const FParticleEmitterInstance& B = *Copy->EmitterInstances[0];
    ASSERT_EQ(A.ActiveParticles, B.ActiveParticles);
    for (int32_t I = 0; I < A.ActiveParticles; ++I)
    {
        // Compares raw bytes, so even the smallest float drift fails. Only the base particle is
        // covered, not whatever the stride holds beyond it.
        EXPECT_EQ(std::memcmp(A.GetParticle(I), B.GetParticle(I), sizeof(FBaseParticle)), 0) << I;
    }
}

TEST_F(ParticleSystems, ResizeKeepsLiveParticlesAndSetsTheCapacity)
{
    UParticleSystemComponent* Component = Spawn(MakeSystem(12, 0.f, 2.f, 1));
    Tick(1);
    FParticleEmitterInstance& Instance = *Component->EmitterInstances[0];
    // Taken by value, because a pointer into the buffer may dangle once Resize replaces it.
    const FBaseParticle First = *Instance.GetParticle(0);
    ASSERT_TRUE(Instance.Resize(500, true));
    EXPECT_EQ(Instance.MaxActiveParticles, 500);
    EXPECT_EQ(Instance.ParticleData.size(), static_cast<size_t>(Instance.ParticleStride) * 500);
    EXPECT_EQ(Instance.ActiveParticles, 12);
    EXPECT_EQ(std::memcmp(Instance.GetParticle(0), &First, sizeof(FBaseParticle)), 0);
    // Shrinking below the live count drops particles: 12 live become 5. A negative capacity is
    // refused, which the return value reports.
    ASSERT_TRUE(Instance.Resize(5, true));
    EXPECT_EQ(Instance.ActiveParticles, 5);
    EXPECT_FALSE(Instance.Resize(-1, true));
}

TEST_F(ParticleSystems, RadialVelocityBurstsOutFromTheOrigin)
{
    // Built by hand because MakeSystem adds random velocity and acceleration, and either would
    // move the speed away from exactly 200.
    UParticleSystem* System = NewObject<UParticleSystem>(nullptr);
    UParticleLODLevel* Level = System->AddEmitter(FName("Puff"))->GetLODLevel(0);
    Level->RequiredModule->EmitterLoops = 1;
    Level->SpawnModule->BurstList.push_back({40, -1, 0.f});
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {1.f, 1.f};
    Level->AddModule<UParticleModuleVelocity>()->StartVelocityRadial = {200.f, 200.f};
    UParticleSystemComponent* Component = Spawn(System);
    Tick(10);
    const FParticleEmitterInstance& Instance = *Component->EmitterInstances[0];
    ASSERT_EQ(Instance.ActiveParticles, 40);
    FVector Mean = FVector::ZeroVector;
    for (int32_t I = 0; I < Instance.ActiveParticles; ++I)
    {
        const FVector V = Instance.GetParticle(I)->Velocity.ToDouble();
        EXPECT_NEAR(V.Size(), 200.0, 1e-3);
        // Dividing by the literal 40 gives a true mean only because the count was asserted above.
        Mean += V / 40.0;
    }
    // If all flew one way the mean would be 200 long; an even spread brings it near 0.
    EXPECT_LT(Mean.Size(), 100.0); // spread all round, not one way
}
