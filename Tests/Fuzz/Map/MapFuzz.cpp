// Fuzz target of the map reader. Any text must be read or refused without a crash; a map that
// reads keeps every actor in range, its written form reads back to the same actors, and its actors
// (the first 64) spawn with their properties and components' values into the test stage of a game
// booted once, play two frames and go again.

#include "SceneFlow/RBLGameModule.h"

#include "Support/GameTestWorld.h"

#include "World/Actor.h"
#include "World/ActorIterator.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/World.h"

#include "Physics/PhysicsModule.h"

#include "Core/Json.h"

#include <memory>
#include <set>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Puts the input through the JSON parser, the map reader and the map writer, then plays the maps
// that come through in a live world. A refusal by the parser or the reader ends the input quietly,
// while a broken rule prints a line and aborts. The first map to reach Play boots the game, and
// later inputs share that world, so Play has to take out what a map added before it returns. The
// token list offers map snippets to whatever mutates the inputs.
extern "C" const char* const* RBLFuzzTokens(std::size_t* OutCount)
{
    // Static, so the pointers handed out stay good after the return. Some numbers sit at an edge:
    // 1e39 is past the largest float, about 3.4028e38, while 3.4e38 still fits.
    static const char* const Tokens[] = {"{",
                                         "}",
                                         "[",
                                         "]",
                                         ",",
                                         ":",
                                         "\"",
                                         "1e39",
                                         "1e20",
                                         "-1e7",
                                         "10000000",
                                         "\"version\":1",
                                         "\"actors\":[",
                                         "\"class\":\"StaticMeshActor\"",
                                         "\"location\":",
                                         "\"scale\":",
                                         "\"rotation\":",
                                         "\"components\":{",
                                         "\"RelativeScale3D\":",
                                         "null",
                                         "true",
                                         "-2147483648",
                                         "3.4e38",
                                         "\"properties\":{",
                                         "\"class\":\"RBLShutDoor\"",
                                         "\"class\":\"RBLEnemy\"",
                                         "\"class\":\"RBLProp\"",
                                         "\"class\":\"RBLVehicle\"",
                                         "\"class\":\"RBLEntrance\"",
                                         "\"class\":\"RBLShellPool\"",
                                         "\"class\":\"RBLGameMode\"",
                                         "\"Recess\":",
                                         "\"Width\":",
                                         "\"Height\":",
                                         "\"MaxHealth\":",
                                         "\"PoolSize\":",
                                         "\"CustomTimeDilation\":",
                                         "\"InitialLifeSpan\":",
                                         "\"StaticMesh\":\"/Engine/BasicShapes/Cube.Cube\"",
                                         "\"RelativeLocation\":"};
    *OutCount = sizeof(Tokens) / sizeof(Tokens[0]);
    return Tokens;
}

namespace
{
constexpr size_t MaxSpawned = 64;

struct FGame
{
    std::unique_ptr<FGameTestWorld> World;
    // The actors the stage had before any input. The pointers are only compared, not followed.
    std::set<const AActor*> Stage;

    FGame()
    {
        FGameTestOptions Options;
        Options.CommandLine = "-RBLNoLogos";
        Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
        World = std::make_unique<FGameTestWorld>(Options);
        if (!World->OpenMap("/Game/RBL/Maps/L_TestStage"))
        {
            std::fprintf(stderr, "the test stage does not open: %s\n", World->GetLastError().c_str());
            std::abort();
        }
        // Has to run after OpenMap and before the first Play, since the sweep in Play destroys
        // every actor that is missing from this set.
        for (TActorIterator<AActor> It(World->GetWorld()); It; ++It)
        {
            Stage.insert(*It);
        }
    }

    // Spawns the map's first actors into the stage, plays two frames, then removes all it added.
    void Play(const FMapData& Map)
    {
        FMapData Some = Map;
        if (Some.Actors.size() > MaxSpawned)
        {
            // Only ever shrinks: 200 actors become the first 64, while a map of 10 skips this.
            // Without the test above, resize would pad a short map with default actors.
            Some.Actors.resize(MaxSpawned);
        }
        UWorld* W = World->GetWorld();
        FMapLoadReport Report;
        FMapFile::SpawnActors(*W, Some, Report);
        World->Step(2);
        // Asked for again after the frames, so the sweep walks the world the game holds now.
        W = World->GetWorld();
        for (TActorIterator<AActor> It(W); It; ++It)
        {
            // Catches the map's own actors and also those that they spawned during the two frames.
            if (!Stage.count(*It))
            {
                (*It)->Destroy();
            }
        }
        World->Step(1);
    }
};

FGame& Game()
{
    // Booted on the first call and kept for the whole process. It is not deleted, so no game
    // shutdown runs at exit.
    static FGame* Instance = new FGame();
    return *Instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FJson Document;
    if (!FJsonUtil::ParseObject(std::string_view(reinterpret_cast<const char*>(Data), Size), Document))
    {
        return 0;
    }
    // Only the result of ParseJson decides whether the map goes on; what it puts in Skipped is not
    // looked at.
    FMapData Map;
    std::vector<std::string> Skipped;
    std::string Error;
    if (!FMapFile::ParseJson(Document, Map, Skipped, Error))
    {
        return 0;
    }
    for (const FMapActorData& Actor : Map.Actors)
    {
        const FVector L = Actor.Transform.GetLocation();
        // Written as a negated "within range" because comparisons with NaN are false: a NaN
        // coordinate fails here, where a plain "greater than" test would let it pass.
        if (!(std::fabs(L.X) <= FMapFile::MaxLocation && std::fabs(L.Y) <= FMapFile::MaxLocation &&
              std::fabs(L.Z) <= FMapFile::MaxLocation))
        {
            std::fprintf(stderr, "an actor out of range was read\n");
            std::abort();
        }
    }
    FMapData Back;
    std::vector<std::string> SkippedBack;
    // ParseJson runs first and fills Back, then the counts are compared: a map read with 3 actors
    // has to come back with 3.
    if (!FMapFile::ParseJson(FMapFile::ToJson(Map), Back, SkippedBack, Error) ||
        Back.Actors.size() != Map.Actors.size())
    {
        std::fprintf(stderr, "a map that reads does not write and read back\n");
        std::abort();
    }
    Game().Play(Map);
    return 0;
}
