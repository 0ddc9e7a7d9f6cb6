#include "SceneFlowFixture.h"

#include "SceneFlow/RBLBodyTimeScale.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Score/RBLMusicSubsystem.h"

#include "Render/ParticleSystemComponent.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/SphereComponent.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// An actor that remembers the delta of its last tick.
class ATimeProbe : public AActor
{
public:
    using Super = AActor;

    ATimeProbe()
    {
        PrimaryActorTick.bCanEverTick = true;
        SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
        Particles = CreateDefaultSubobject<UParticleSystemComponent>("Particles");
        Particles->SetupAttachment(GetRootComponent());
    }
    void Tick(float DeltaSeconds) override
    {
        Super::Tick(DeltaSeconds);
        LastDelta = DeltaSeconds;
    }

    UParticleSystemComponent* Particles = nullptr;
    float LastDelta = -1.f;
};

// A simulating ball or a ragdoll for the physics rescaling.
class APhysicsProbe : public AActor
{
public:
    using Super = AActor;

    APhysicsProbe()
    {
        Ball = CreateDefaultSubobject<USphereComponent>("Ball");
        Ball->SetSphereRadius(10.f);
        Ball->SetCollisionProfileName("PhysicsActor");
        SetRootComponent(Ball);
    }

    USphereComponent* Ball = nullptr;
};

namespace
{
// ---------------------------------------------------------------------------------------------
// The subsystem's own number sequences, as one table. Each scenario starts from a new subsystem
// in a world whose game mode has the scenario's level kind, then runs its steps in order.

enum class EOp
{
    Freeze,   // SetFrozen(A != 0, B != 0)
    Motion,   // Motion = A
    HitStop,  // HitStop(A, B)
    Pulse,    // PulseMotion(A, B)
    Force,    // ForcedTimeScale = A
    Tick,     // Tick(A), B times (at least once)
    Expect,   // TimeScale A, SmoothedScale B, PhysicsScale C (negative: not checked)
    ExpectLE, // TimeScale at most A
};

struct FStep
{
    EOp Op;
    float A = 0.f;
    float B = 0.f;
    float C = -1.f;
};

struct FScenario
{
    const char* Name;
    ERBLLevelKind Kind;
    std::vector<FStep> Steps;
};

constexpr float F90 = 1.f / 90.f;

const std::vector<FScenario>& Scenarios()
{
    static const std::vector<FScenario> Table = {
        {"NewWorldStandsStill", ERBLLevelKind::Scene, {{EOp::Expect, 0.0005f, 0.0005f, 0.01f}}},
        {"UnfreezeWithSnapThenMotionOne",
         ERBLLevelKind::Scene,
         {{EOp::Freeze, 0, 1},
          {EOp::Expect, 0.0005f, 0.02f, 0.01f},
          {EOp::Motion, 1},
          {EOp::Tick, F90},
          {EOp::Expect, 0.02f + 0.98f * 14.f / 90.f, 0.02f + 0.98f * 14.f / 90.f, 0.02f + 0.98f * 14.f / 90.f}}},
        {"LongFrameReachesTheTarget",
         ERBLLevelKind::Scene,
         {{EOp::Freeze, 0, 1}, {EOp::Motion, 0.5f}, {EOp::Tick, 1.f / 14.f}, {EOp::Expect, 0.51f, 0.51f, 0.51f}}},
        {"SlowingDownUsesTheSlowRate",
         ERBLLevelKind::Scene,
         {{EOp::Freeze, 0, 1},
          {EOp::Motion, 1},
          {EOp::Tick, 1.f},
          {EOp::Motion, 0},
          {EOp::Tick, 0.1f},
          {EOp::Expect, 1.f - 0.98f * 0.7f, 1.f - 0.98f * 0.7f}}},
        {"NearTargetIsTakenExactly",
         ERBLLevelKind::Scene,
         {{EOp::Freeze, 0, 1},
          {EOp::Motion, 0.00005f},
          {EOp::Tick, F90},
          {EOp::Expect, 0.02f + 0.98f * 0.00005f, 0.02f + 0.98f * 0.00005f}}},
        {"FreezingEasesDownAtRateTwenty",
         ERBLLevelKind::Scene,
         {{EOp::Freeze, 0, 1},
          {EOp::Motion, 1},
          {EOp::Tick, 1.f},
          {EOp::Freeze, 1, 0},
          {EOp::Tick, 0.025f},
          {EOp::Expect, 1.f - (1.f - 0.0005f) * 0.5f, 1.f - (1.f - 0.0005f) * 0.5f},
          {EOp::Freeze, 1, 1},
          {EOp::Expect, -1.f, 0.0005f}}},
        // HitStop(0.16, 0.02), 0.03 s later HitStop(0.05, 0.08): it ends 0.16 s after the first,
        // with the second's cap from then on.
        {"HitStopLongestWinsLatestCapHolds",
         ERBLLevelKind::Scene,
         {{EOp::Freeze, 0, 1},
          {EOp::Motion, 1},
          {EOp::Tick, 1.f},
          {EOp::HitStop, 0.16f, 0.02f},
          {EOp::Tick, 0.01f, 3},
          {EOp::Expect, 0.02f, 1.f, 1.f},
          {EOp::HitStop, 0.05f, 0.08f},
          {EOp::Tick, 0.01f, 12},
          {EOp::Expect, 0.08f, 1.f, 1.f},
          {EOp::Tick, 0.01f},
          {EOp::Expect, 0.08f, 1.f, 1.f},
          {EOp::Tick, 0.01f},
          {EOp::Expect, 1.f, 1.f, 1.f}}},
        // A takedown while the player stands still: the scale stays capped for 0.12 s while the
        // eased scale climbs towards 0.02 + 0.98 x 0.65 = 0.657, then jumps to it; physics follows
        // the eased scale throughout; 0.7 s on, the pulse is over and the scale eases down.
        {"HitStopWithPulse",
         ERBLLevelKind::Scene,
         {{EOp::Freeze, 0, 1},
          {EOp::HitStop, 0.12f, 0.03f},
          {EOp::Pulse, 0.7f, 0.65f},
          {EOp::Tick, 0.02f, 5},
          {EOp::ExpectLE, 0.03f},
          {EOp::Tick, 0.02f},
          {EOp::Expect, 0.03f, 0.5682569f, 0.5682569f},
          {EOp::Tick, 0.02f},
          {EOp::Expect, 0.5931050f, 0.5931050f, 0.5931050f},
          {EOp::Tick, 0.02f, 21},
          {EOp::Expect, 0.657f, 0.657f, 0.657f},
          {EOp::Tick, 0.02f, 8},
          {EOp::Expect, 0.657f, 0.657f, 0.657f},
          {EOp::Tick, 0.02f},
          {EOp::Expect, 0.5678200f, 0.5678200f, 0.5678200f}}},
        {"ForcedZeroStopsTheScene",
         ERBLLevelKind::Scene,
         {{EOp::Freeze, 0, 1}, {EOp::Motion, 1}, {EOp::Force, 0}, {EOp::Tick, F90}, {EOp::Expect, 0.f, 0.f, 0.01f}}},
        {"ForcedTwoRunsFast", ERBLLevelKind::Scene, {{EOp::Force, 2}, {EOp::Tick, F90}, {EOp::Expect, 2.f, 1.f, 2.f}}},
        {"ForcedReleasedEasesOn",
         ERBLLevelKind::Scene,
         {{EOp::Freeze, 0, 1},
          {EOp::Force, 0.5f},
          {EOp::Tick, F90},
          {EOp::Force, -1},
          {EOp::Motion, 1},
          {EOp::Tick, 0.05f},
          {EOp::Expect, 0.5f + 0.5f * 0.7f, 0.5f + 0.5f * 0.7f}}},
        {"PracticeRunsAtFullSpeed",
         ERBLLevelKind::Dojo,
         {{EOp::Freeze, 0, 0},
          {EOp::HitStop, 1.f, 0.02f},
          {EOp::Pulse, 1.f, 0.1f},
          {EOp::Force, 0.f},
          {EOp::Tick, F90},
          {EOp::Expect, 1.f, 1.f, 1.f}}},
        {"PracticeFrozenStandsStill",
         ERBLLevelKind::BattingCage,
         {{EOp::Freeze, 1, 0}, {EOp::Motion, 1}, {EOp::Tick, F90}, {EOp::Expect, 0.0005f, 0.0005f, 0.01f}}},
    };
    return Table;
}

using FTimeSubsystem = FSceneFlowTest;

TEST_F(FTimeSubsystem, NumberSequences)
{
    OpenTestStage();
    ARBLGameMode* GM = GameMode();
    ASSERT_NE(GM, nullptr);
    for (const FScenario& Scenario : Scenarios())
    {
        SCOPED_TRACE(Scenario.Name);
        GM->LevelKind = Scenario.Kind;
        URBLTimeSubsystem* T = NewObject<URBLTimeSubsystem>(GetWorld());
        ASSERT_NE(T, nullptr);
        int StepIndex = 0;
        for (const FStep& Step : Scenario.Steps)
        {
            SCOPED_TRACE("step " + std::to_string(StepIndex++));
            switch (Step.Op)
            {
            case EOp::Freeze:
                T->SetFrozen(Step.A != 0.f, Step.B != 0.f);
                break;
            case EOp::Motion:
                T->Motion = Step.A;
                break;
            case EOp::HitStop:
                T->HitStop(Step.A, Step.B);
                break;
            case EOp::Pulse:
                T->PulseMotion(Step.A, Step.B);
                break;
            case EOp::Force:
                T->ForcedTimeScale = Step.A;
                break;
            case EOp::Tick:
                for (int I = 0; I < std::max(1, static_cast<int>(Step.B)); ++I)
                {
                    T->Tick(Step.A);
                }
                break;
            case EOp::Expect:
                if (Step.A >= 0.f)
                {
                    EXPECT_NEAR(T->TimeScale, Step.A, 2e-5f);
                }
                if (Step.B >= 0.f)
                {
                    EXPECT_NEAR(T->SmoothedScale, Step.B, 2e-5f);
                }
                if (Step.C >= 0.f)
                {
                    EXPECT_NEAR(T->PhysicsScale, Step.C, 2e-5f);
                }
                break;
            case EOp::ExpectLE:
                EXPECT_LE(T->TimeScale, Step.A + 1e-7f);
                break;
            }
        }
        T->MarkAsGarbage();
    }
    GM->LevelKind = ERBLLevelKind::Scene;
}

TEST_F(FTimeSubsystem, OnlyGameAndPlayInEditorWorldsHaveOne)
{
    const URBLTimeSubsystem* Default = StaticClass<URBLTimeSubsystem>()->GetDefaultObject<URBLTimeSubsystem>();
    ASSERT_NE(Default, nullptr);
    EXPECT_TRUE(Default->DoesSupportWorldType(EWorldType::Game));
    EXPECT_TRUE(Default->DoesSupportWorldType(EWorldType::PIE));
    EXPECT_FALSE(Default->DoesSupportWorldType(EWorldType::Editor));
    EXPECT_FALSE(Default->DoesSupportWorldType(EWorldType::EditorPreview));

    EXPECT_EQ(URBLTimeSubsystem::Get(nullptr), nullptr);
    EXPECT_EQ(URBLTimeSubsystem::Get(GetTransientPackage()), nullptr);
    OpenTestStage();
    EXPECT_NE(URBLTimeSubsystem::Get(GetWorld()), nullptr);
    EXPECT_EQ(URBLTimeSubsystem::Get(GameMode()), URBLTimeSubsystem::Get(GetWorld()));
}

TEST_F(FTimeSubsystem, RegisteredActorGetsTheScaledDelta)
{
    OpenTestStage();
    Game().Step(1);
    URBLTimeSubsystem* T = Time();
    ATimeProbe* Probe = GetWorld()->SpawnActor<ATimeProbe>();
    ATimeProbe* Free = GetWorld()->SpawnActor<ATimeProbe>();
    ASSERT_NE(Probe, nullptr);
    T->RegisterActor(Probe);
    T->RegisterActor(Probe);
    // The probe, the 48 rounds, the shell pool, the stage's 29 registered pieces and the armoury's 2.
    EXPECT_EQ(T->Actors.size(), 1u + 48u + 1u + 29u + 2u) << "registering twice leaves one entry";

    T->ForcedTimeScale = 0.25f;
    Game().Step(1); // the subsystem sets the dilation after the actors ticked
    Game().Step(1);
    const float Dt = static_cast<float>(Game().GetFixedDeltaSeconds());
    EXPECT_FLOAT_EQ(Probe->LastDelta, Dt * 0.25f);
    EXPECT_FLOAT_EQ(Free->LastDelta, Dt) << "unregistered actors keep real time";

    // Registering again refreshes the dilation at once.
    Probe->CustomTimeDilation = 1.f;
    T->RegisterActor(Probe);
    EXPECT_FLOAT_EQ(Probe->CustomTimeDilation, 0.25f);

    // Forced 0: stopped actors still tick, with a delta of 0.
    T->ForcedTimeScale = 0.f;
    Game().Step(2);
    EXPECT_FLOAT_EQ(Probe->LastDelta, 0.f);

    // A destroyed actor drops out at the next frame.
    const size_t Before = T->Actors.size();
    Probe->Destroy();
    Game().Step(1);
    EXPECT_EQ(T->Actors.size(), Before - 1);
}

TEST_F(FTimeSubsystem, ParticlesOfRegisteredActorsRunAtLeastAtFourTenths)
{
    OpenTestStage();
    Game().Step(1);
    URBLTimeSubsystem* T = Time();
    ATimeProbe* Probe = GetWorld()->SpawnActor<ATimeProbe>();
    T->RegisterActor(Probe);
    const struct
    {
        float Scale;
        float Dilation;
    } Cases[] = {{0.02f, 20.f}, {0.5f, 1.f}, {1.f, 1.f}, {0.1f, 4.f}, {0.f, 4000.f}};
    for (const auto& Case : Cases)
    {
        T->ForcedTimeScale = Case.Scale;
        Game().Step(1);
        EXPECT_NEAR(Probe->Particles->CustomTimeDilation, Case.Dilation, Case.Dilation * 1e-5f) << Case.Scale;
        EXPECT_FLOAT_EQ(Probe->CustomTimeDilation, Case.Scale);
    }
}

// The score clock moves 2.4 beats a second at the time scale and stands while time is frozen
// (even at a forced scale).
TEST_F(FTimeSubsystem, TheScoreClockStandsWhileFrozen)
{
    OpenTestStage();
    Game().Step(1);
    URBLTimeSubsystem* T = Time();
    const URBLMusicSubsystem* Music = URBLMusicSubsystem::Get(GetWorld());
    ASSERT_NE(Music, nullptr);
    ASSERT_NE(Music->GetState(), nullptr);
    const auto Beat = [Music] { return Music->GetState()->Beat; };
    ASSERT_TRUE(T->bFrozen);
    T->ForcedTimeScale = 1.f;
    const double Start = Beat();
    Game().Step(45);
    EXPECT_DOUBLE_EQ(Beat(), Start) << "frozen: paused";

    T->SetFrozen(false, false);
    Game().Step(45);
    EXPECT_NEAR(Beat(), Start + 1.2, 1e-4) << "half a second at full speed";
    T->ForcedTimeScale = 0.5f;
    Game().Step(90);
    EXPECT_NEAR(Beat(), Start + 2.4, 1e-4) << "then a second at half speed";
}

TEST_F(FTimeSubsystem, SlowMotionPitchFollowsTheScale)
{
    OpenTestStage();
    Game().Step(1);
    URBLTimeSubsystem* T = Time();
    T->TimeScale = 0.02f;
    EXPECT_NEAR(RBLSlowMotionPitch(GetWorld()), 0.51f, 1e-6f);
    T->TimeScale = 1.f;
    EXPECT_FLOAT_EQ(RBLSlowMotionPitch(GetWorld()), 1.f);
    T->TimeScale = 2.f;
    EXPECT_FLOAT_EQ(RBLSlowMotionPitch(GetWorld()), 1.f);
    T->TimeScale = 0.f;
    EXPECT_FLOAT_EQ(RBLSlowMotionPitch(GetWorld()), 0.5f);
    EXPECT_FLOAT_EQ(RBLSlowMotionPitch(nullptr), 1.f) << "no time subsystem: full pitch";
}

// ---------------------------------------------------------------------------------------------
// Physics.

// A world with nothing below the probes, no game mode and a forced scale from the first frame.
class FTimePhysics : public FSceneFlowTest
{
protected:
    void OpenEmptyWorld()
    {
        ASSERT_TRUE(Game().OpenMapJson(R"({ "version": 1, "actors": [] })", "/Game/Test/L_Void"))
            << Game().GetLastError();
        ASSERT_NE(GetWorld()->GetPhysicsScene(), nullptr);
    }
};

TEST_F(FTimePhysics, RegisteringSwitchesEngineGravityOff)
{
    OpenEmptyWorld();
    APhysicsProbe* Probe = GetWorld()->SpawnActor<APhysicsProbe>(FVector(0.0, 0.0, 1000.0), FRotator());
    ASSERT_NE(Probe, nullptr);
    Probe->Ball->SetSimulatePhysics(true);
    EXPECT_TRUE(Probe->Ball->IsGravityEnabled());
    Time()->RegisterComponent(Probe->Ball);
    Time()->RegisterComponent(Probe->Ball);
    EXPECT_EQ(Time()->Components.size(), 1u);
    EXPECT_FALSE(Probe->Ball->IsGravityEnabled());

    // Unregistering removes the entry (and dead ones) but leaves engine gravity off.
    Time()->UnregisterComponent(Probe->Ball);
    EXPECT_TRUE(Time()->Components.empty());
    EXPECT_FALSE(Probe->Ball->IsGravityEnabled());
    Time()->UnregisterComponent(nullptr);

    // A component that was never registered still sweeps out the dead entries; the others keep
    // their order.
    std::vector<APhysicsProbe*> Probes;
    for (int Index = 0; Index < 4; ++Index)
    {
        Probes.push_back(GetWorld()->SpawnActor<APhysicsProbe>(FVector(100.0 * Index, 0.0, 1000.0), FRotator()));
        ASSERT_NE(Probes.back(), nullptr);
        Time()->RegisterComponent(Probes.back()->Ball);
    }
    Probes[1]->Ball->DestroyComponent();
    Time()->UnregisterComponent(Probe->Ball);
    ASSERT_EQ(Time()->Components.size(), 3u);
    EXPECT_EQ(Time()->Components[0].Get(), Probes[0]->Ball);
    EXPECT_EQ(Time()->Components[1].Get(), Probes[2]->Ball);
    EXPECT_EQ(Time()->Components[2].Get(), Probes[3]->Ball);
    Probes[3]->Ball->DestroyComponent();
    Time()->UnregisterComponent(Probes[0]->Ball);
    ASSERT_EQ(Time()->Components.size(), 1u);
    EXPECT_EQ(Time()->Components[0].Get(), Probes[2]->Ball);
}

TEST_F(FTimePhysics, ImpulsesAreScaledToThePhysicsScale)
{
    OpenEmptyWorld();
    APhysicsProbe* Probe = GetWorld()->SpawnActor<APhysicsProbe>(FVector(0.0, 0.0, 1000.0), FRotator());
    Probe->Ball->SetSimulatePhysics(true);
    Time()->RegisterComponent(Probe->Ball);
    ASSERT_FLOAT_EQ(Time()->PhysicsScale, 0.01f);
    Time()->AddImpulse(Probe->Ball, FVector(1000.0, 0.0, 0.0), NAME_None);
    const FVector V = Probe->Ball->GetPhysicsLinearVelocity();
    EXPECT_NEAR(V.X, 10.0, 1e-3);
    Time()->AddImpulse(nullptr, FVector(1.0, 0.0, 0.0), NAME_None);
}

// Height of a registered ball after Frames frames at a forced scale, dropped from rest.
std::vector<double> DropPath(FTimePhysics& Test, FGameTestWorld& Game, float Scale, int Frames, bool bSkeletal)
{
    (void)Test;
    std::vector<double> Heights;
    UWorld* World = Game.GetWorld();
    URBLTimeSubsystem* T = URBLTimeSubsystem::Get(World);
    T->ForcedTimeScale = Scale;
    UPrimitiveComponent* Body = nullptr;
    std::function<double()> Height;
    if (bSkeletal)
    {
        AActor* Holder = World->SpawnActor<AActor>(FVector(0.0, 0.0, 5000.0), FRotator());
        USkeletalMeshComponent* Mesh = NewObject<USkeletalMeshComponent>(Holder, "Ragdoll");
        Holder->SetRootComponent(Mesh);
        Mesh->SetSkeletalMesh(FAssetRegistry::Find<USkeletalMesh>("/Game/RBL/Characters/SK_RBL_Stunt"));
        Mesh->RegisterComponent();
        Mesh->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
        Mesh->SetAllBodiesSimulatePhysics(true);
        // Damping acts per real second, not per scaled second: leave it out of the comparison.
        Mesh->ForEachBody(
            [](FPhysicsBody& Body)
            {
                Body.SetLinearDamping(0.f);
                Body.SetAngularDamping(0.f);
            });
        Body = Mesh;
        Height = [Mesh] { return Mesh->GetBoneLocation("pelvis").Z; };
    }
    else
    {
        APhysicsProbe* Probe = World->SpawnActor<APhysicsProbe>(FVector(0.0, 0.0, 5000.0), FRotator());
        Probe->Ball->SetSimulatePhysics(true);
        Probe->Ball->SetLinearDamping(0.f);
        Body = Probe->Ball;
        Height = [Probe] { return Probe->Ball->GetComponentLocation().Z; };
    }
    T->RegisterComponent(Body);
    Heights.push_back(Height());
    for (int I = 0; I < Frames; ++I)
    {
        Game.Step(1);
        Heights.push_back(Height());
    }
    return Heights;
}

struct FPathCase
{
    const char* Name;
    bool bSkeletal;
    float Scale;
};

class FSamePathSlower : public FTimePhysics, public ::testing::WithParamInterface<FPathCase>
{
};

// At scale s a registered body falls the path of full speed, s times slower: after n / s frames it
// has fallen as far as after n frames at full speed.
TEST_P(FSamePathSlower, FallsAsAtFullSpeed)
{
    const FPathCase& Case = GetParam();
    OpenEmptyWorld();
    const int FullFrames = 45; // half a second
    const std::vector<double> Full = DropPath(*this, Game(), 1.f, FullFrames, Case.bSkeletal);
    OpenEmptyWorld();
    const int Factor = static_cast<int>(1.f / Case.Scale + 0.5f);
    const std::vector<double> Slow = DropPath(*this, Game(), Case.Scale, FullFrames * Factor, Case.bSkeletal);

    const double FullDrop = Full.front() - Full.back();
    ASSERT_GT(FullDrop, 50.0) << "the body fell at full speed";
    // Gravity first acts in the second frame's step (the subsystem adds it after the first), so
    // m frames of fall at full speed are m / s frames at scale s. The step-wise integration of the
    // two runs may differ by about one step's worth of the fall (a share of 1 / m).
    for (int M = 8; M < FullFrames; M += 8)
    {
        const double A = Full[1] - Full[1 + M];
        const double B = Slow[1] - Slow[1 + M * Factor];
        EXPECT_NEAR(B, A, A / M + 0.3) << "after " << M << " full-speed frames of fall";
    }
    // And at the same number of frames it has fallen much less.
    EXPECT_LT(Slow.front() - Slow[FullFrames], 0.5 * FullDrop);
}

INSTANTIATE_TEST_SUITE_P(TimePhysics, FSamePathSlower,
                         ::testing::Values(FPathCase{"BallAtHalf", false, 0.5f},
                                           FPathCase{"BallAtQuarter", false, 0.25f},
                                           FPathCase{"RagdollAtHalf", true, 0.5f},
                                           FPathCase{"RagdollAtQuarter", true, 0.25f}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FTimePhysics, RagdollLimitsCapFallingAndRisingSpeed)
{
    OpenEmptyWorld();
    APhysicsProbe* Probe = GetWorld()->SpawnActor<APhysicsProbe>(FVector(0.0, 0.0, 1000.0), FRotator());
    Probe->Ball->SetSimulatePhysics(true);
    FPhysicsBody Body = Probe->Ball->GetBody();
    ASSERT_TRUE(Body.IsValid());

    struct FCase
    {
        bool bRagdoll;
        float Ratio;
        float Scale;
        FVector In;
        FVector Out;
    };
    const FCase Cases[] = {
        {true, 1.f, 1.f, FVector(0.0, 0.0, -1200.0), FVector(0.0, 0.0, -900.0)},
        {true, 1.f, 1.f, FVector(0.0, 0.0, 500.0), FVector(0.0, 0.0, 220.0)},
        {true, 1.f, 0.5f, FVector(0.0, 0.0, -1200.0), FVector(0.0, 0.0, -450.0)},
        {true, 1.f, 1.f, FVector(300.0, 0.0, 100.0), FVector(300.0, 0.0, 100.0)},
        {true, 1.f, 0.0000001f, FVector(300.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0)},
        {false, 1.f, 1.f, FVector(0.0, 0.0, -1200.0), FVector(0.0, 0.0, -1200.0)},
        {false, 0.5f, 0.5f, FVector(0.0, 0.0, -1200.0), FVector(0.0, 0.0, -600.0)},
        {false, 1.00005f, 1.f, FVector(0.0, 0.0, -1000.0), FVector(0.0, 0.0, -1000.0)},
    };
    for (const FCase& Case : Cases)
    {
        Body.SetLinearVelocity(Case.In);
        FRBLBodyTimeScale Step;
        Step.bRagdoll = Case.bRagdoll;
        Step.Ratio = Case.Ratio;
        Step.Scale = Case.Scale;
        Step.Apply(Body);
        const FVector V = Body.GetLinearVelocity();
        EXPECT_NEAR(V.X, Case.Out.X, 1e-3) << Case.In.X << " " << Case.In.Z;
        EXPECT_NEAR(V.Z, Case.Out.Z, 1e-3) << Case.In.X << " " << Case.In.Z;
    }
    FRBLBodyTimeScale Ragdoll;
    Ragdoll.bRagdoll = true;
    Ragdoll.Scale = 0.5f;
    Ragdoll.Apply(Body);
    EXPECT_NEAR(Body.GetMaxDepenetrationVelocity(), 12.5f, 1e-4f);

    // The spin of a ragdoll body is capped at 12 rad/s times the scale; other bodies only rescale.
    const FCase Spins[] = {
        {true, 1.f, 1.f, FVector(0.0, 0.0, 20.0), FVector(0.0, 0.0, 12.0)},
        {true, 1.f, 0.5f, FVector(0.0, 16.0, 0.0), FVector(0.0, 6.0, 0.0)},
        {true, 1.f, 1.f, FVector(5.0, 0.0, 0.0), FVector(5.0, 0.0, 0.0)},
        {true, 1.f, 0.000001f, FVector(5.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0)},
        {false, 0.5f, 0.5f, FVector(0.0, 0.0, 30.0), FVector(0.0, 0.0, 15.0)},
    };
    for (const FCase& Case : Spins)
    {
        Body.SetLinearVelocity(FVector::ZeroVector);
        Body.SetAngularVelocityInRadians(Case.In);
        FRBLBodyTimeScale Step;
        Step.bRagdoll = Case.bRagdoll;
        Step.Ratio = Case.Ratio;
        Step.Scale = Case.Scale;
        Step.Apply(Body);
        const FVector W = Body.GetAngularVelocityInRadians();
        EXPECT_NEAR((W - Case.Out).Size(), 0.0, 1e-3) << Case.In.Size() << " at " << Case.Scale;
    }
}
} // namespace
