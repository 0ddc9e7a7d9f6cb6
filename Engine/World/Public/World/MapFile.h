#pragma once

#include "World/Name.h"

#include "Core/Json.h"
#include "Core/Transform.h"

#include <string>
#include <string_view>
#include <vector>

class UWorld;
struct FMapLoadReport;

// One placed actor of a map.
struct FMapActorData
{
    std::string Class; // class name ("StaticMeshActor", "/Script/Reelbrawl.RBLButton")
    FName Name;        // requested actor name (made unique if taken)
    FTransform Transform;
    FJson Properties = FJson::object(); // property name -> value (World/Property.h forms)
    FJson Components = FJson::object(); // component name -> { property name -> value }
};

// A map: its game mode, world settings and actors in file order.
//
// File form (UTF-8 JSON under Content/Maps/, one file per map):
//   { "version": 1, "gameMode": "RBLGameMode", "gravityZ": -980,
//     "actors": [ { "class": "StaticMeshActor", "name": "Floor",
//                   "location": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//                   "properties": { "Tags": ["Ground"] },
//                   "components": { "StaticMeshComponent": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } } ] }
// rotation is [Pitch, Yaw, Roll] in degrees. Every member but "class" is optional.
//
// Paths: a map package path "/Game/<Folder>/Maps/<Rest>" or "/Game/Maps/<Rest>" is the file
// Content/Maps/<Rest>.json; any other "/Game/<Rest>" is Content/<Rest>.json. A short name
// ("L_MainMenu") is the first Content/Maps file of that name, searched in sorted order, under the
// short-name folder the game sets.
struct FMapData
{
    std::string PackagePath;
    std::string GameMode; // empty: the engine default
    bool bHasGravityZ = false;
    float GravityZ = -980.f;
    std::vector<FMapActorData> Actors;
};

struct FMapFile
{
    // The range a placed transform keeps: at most this far from the origin on each axis (cm) and
    // this scale on each axis; physics and rendering work in floats beyond the file's doubles.
    static constexpr double MaxLocation = 1e7;
    static constexpr double MaxScale = 1e4;
    // Empty when the transform is finite and in range; otherwise the load report's sentence.
    static std::string CheckTransformRange(const FVector& Location, const FRotator& Rotation, const FVector& Scale);

    // The file of a map package path; empty when the path is refused (not under /Game/, or a
    // component that is empty, ".", ".." or holds a backslash).
    static std::string GetMapFilePath(std::string_view PackagePath);
    // Package path of a map given by path or short name; empty when there is no such map.
    static std::string ResolveMapName(std::string_view MapName);
    // The package folder a short name's map file resolves into: "/Game/Maps/" until the game sets
    // its own ("/Game/<Folder>/Maps/"). False (folder unchanged) for any other form.
    static bool SetShortNameFolder(std::string_view PackageFolder);
    static const std::string& GetShortNameFolder();
    // A registered map or a map file exists for the path or short name.
    static bool DoesMapExist(std::string_view MapName);

    // Reads a map by path or short name (files up to MaxFileBytes). False with a sentence when
    // missing or not a map document; entries that cannot be read, and actors placed out of range
    // (their own transform or a component's relative one), are reported in OutSkipped and left out.
    static constexpr int64_t MaxFileBytes = int64_t(64) << 20;
    static bool Load(std::string_view MapName, FMapData& OutMap, std::vector<std::string>& OutSkipped,
                     std::string& OutError);
    static bool ParseJson(const FJson& Document, FMapData& OutMap, std::vector<std::string>& OutSkipped,
                          std::string& OutError);
    static FJson ToJson(const FMapData& Map);

    // Maps built in code, found by path before the files (tests, generated levels).
    static void RegisterMap(const FMapData& Map);
    static void UnregisterMap(std::string_view PackagePath);
    static void ResetForTests();

    // Spawns the map's actors into World in file order (deferred: properties and component values
    // set, then finished). Unknown classes, bad values and failed spawns are reported and skipped.
    static void SpawnActors(UWorld& World, const FMapData& Map, FMapLoadReport& Report);
};
