// Game-instance and world subsystems: creation order, lifetime, world types and getters.
#include "Support/GameTestWorld.h"

#include "World/Actor.h"
#include "World/GameInstanceSubsystem.h"
#include "World/GameplayStatics.h"
#include "World/MapData.h"
#include "World/TickableWorldSubsystem.h"
#include "World/WeakObjectPtr.h"
#include "World/World.h"
#include "World/WorldSubsystem.h"

#include <string>
#include <vector>

namespace
{
// While this is false the four test subsystems decline to be created. SetUp turns it on and
// TearDown turns it off, so classes that stay registered do not appear in the worlds of other
// tests in the same process.
bool GSubsystemsEnabled = false;
// Shared lifecycle log. The tests compare the order of its entries, and clear it midway when only
// later entries matter.
std::vector<std::string> GSubsystemLog;

class USubTestRun;

class USubTestStudio : public UGameInstanceSubsystem
{
public:
    using Super = UGameInstanceSubsystem;
    bool ShouldCreateSubsystem(UObject* Outer) const override
    {
        (void)Outer;
        return GSubsystemsEnabled;
    }
    void Initialize(FSubsystemCollectionBase& Collection) override
    {
        Super::Initialize(Collection);
        GSubsystemLog.push_back("studio init");
    }
    void Deinitialize() override { GSubsystemLog.push_back("studio deinit"); }
};

// Registered before the studio but needs it first.
class USubTestRun : public UGameInstanceSubsystem
{
public:
    using Super = UGameInstanceSubsystem;
    bool ShouldCreateSubsystem(UObject* Outer) const override
    {
        (void)Outer;
        return GSubsystemsEnabled;
    }
    void Initialize(FSubsystemCollectionBase& Collection) override
    {
        Super::Initialize(Collection);
        // Asking the collection for the studio initialises it at this point if that has not
        // happened yet, so "studio init" is logged ahead of "run init". The returned pointer is
        // kept for the test to compare with the getter.
        Studio = Collection.InitializeDependency<USubTestStudio>();
        GSubsystemLog.push_back("run init");
    }
    void Deinitialize() override { GSubsystemLog.push_back("run deinit"); }
    USubTestStudio* Studio = nullptr;
};

// Game and play-in-editor worlds only.
class USubTestTime : public UTickableWorldSubsystem
{
public:
    using Super = UTickableWorldSubsystem;
    bool ShouldCreateSubsystem(UObject* Outer) const override
    {
        // The gate can only veto: when it is on, the base class still decides.
        return GSubsystemsEnabled && Super::ShouldCreateSubsystem(Outer);
    }
    bool DoesSupportWorldType(EWorldType::Type Type) const override
    {
        // Leaving Editor out is the difference from USubTestGlass, which keeps the base class's
        // choice and does exist in the editor world.
        return Type == EWorldType::Game || Type == EWorldType::PIE;
    }
    void OnWorldBeginPlay(UWorld& World) override
    {
        Super::OnWorldBeginPlay(World);
        GSubsystemLog.push_back("time begin play");
    }
    // Sums the deltas, so any value above zero proves that at least one tick arrived.
    void Tick(float DeltaTime) override { Ticked += DeltaTime; }
    float Ticked = 0.f;
};

// Game, editor and play-in-editor worlds (the default).
class USubTestGlass : public UWorldSubsystem
{
public:
    using Super = UWorldSubsystem;
    bool ShouldCreateSubsystem(UObject* Outer) const override
    {
        return GSubsystemsEnabled && Super::ShouldCreateSubsystem(Outer);
    }
};

class ABeginPlayLogger : public AActor
{
public:
    using Super = AActor;
    void BeginPlay() override
    {
        Super::BeginPlay();
        GSubsystemLog.push_back("actor begin play");
    }
};

class FSubsystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration order decides creation order unless a dependency says otherwise.
        StaticClass<USubTestRun>();
        // The run is registered ahead of the studio on purpose. By registration order alone "run
        // init" would be logged first, so finding "studio init" at index 0 proves that the
        // dependency was honoured.
        StaticClass<USubTestStudio>();
        StaticClass<USubTestTime>();
        StaticClass<USubTestGlass>();
        StaticClass<ABeginPlayLogger>();
        // Must be set before a test builds its FGameTestWorld, because the game-instance
        // subsystems are created along with it.
        GSubsystemsEnabled = true;
        GSubsystemLog.clear();
    }
    void TearDown() override { GSubsystemsEnabled = false; }
};

FMapData MapWithLogger(const char* Path)
{
    FMapData Map;
    Map.PackagePath = Path;
    FMapActorData Logger;
    // The name is ABeginPlayLogger without its A prefix; SetUp registers the class before any of
    // these maps is opened.
    Logger.Class = "BeginPlayLogger";
    Map.Actors.push_back(Logger);
    return Map;
}
} // namespace

TEST_F(FSubsystemTest, GameInstanceSubsystemsStartInDependencyOrder)
{
    StaticClass<ABeginPlayLogger>();
    {
        // The inner scope destroys the game before the last check, because the deinit entries are
        // written during that shutdown.
        FGameTestWorld Game;
        UGameInstance* GI = Game.GetGameInstance();
        ASSERT_NE(GI, nullptr);
        USubTestRun* Run = GI->GetSubsystem<USubTestRun>();
        ASSERT_NE(Run, nullptr);
        EXPECT_EQ(Run->Studio, GI->GetSubsystem<USubTestStudio>());
        // An assertion rather than an expectation, since the next two lines index the log.
        ASSERT_GE(GSubsystemLog.size(), 2u);
        EXPECT_EQ(GSubsystemLog[0], "studio init");
        EXPECT_EQ(GSubsystemLog[1], "run init");
        // Drops the start-up entries, so that the exact comparison below sees only what shutdown
        // adds.
        GSubsystemLog.clear();
    }
    const std::vector<std::string> Shutdown = {"run deinit", "studio deinit"};
    EXPECT_EQ(GSubsystemLog, Shutdown) << "deinitialised in reverse order";
}

TEST_F(FSubsystemTest, GameInstanceSubsystemsSurviveALevelChangeWorldSubsystemsDoNot)
{
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(MapWithLogger("/Game/Test/L_SubA")));
    USubTestStudio* Studio = Game.GetGameInstance()->GetSubsystem<USubTestStudio>();
    // Held weakly because this object should die with the first map, and a weak pointer can still
    // be asked about that afterwards.
    TWeakObjectPtr<USubTestTime> OldTime(Game.GetWorld()->GetSubsystem<USubTestTime>());
    ASSERT_TRUE(OldTime.IsValid());

    ASSERT_TRUE(Game.OpenMap(MapWithLogger("/Game/Test/L_SubB")));
    // The new world's subsystem needs a step before Ticked can be above zero.
    Game.Step(1);
    EXPECT_EQ(Game.GetGameInstance()->GetSubsystem<USubTestStudio>(), Studio);
    EXPECT_FALSE(OldTime.IsValid());
    USubTestTime* NewTime = Game.GetWorld()->GetSubsystem<USubTestTime>();
    ASSERT_NE(NewTime, nullptr);
    EXPECT_GT(NewTime->Ticked, 0.f) << "tickable world subsystems tick";
    EXPECT_EQ(Studio->GetWorld(), Game.GetWorld()) << "a game-instance subsystem sees the current world";
}

TEST_F(FSubsystemTest, WorldBeginPlayHookRunsBeforeActorsBeginPlay)
{
    StaticClass<ABeginPlayLogger>();
    FGameTestWorld Game;
    // Entries from starting the game are dropped. The comparison is exact, so opening the map must
    // log these two entries and nothing else.
    GSubsystemLog.clear();
    ASSERT_TRUE(Game.OpenMap(MapWithLogger("/Game/Test/L_SubC")));
    const std::vector<std::string> Expected = {"time begin play", "actor begin play"};
    EXPECT_EQ(GSubsystemLog, Expected);
}

TEST_F(FSubsystemTest, WorldSubsystemsFollowTheWorldType)
{
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(MapWithLogger("/Game/Test/L_SubD")));
    EXPECT_NE(Game.GetWorld()->GetSubsystem<USubTestTime>(), nullptr);
    EXPECT_NE(Game.GetWorld()->GetSubsystem<USubTestGlass>(), nullptr);

    UWorld* Editor = NewObject<UWorld>(nullptr, FName("EditorWorld"));
    // Set before InitWorld, so that the type is already Editor when the world's subsystems are
    // chosen.
    Editor->WorldType = EWorldType::Editor;
    Editor->InitWorld(nullptr, FURL(), "/Game/Test/L_Editor");
    EXPECT_EQ(Editor->GetSubsystem<USubTestTime>(), nullptr) << "editor worlds have no time subsystem";
    EXPECT_NE(Editor->GetSubsystem<USubTestGlass>(), nullptr);
    EXPECT_EQ(UWorld::GetSubsystem<USubTestTime>(nullptr), nullptr);
    // This world was made by hand, outside FGameTestWorld, so the test has to clean it up and mark
    // it as garbage itself.
    Editor->CleanupWorld(EEndPlayReason::RemovedFromWorld);
    Editor->MarkAsGarbage();
}

TEST_F(FSubsystemTest, SubsystemsAreReachedFromAnyObjectOfTheWorld)
{
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(MapWithLogger("/Game/Test/L_SubE")));
    AActor* Actor = Game.GetWorld()->SpawnActor<AActor>();
    UWorld* FromActor = Actor->GetWorld();
    ASSERT_EQ(FromActor, Game.GetWorld());
    EXPECT_EQ(FromActor->GetSubsystem<USubTestTime>(), Game.GetWorld()->GetSubsystem<USubTestTime>());
    EXPECT_EQ(FGameplayStatics::GetGameInstance(Actor), Game.GetGameInstance());
    // The static getter takes the game instance as an argument and must agree with the member
    // getter.
    EXPECT_EQ(UGameInstance::GetSubsystem<USubTestRun>(Actor->GetGameInstance()),
              Game.GetGameInstance()->GetSubsystem<USubTestRun>());
    EXPECT_EQ(FGameplayStatics::GetGameInstance(nullptr), nullptr);
}
