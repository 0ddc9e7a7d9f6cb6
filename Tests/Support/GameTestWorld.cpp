/*
 * Boots a headless engine for a test, opens maps in it and ticks it frame by frame. The ways to
 * open a map end in one Browse call: JSON text becomes map data, map data is registered under its
 * package path, and that path goes to the engine as a URL. Process-wide state is reset both before
 * the boot and after the shutdown.
 */
#include "Support/GameTestWorld.h"

#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/ProcessStatics.h"
#include "World/WorldModule.h"

#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Json.h"

#include <string>

FGameTestWorld::FGameTestWorld(const FGameTestOptions& InOptions) : Options(InOptions)
{
    FProcessStatics::ResetForTests();
    // Set before the start-ups and the engine run, so they can read it.
    FCommandLine::Set(Options.CommandLine);

    FWorldModule::Startup();
    for (const auto& Startup : Options.ModuleStartups)
    {
        if (Startup)
        {
            Startup();
        }
    }
    FEngineLoopParams Params;
    Params.bHeadless = true;
    Params.bFixedStep = true;
    Params.FixedDeltaSeconds = Options.FixedDeltaSeconds;
    Params.GameInstanceClass = Options.GameInstanceClass;
    if (!Loop.Init(Params, LastError))
    {
        // A constructor has no result to return, so the failure is recorded on the running test
        // and LastError keeps the reason.
        ADD_FAILURE() << "the test engine did not start: " << LastError;
        return;
    }
    if (Options.DefaultGameModeClass)
    {
        Loop.GetEngine()->SetDefaultGameModeClass(Options.DefaultGameModeClass);
    }
}

FGameTestWorld::~FGameTestWorld()
{
    // The engine exits first, while the statics and the command line it ran with are still in
    // place.
    Loop.Exit();
    FProcessStatics::ResetForTests();
    FCommandLine::Set("");
    FCommandLine::ResetStartupFilterRun();
}

bool FGameTestWorld::OpenMap(std::string_view MapName, std::string_view MapOptions)
{
    if (!GetEngine())
    {
        LastError = "the engine is not running";
        return false;
    }
    std::string Url(MapName);
    if (!MapOptions.empty())
    {
        // "Key=1" and "?Key=1" both add "?Key=1" to the map name.
        Url += MapOptions.front() == '?' ? std::string(MapOptions) : "?" + std::string(MapOptions);
    }
    LastError.clear();
    return GetEngine()->Browse(FURL(Url), LastError);
}

bool FGameTestWorld::OpenMap(const FMapData& Map, std::string_view MapOptions)
{
    FMapData Copy = Map;
    if (Copy.PackagePath.empty())
    {
        Copy.PackagePath = "/Game/Test/L_Test";
    }
    FMapFile::RegisterMap(Copy);
    return OpenMap(Copy.PackagePath, MapOptions);
}

bool FGameTestWorld::OpenMapJson(std::string_view JsonText, std::string_view PackagePath, std::string_view MapOptions)
{
    FJson Document;
    if (!FJsonUtil::ParseObject(JsonText, Document))
    {
        LastError = "the map text is not a JSON object";
        return false;
    }
    FMapData Map;
    std::vector<std::string> Skipped;
    if (!FMapFile::ParseJson(Document, Map, Skipped, LastError))
    {
        return false;
    }
    Map.PackagePath = std::string(PackagePath);
    if (!OpenMap(Map, MapOptions))
    {
        return false;
    }
    if (UWorld* World = GetWorld())
    {
        auto& Report = World->GetMutableLoadReport().Skipped;
        // The report belongs to the world just opened, so what parsing skipped can be added only
        // now, ahead of the world's own entries.
        Report.insert(Report.begin(), Skipped.begin(), Skipped.end());
    }
    return true;
}

void FGameTestWorld::Step(int Frames)
{
    for (int I = 0; I < Frames; ++I)
    {
        if (BeforeFrame)
        {
            BeforeFrame(Loop.GetFramesRun());
        }
        Loop.Tick();
    }
}

void FGameTestWorld::StepSeconds(double Seconds)
{
    const UWorld* World = GetWorld();
    const double Start = World ? World->GetTimeSeconds() : 0.0;
    int Guard = 0;
    // The small slack absorbs rounding in the summed frame times, so one second at 1/90 does not
    // take a 91st frame. The guard ends the loop when world time stands still.
    while (GetWorld() && GetWorld()->GetTimeSeconds() - Start < Seconds - 1e-9 && Guard++ < 1000000)
    {
        Step(1);
    }
}

void FGameTestFixture::SetUp()
{
    GameWorld = std::make_unique<FGameTestWorld>(MakeOptions());
}

void FGameTestFixture::TearDown()
{
    GameWorld.reset();
}
