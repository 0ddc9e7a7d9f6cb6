/*
 * Owns the game instance and the single current world, and drives both from start to shutdown.
 * Init has to succeed before a map can be loaded. Browse reads a map file and BrowseMapData takes
 * ready data; both lead to LoadMap, which tears down the old world before building the next. Tick
 * advances the world between the frame hooks, cleans up, and only then carries out a travel stored
 * by SetClientTravel.
 */
#include "World/Engine.h"

#include "Core/Log.h"

#include "ObjectInternals.h"
#include "World/EngineHooks.h"
#include "World/GameInstance.h"
#include "World/GameModeBase.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/World.h"

#include "Core/StringUtil.h"

UEngine* GEngine = nullptr;
uint64_t GFrameCounter = 0;

namespace
{
// "/Game/Maps/Arena" gives "Arena"; a path without a slash comes back whole.
std::string ShortName(const std::string& PackagePath)
{
    const size_t Slash = PackagePath.rfind('/');
    return Slash == std::string::npos ? PackagePath : PackagePath.substr(Slash + 1);
}
} // namespace

UEngine::UEngine() = default;

UEngine::~UEngine()
{
    PreExit();
}

bool UEngine::Init(UClass* GameInstanceClass)
{
    if (GameInstance)
    {
        return false;
    }
    if (!GameInstanceClass || !GameInstanceClass->IsChildOf(StaticClass<UGameInstance>()))
    {
        GameInstanceClass = StaticClass<UGameInstance>();
    }
    std::unique_ptr<UObject> Made =
        FObjectInternals::Construct(GameInstanceClass, this, FName("GameInstance"), EObjectFlags::None);
    GameInstance.reset(dynamic_cast<UGameInstance*>(Made.release()));
    if (!GameInstance)
    {
        return false;
    }
    // Set before Init below, so code it runs can already reach the engine.
    GEngine = this;
    GameInstance->SetEngine(this);
    GameInstance->Init();
    return true;
}

// Also called by the destructor; a second run finds the world and game instance already gone.
void UEngine::PreExit()
{
    if (World)
    {
        TearDownWorld(EEndPlayReason::Quit);
    }
    if (GameInstance)
    {
        GameInstance->Shutdown();
        GameInstance.reset();
    }
    CollectGarbage();
    if (GEngine == this)
    {
        GEngine = nullptr;
    }
}

UClass* UEngine::GetDefaultGameModeClass() const
{
    return DefaultGameMode ? DefaultGameMode : StaticClass<AGameModeBase>();
}

void UEngine::TearDownWorld(int Reason)
{
    if (!World)
    {
        return;
    }
    World->CleanupWorld(static_cast<EEndPlayReason::Type>(Reason));
    if (GameInstance)
    {
        // Drop the instance's link before the world is deleted.
        GameInstance->SetWorld(nullptr);
    }
    World.reset();
    CollectGarbage();
}

bool UEngine::Browse(const FURL& URL, std::string& OutError)
{
    FMapData Map;
    std::vector<std::string> Skipped;
    if (!FMapFile::Load(URL.Map, Map, Skipped, OutError))
    {
        // A file that fails to load leaves the current world running.
        LastTravelError = OutError;
        return false;
    }
    const bool bOk = LoadMap(Map, URL, OutError);
    if (bOk && World)
    {
        std::vector<std::string>& Report = World->GetMutableLoadReport().Skipped;
        // LoadMap creates the world that holds this report, so what the file loader skipped can be
        // added only now, in front of the later entries.
        Report.insert(Report.begin(), Skipped.begin(), Skipped.end());
    }
    return bOk;
}

bool UEngine::BrowseMapData(const FMapData& Map, const FURL& URL, std::string& OutError)
{
    return LoadMap(Map, URL, OutError);
}

bool UEngine::LoadMap(const FMapData& Map, const FURL& URL, std::string& OutError)
{
    if (!GameInstance)
    {
        OutError = "the engine has not started";
        LastTravelError = OutError;
        return false;
    }
    UClass* GameModeClass = nullptr;
    const std::string GameOption = URL.GetOption("game");
    if (!GameOption.empty())
    {
        GameModeClass = FClassRegistry::FindClass(GameOption);
    }
    if (!GameModeClass && !Map.GameMode.empty())
    {
        GameModeClass = FClassRegistry::FindClass(Map.GameMode);
    }
    // The URL's "game" option wins over the map's game mode. A class that is found but unusable
    // goes straight to the default, without trying the map's.
    if (!GameModeClass || !GameModeClass->IsChildOf(StaticClass<AGameModeBase>()) || GameModeClass->IsAbstract())
    {
        GameModeClass = GetDefaultGameModeClass();
    }

    // From here on the old world is gone, even if InitGame then reports an error.
    TearDownWorld(EEndPlayReason::LevelTransition);

    std::unique_ptr<UObject> Made = FObjectInternals::Construct(StaticClass<UWorld>(), nullptr,
                                                                FName(ShortName(Map.PackagePath)), EObjectFlags::None);
    World.reset(static_cast<UWorld*>(Made.release()));
    World->WorldType = EWorldType::Game;
    if (Map.bHasGravityZ)
    {
        World->SetGravityZ(Map.GravityZ);
    }
    FURL WorldURL = URL;
    WorldURL.Map = Map.PackagePath;
    GameInstance->SetWorld(World.get());
    World->InitWorld(GameInstance.get(), WorldURL, Map.PackagePath);

    FMapLoadReport& Report = World->GetMutableLoadReport();
    Report.MapPath = Map.PackagePath;
    AGameModeBase* GameMode = World->SpawnGameMode(GameModeClass);
    if (GameMode)
    {
        std::string Error;
        GameMode->InitGame(World->GetMapName(), WorldURL.GetOptionsString(), Error);
        if (!Error.empty())
        {
            OutError = Error;
            LastTravelError = Error;
            TearDownWorld(EEndPlayReason::LevelTransition);
            return false;
        }
    }
    // Map actors are spawned before players, and BeginPlay comes last, after both steps.
    FMapFile::SpawnActors(*World, Map, Report);
    World->SetActorsInitialized();
    World->SpawnPlayers();
    World->BeginPlay();
    ++LevelChanges;
    LastTravelError.clear();
    return true;
}

void UEngine::SetClientTravel(std::string_view URL)
{
    // Only stored here, so a request made during a world tick does not delete the world under its
    // caller. A later request replaces an earlier one, and an empty string cancels it.
    PendingTravel = std::string(URL);
}

void UEngine::Tick(float DeltaSeconds)
{
    ++FrameCounter;
    ++GFrameCounter;
    FEngineHooks::BroadcastBeginFrame(DeltaSeconds);
    if (World)
    {
        World->Tick(LEVELTICK_All, DeltaSeconds);
    }
    FEngineHooks::BroadcastEndFrame(World.get(), DeltaSeconds);
    if (World)
    {
        World->FreeDestroyedActors();
    }
    CollectGarbage();
    if (!PendingTravel.empty())
    {
        const FURL URL(PendingTravel);
        // Cleared before Browse, so a travel requested while the new map loads is kept for the
        // next tick.
        PendingTravel.clear();
        std::string Error;
        if (!Browse(URL, Error))
        {
            FLog::Write(ELogLevel::Error, "Engine", Error);
        }
    }
}
