// The engine loop: fixed and real-time steps, the quit request, the version string, and the
// lifecycle calls a level change and a destroy make.
#include "Support/GameTestWorld.h"

#include "World/Actor.h"
#include "World/App.h"
#include "World/EngineLoop.h"
#include "World/EngineVersion.h"
#include "World/GameplayStatics.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/WorldModule.h"

#include "Core/PlatformTime.h"

#include <regex>
#include <string>
#include <vector>

namespace
{
// Shared by every ALifeLogger in the process, so entries from one level stay when the next one
// opens. The lifecycle test clears it first and then reads two levels as one sequence.
std::vector<std::string> GLifeLog;

class ALifeLogger : public AActor
{
public:
    using Super = AActor;
    ALifeLogger() { PrimaryActorTick.bCanEverTick = true; }
    void BeginPlay() override
    {
        Super::BeginPlay();
        GLifeLog.push_back("BeginPlay");
    }
    void Tick(float DeltaSeconds) override
    {
        Super::Tick(DeltaSeconds);
        // The count already includes the current tick, so QuitAfter = 5 asks during the fifth
        // tick. The default of -1 never matches, because Ticks starts at 0 and goes up.
        if (++Ticks == QuitAfter)
        {
            FSystemLibrary::QuitGame(this);
        }
    }
    void Destroyed() override
    {
        // Logged before the base call, so this entry comes ahead of anything that call might lead
        // to.
        GLifeLog.push_back("Destroyed");
        Super::Destroyed();
    }
    void EndPlay(EEndPlayReason::Type Reason) override
    {
        GLifeLog.push_back(Reason == EEndPlayReason::Destroyed         ? "EndPlay Destroyed"
                           : Reason == EEndPlayReason::LevelTransition ? "EndPlay LevelTransition"
                                                                       : "EndPlay other");
        Super::EndPlay(Reason);
    }
    int Ticks = 0;
    int QuitAfter = -1;
};

// The map names the class as text and without its A prefix. Tests that use this map call
// StaticClass<ALifeLogger>() before opening it.
FMapData LoggerMap(const char* Path)
{
    FMapData Map;
    Map.PackagePath = Path;
    FMapActorData A;
    A.Class = "LifeLogger";
    A.Name = "Logger";
    Map.Actors.push_back(A);
    return Map;
}
} // namespace

TEST(EngineVersion, ReadsMajorMinorPatchChangelistAndBranch)
{
    const std::string Text = FEngineVersion::Current().ToString();
    // regex_match has to consume the whole string. "5.9.1-42" and "5.9.1-42+Main" both match, but
    // "5.9.1-42+" does not, because the branch group needs a character after the plus.
    EXPECT_TRUE(std::regex_match(Text, std::regex(R"(\d+\.\d+\.\d+-\d+(\+.+)?)"))) << Text;
    FEngineVersion NoBranch{5, 9, 1, 42, ""};
    EXPECT_EQ(NoBranch.ToString(), "5.9.1-42");
}

TEST(EngineLoop, QuitRequestStopsTheLoopAtTheEndOfTheFrame)
{
    StaticClass<ALifeLogger>();
    FWorldModule::Startup();
    FMapFile::RegisterMap(LoggerMap("/Game/Test/L_Quit"));
    FEngineLoop Loop;
    FEngineLoopParams Params;
    Params.StartMap = "/Game/Test/L_Quit";
    // Far above the expected 5 frames, so the result of Run tells a quit request apart from
    // reaching this limit.
    Params.MaxFrames = 100;
    std::string Error;
    ASSERT_TRUE(Loop.Init(Params, Error)) << Error;
    auto* Logger = Cast<ALifeLogger>(Loop.GetEngine()->GetCurrentWorld()->FindActorByName("Logger"));
    ASSERT_NE(Logger, nullptr);
    Logger->QuitAfter = 5;
    // The frame that asks to quit is finished and counted, which makes the result 5 and not 4.
    EXPECT_EQ(Loop.Run(), 5);
    EXPECT_TRUE(Loop.ShouldExit());
    // The first loop has stopped running but has not had Exit called, so it still holds the engine
    // and a second Init must fail.
    FEngineLoop Second;
    EXPECT_FALSE(Second.Init(Params, Error)) << "one engine at a time";
    Loop.Exit();
    EXPECT_EQ(GEngine, nullptr);
    FMapFile::ResetForTests();
}

TEST(EngineLoop, RealTimeStepsFollowThePlatformClock)
{
    FWorldModule::Startup();
    FMapData Map;
    Map.PackagePath = "/Game/Test/L_RealTime";
    FMapFile::RegisterMap(Map);
    FEngineLoop Loop;
    FEngineLoopParams Params;
    Params.bHeadless = false;
    Params.bFixedStep = false;
    Params.StartMap = Map.PackagePath;
    std::string Error;
    ASSERT_TRUE(Loop.Init(Params, Error)) << Error;
    // The sleep falls between Init and the first Tick, so it shows up in that tick's delta. The
    // lower bound of 0.015 leaves 5 ms of slack under the 20 ms asked for.
    FPlatformTime::Sleep(0.02);
    Loop.Tick();
    EXPECT_GE(FApp::GetDeltaTime(), 0.015);
    EXPECT_LE(FApp::GetDeltaTime(), Params.MaxDeltaSeconds);
    // After a single tick the accumulated real time is exactly one delta.
    EXPECT_NEAR(Loop.GetEngine()->GetCurrentWorld()->GetRealTimeSeconds(), FApp::GetDeltaTime(), 1e-6);
    Loop.Exit();
    FMapFile::ResetForTests();
    FApp::ResetForTests();
}

TEST(ActorLifecycle, DestroyCallsDestroyedThenEndPlayAndALevelChangeEndsPlay)
{
    StaticClass<ALifeLogger>();
    FGameTestWorld Game;
    GLifeLog.clear();
    ASSERT_TRUE(Game.OpenMap(LoggerMap("/Game/Test/L_LifeA")));
    ASSERT_TRUE(Game.OpenMap(LoggerMap("/Game/Test/L_LifeB")));
    Game.GetWorld()->FindActorByName("Logger")->Destroy();
    // The first logger leaves by level change and gets no "Destroyed" entry; the second is
    // destroyed by hand and gets both. The comparison runs while Game is still alive, so nothing
    // logged at its teardown counts.
    const std::vector<std::string> Expected = {"BeginPlay", "EndPlay LevelTransition", "BeginPlay", "Destroyed",
                                               "EndPlay Destroyed"};
    EXPECT_EQ(GLifeLog, Expected);
}
