// Frame order, time dilation and the world's clocks.
#include "Support/GameTestWorld.h"

#include "World/Actor.h"
#include "World/GameModeBase.h"
#include "World/MapData.h"
#include "World/TickableWorldSubsystem.h"
#include "World/World.h"

#include "Core/PlatformTime.h"

#include <string>
#include <vector>

namespace
{
// The two actors, the subsystem and the physics handler all append here, which is what makes their
// relative order visible.
std::vector<std::string> GFrameLog;
// True only while the group order test sets up and steps its world, so the worlds of other tests
// do not get the probe subsystem.
bool GFrameSubsystemEnabled = false;

class AFrameProbePre : public AActor
{
public:
    using Super = AActor;
    AFrameProbePre()
    {
        PrimaryActorTick.bCanEverTick = true;
        PrimaryActorTick.TickGroup = TG_PrePhysics;
    }
    void Tick(float DeltaSeconds) override
    {
        Super::Tick(DeltaSeconds);
        GFrameLog.push_back("pre");
    }
};

class AFrameProbePost : public AActor
{
public:
    using Super = AActor;
    AFrameProbePost()
    {
        PrimaryActorTick.bCanEverTick = true;
        PrimaryActorTick.TickGroup = TG_PostUpdateWork;
    }
    void Tick(float DeltaSeconds) override
    {
        Super::Tick(DeltaSeconds);
        GFrameLog.push_back("post");
    }
};

class UFrameProbeSubsystem : public UTickableWorldSubsystem
{
public:
    using Super = UTickableWorldSubsystem;
    bool ShouldCreateSubsystem(UObject* Outer) const override
    {
        // The flag only narrows the choice: when it is true, the base class still decides whether
        // this Outer gets the subsystem.
        return GFrameSubsystemEnabled && Super::ShouldCreateSubsystem(Outer);
    }
    void Tick(float DeltaTime) override
    {
        (void)DeltaTime;
        GFrameLog.push_back("subsystem");
    }
};

// Records every delta it is given.
class ADeltaProbe : public AActor
{
public:
    using Super = AActor;
    ADeltaProbe() { PrimaryActorTick.bCanEverTick = true; }
    void Tick(float DeltaSeconds) override { Deltas.push_back(DeltaSeconds); }
    std::vector<float> Deltas;
};

// Ticks like ADeltaProbe, but as the game mode, so a test can check that dilating other actors
// leaves its delta alone.
class AFrameProbeGameMode : public AGameModeBase
{
public:
    using Super = AGameModeBase;
    AFrameProbeGameMode() { PrimaryActorTick.bCanEverTick = true; }
    void Tick(float DeltaSeconds) override { Deltas.push_back(DeltaSeconds); }
    std::vector<float> Deltas;
};

FMapData EmptyMap()
{
    FMapData Map;
    Map.PackagePath = "/Game/Test/L_Frame";
    return Map;
}
} // namespace

TEST(WorldFrame, GroupsRunInFrameOrderEveryFrame)
{
    GFrameLog.clear();
    GFrameSubsystemEnabled = true;
    StaticClass<UFrameProbeSubsystem>();
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    UWorld* World = Game.GetWorld();
    // Spawned post-update first, so spawn order cannot explain the result.
    World->SpawnActor<AFrameProbePost>();
    World->SpawnActor<AFrameProbePre>();
    // The physics step has no actor of its own here, so a handler stands in the log for it. One
    // entry per frame is expected, so each frame must make exactly one physics step.
    World->AddOnPhysicsStepHandler([](float) { GFrameLog.push_back("physics"); });

    Game.Step(3);
    GFrameSubsystemEnabled = false;

    // The whole log is compared with three copies of this frame, 12 entries in all, so a missing,
    // extra or misplaced call fails the test.
    const std::vector<std::string> Frame = {"pre", "physics", "subsystem", "post"};
    std::vector<std::string> Expected;
    for (int I = 0; I < 3; ++I)
    {
        Expected.insert(Expected.end(), Frame.begin(), Frame.end());
    }
    EXPECT_EQ(GFrameLog, Expected);
}

TEST(WorldFrame, CustomTimeDilationScalesOnlyThatActor)
{
    FGameTestOptions Options;
    // The game mode is chosen through the options because EmptyMap names none, leaving the default
    // to apply.
    Options.DefaultGameModeClass = StaticClass<AFrameProbeGameMode>();
    FGameTestWorld Game(Options);
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    UWorld* World = Game.GetWorld();
    ADeltaProbe* Quarter = World->SpawnActor<ADeltaProbe>();
    ADeltaProbe* Frozen = World->SpawnActor<ADeltaProbe>();
    ADeltaProbe* Normal = World->SpawnActor<ADeltaProbe>();
    // Both dilations are set before the first step, so all four recorded deltas must show them.
    Quarter->CustomTimeDilation = 0.25f;
    Frozen->CustomTimeDilation = 0.f;

    Game.Step(4);

    const float Dt = static_cast<float>(Game.GetFixedDeltaSeconds());
    auto* GameMode = World->GetAuthGameMode<AFrameProbeGameMode>();
    ASSERT_NE(GameMode, nullptr);
    ASSERT_EQ(Quarter->Deltas.size(), 4u);
    ASSERT_EQ(Frozen->Deltas.size(), 4u) << "an actor dilated to 0 still ticks";
    ASSERT_EQ(GameMode->Deltas.size(), 4u);
    for (int I = 0; I < 4; ++I)
    {
        EXPECT_FLOAT_EQ(Quarter->Deltas[I], Dt * 0.25f);
        // Compared exactly, since a delta multiplied by 0 leaves no rounding error.
        EXPECT_EQ(Frozen->Deltas[I], 0.f);
        EXPECT_FLOAT_EQ(Normal->Deltas[I], Dt);
        EXPECT_FLOAT_EQ(GameMode->Deltas[I], Dt) << "the game mode keeps real time";
    }
}

TEST(WorldFrame, WorldTimeRealTimeAndFrameCounterAreSeparateClocks)
{
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    UWorld* World = Game.GetWorld();
    // Slows the whole world, unlike CustomTimeDilation, which belongs to one actor.
    World->TimeDilation = 0.5f;
    const double PlatformBefore = FPlatformTime::Seconds();

    Game.Step(9);

    const double Dt = Game.GetFixedDeltaSeconds();
    // Nine steps at half speed add up to 4.5 fixed steps of world time. Real time gets the full
    // nine, and the frame counter counts steps whatever the dilation.
    EXPECT_NEAR(World->GetTimeSeconds(), 9 * Dt * 0.5, 1e-6);
    EXPECT_NEAR(World->GetRealTimeSeconds(), 9 * Dt, 1e-6);
    EXPECT_EQ(World->GetFrameCounter(), 9u);
    EXPECT_NEAR(World->GetDeltaSeconds(), Dt * 0.5, 1e-6);
    // Only asks that the platform clock did not go backwards: fixed steps need not take as long as
    // the time they simulate.
    EXPECT_GE(FPlatformTime::Seconds(), PlatformBefore);
}

TEST(WorldFrame, LongFramesAreClampedForWorldTimeOnly)
{
    FGameTestOptions Options;
    Options.FixedDeltaSeconds = 1.0;
    FGameTestWorld Game(Options);
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    Game.Step(2);
    // Each step of 1.0 s is cut to 0.4 s for the world, so two steps give 0.8 s of world time
    // while real time reaches 2.0 s.
    EXPECT_NEAR(Game.GetWorld()->GetTimeSeconds(), 2 * 0.4, 1e-6);
    EXPECT_NEAR(Game.GetWorld()->GetRealTimeSeconds(), 2.0, 1e-6);
}

TEST(WorldFrame, DisabledTickSkipsAndReenabledTickResumes)
{
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    ADeltaProbe* Probe = Game.GetWorld()->SpawnActor<ADeltaProbe>();
    Game.Step(2);
    Probe->SetActorTickEnabled(false);
    Game.Step(2);
    Probe->SetActorTickEnabled(true);
    Game.Step(1);
    // Two ticks before the pause and one after it make 3. The two steps taken while disabled are
    // dropped, not made up when ticking resumes.
    EXPECT_EQ(Probe->Deltas.size(), 3u);
}
