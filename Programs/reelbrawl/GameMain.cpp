#include "GameMain.h"

#include "World/ActorIterator.h"
#include "World/App.h"
#include "World/Engine.h"
#include "World/EngineHooks.h"
#include "World/EngineLoop.h"
#include "World/EngineVersion.h"
#include "World/MapFile.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/CommandLine.h"

#if __has_include("RBLEarlyModule.h")
#include "RBLEarlyModule.h"
#include "XR/ModuleManager.h"
#define RBL_HAS_EARLY 1
#endif
#if __has_include("Physics/PhysicsModule.h")
#include "Physics/PhysicsModule.h"
#define RBL_HAS_PHYSICS 1
#endif
#if __has_include("XR/XRModule.h")
#include "XR/XRModule.h"
#define RBL_HAS_XR 1
#endif
#if __has_include("Input/InputModule.h")
#include "Input/InputModule.h"
#define RBL_HAS_INPUT 1
#endif
#if __has_include("Audio/AudioModule.h")
#include "Audio/AudioModule.h"
#define RBL_HAS_AUDIO 1
#endif
#if __has_include("Render/RenderModule.h")
#include "Render/RenderModule.h"
#define RBL_HAS_RENDER 1
#endif
#if __has_include("SceneFlow/RBLGameModule.h")
#include "SceneFlow/RBLGameModule.h"
#define RBL_HAS_GAME 1
#endif

#include <charconv>
#include <cstdio>
#include <map>
#include <string_view>

namespace
{
constexpr const char* MainMenuMap = "/Game/RBL/Maps/L_MainMenu";
constexpr const char* DemoMap = "/Game/RBL/Maps/L_Demo";

struct FRunRecord
{
    std::vector<std::string> Levels;
    std::map<std::string, int> ActorsByClass;
    int Actors = 0;
    std::vector<std::string> Skipped;
};

void StartModules(const FGameRunOptions& Options)
{
#ifdef RBL_HAS_EARLY
    RBLRegisterEarlyModule();
    FModuleManager::Get().LoadModulesForPhase(ELoadingPhase::PostConfigInit);
#endif
    // The early module installs and runs the filter; a program without it has none to run.
    FCommandLine::RunStartupFilter();

    FWorldModule::Startup();
#ifdef RBL_HAS_PHYSICS
    FPhysicsModule::Startup();
#endif
#ifdef RBL_HAS_XR
    if (!Options.bHeadless)
    {
        FXRModule::Startup();
    }
#endif
#ifdef RBL_HAS_INPUT
    FInputModule::Startup(!Options.bHeadless);
#endif
#ifdef RBL_HAS_AUDIO
    FAudioModule::Startup(Options.bHeadless ? EAudioDeviceKind::Null : EAudioDeviceKind::Auto);
#endif
#ifdef RBL_HAS_RENDER
    FRenderStartupParams Render;
    Render.Mode = Options.bHeadless ? ERenderMode::Headless : ERenderMode::Window;
    FRenderModule::Startup(Render);
#endif
#ifdef RBL_HAS_GAME
    FReelbrawlModule::Startup();
#endif
#ifdef RBL_HAS_EARLY
    FModuleManager::Get().LoadModulesForPhase(ELoadingPhase::Default);
#endif
}

void StopModules(const FGameRunOptions& Options)
{
    (void)Options;
#ifdef RBL_HAS_EARLY
    FModuleManager::Get().ShutdownModules();
#endif
#ifdef RBL_HAS_RENDER
    FRenderModule::Shutdown();
#endif
#ifdef RBL_HAS_AUDIO
    FAudioModule::Shutdown();
#endif
#ifdef RBL_HAS_INPUT
    FInputModule::Shutdown();
#endif
#ifdef RBL_HAS_XR
    if (!Options.bHeadless)
    {
        FXRModule::Shutdown();
    }
#endif
#ifdef RBL_HAS_PHYSICS
    FPhysicsModule::Shutdown();
#endif
}

std::string JoinArguments(const std::vector<std::string>& Args)
{
    std::vector<const char*> Argv;
    Argv.push_back("");
    for (const std::string& A : Args)
    {
        Argv.push_back(A.c_str());
    }
    return FCommandLine::BuildFromArgs(static_cast<int>(Argv.size()), Argv.data());
}

void RecordWorld(const UWorld& World, FRunRecord& Record)
{
    Record.ActorsByClass.clear();
    Record.Actors = 0;
    for (TActorIterator<AActor> It(&World); It; ++It)
    {
        ++Record.Actors;
        ++Record.ActorsByClass[It->GetClass() ? It->GetClass()->GetName() : std::string("?")];
    }
}

void PrintReport(const char* ProgramName, const FEngineLoop& Loop, const FRunRecord& Record)
{
    const UEngine* Engine = Loop.GetEngine();
    const UWorld* World = Engine ? Engine->GetCurrentWorld() : nullptr;
    std::printf("%s %s\n", ProgramName, FEngineVersion::Current().ToString().c_str());
    std::printf("game command line: %s\n", FCommandLine::Get().c_str());
    std::printf("frames: %lld (%.3f s of world time)\n", static_cast<long long>(Loop.GetFramesRun()),
                World ? World->GetTimeSeconds() : 0.0);
    std::printf("level changes: %zu\n", Record.Levels.size());
    for (const std::string& Level : Record.Levels)
    {
        std::printf("  opened %s\n", Level.c_str());
    }
    std::printf("actors: %d\n", Record.Actors);
    for (const auto& [Class, Count] : Record.ActorsByClass)
    {
        std::printf("  %s: %d\n", Class.c_str(), Count);
    }
    std::printf("skipped while loading: %zu\n", Record.Skipped.size());
    for (const std::string& S : Record.Skipped)
    {
        std::printf("  %s\n", S.c_str());
    }
    if (Engine && !Engine->GetLastTravelError().empty())
    {
        std::printf("last level error: %s\n", Engine->GetLastTravelError().c_str());
    }
    std::fflush(stdout);
}
} // namespace

bool RBLParseRunOptions(int Argc, const char* const* Argv, FGameRunOptions& OutOptions, std::string& OutError)
{
    FGameRunOptions Options;
    for (int I = 1; I < Argc; ++I)
    {
        const std::string_view Arg = Argv[I] ? Argv[I] : "";
        if (Arg == "--headless")
        {
            Options.bHeadless = true;
        }
        else if (Arg == "--report")
        {
            Options.bReport = true;
        }
        else if (Arg == "--frames" || Arg == "--map")
        {
            if (I + 1 >= Argc)
            {
                OutError = std::string(Arg) + " needs a value";
                return false;
            }
            const std::string_view Value = Argv[++I];
            if (Arg == "--map")
            {
                Options.Map = std::string(Value);
                continue;
            }
            int64_t Frames = 0;
            const auto [Ptr, Ec] = std::from_chars(Value.data(), Value.data() + Value.size(), Frames);
            if (Ec != std::errc() || Ptr != Value.data() + Value.size() || Frames < 0)
            {
                OutError = "--frames needs a whole number of frames, not '" + std::string(Value) + "'";
                return false;
            }
            Options.Frames = Frames;
        }
        else
        {
            Options.GameArguments.emplace_back(Arg);
        }
    }
    OutOptions = std::move(Options);
    return true;
}

int RBLRunGame(int Argc, const char* const* Argv, const char* ProgramName, bool bSetGameCommandLine)
{
    FGameRunOptions Options;
    std::string Error;
    if (!RBLParseRunOptions(Argc, Argv, Options, Error))
    {
        std::fprintf(stderr, "%s: %s\n", ProgramName, Error.c_str());
        return 2;
    }
    if (bSetGameCommandLine)
    {
        Options.bReport = true;
        FApp::SetUnattended(true);
    }

    FCommandLine::SetFromArgs(Argc, Argv);
    StartModules(Options);
    if (bSetGameCommandLine)
    {
        // The automation runner's own arguments reach the game past the early filter.
        FCommandLine::Set(JoinArguments(Options.GameArguments));
    }

#ifdef RBL_HAS_RENDER
    if (!Options.bHeadless && !FRenderModule::IsWindowed())
    {
        std::fprintf(stderr, "%s: no window could be opened (%s); run with --headless\n", ProgramName,
                     FRenderModule::GetLastError().c_str());
        StopModules(Options);
        return 1;
    }
#endif

    FRunRecord Record;
    const FDelegateHandle WorldHook = FEngineHooks::AddWorldInitializedCallback(
        [&Record](UWorld& World) { Record.Levels.push_back(World.GetPackagePath()); });

    FEngineLoopParams Params;
    Params.bHeadless = Options.bHeadless;
    Params.bFixedStep = Options.bHeadless;
    Params.MaxFrames = Options.Frames;
    Params.StartMap = !Options.Map.empty()                  ? Options.Map
                      : FMapFile::DoesMapExist(MainMenuMap) ? std::string(MainMenuMap)
                                                            : std::string(DemoMap);
    FEngineLoop Loop;
    int ExitCode = 0;
    if (!Loop.Init(Params, Error))
    {
        std::fprintf(stderr, "%s: %s\n", ProgramName, Error.c_str());
        ExitCode = 1;
    }
    else
    {
        if (const UWorld* World = Loop.GetEngine()->GetCurrentWorld())
        {
            Record.Skipped = World->GetLoadReport().Skipped;
        }
        Loop.Run();
        if (const UWorld* World = Loop.GetEngine()->GetCurrentWorld())
        {
            RecordWorld(*World, Record);
        }
        if (Options.bReport)
        {
            PrintReport(ProgramName, Loop, Record);
        }
    }
    Loop.Exit();
    FEngineHooks::RemoveCallback(WorldHook);
    StopModules(Options);
    return ExitCode;
}
