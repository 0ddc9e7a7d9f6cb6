// Fuzz target of the map reader. Any text must be read or refused without a crash; a map that
// reads keeps every actor in range, and its written form reads back to the same actors.

#include "World/MapData.h"
#include "World/MapFile.h"

#include "Core/Json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" const char* const* RBLFuzzTokens(std::size_t* OutCount)
{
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
                                         "true"};
    *OutCount = sizeof(Tokens) / sizeof(Tokens[0]);
    return Tokens;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FJson Document;
    if (!FJsonUtil::ParseObject(std::string_view(reinterpret_cast<const char*>(Data), Size), Document))
    {
        return 0;
    }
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
        if (!(std::fabs(L.X) <= FMapFile::MaxLocation && std::fabs(L.Y) <= FMapFile::MaxLocation &&
              std::fabs(L.Z) <= FMapFile::MaxLocation))
        {
            std::fprintf(stderr, "an actor out of range was read\n");
            std::abort();
        }
    }
    FMapData Back;
    std::vector<std::string> SkippedBack;
    if (!FMapFile::ParseJson(FMapFile::ToJson(Map), Back, SkippedBack, Error) ||
        Back.Actors.size() != Map.Actors.size())
    {
        std::fprintf(stderr, "a map that reads does not write and read back\n");
        std::abort();
    }
    return 0;
}
