#pragma once

#include "Core/JsonFwd.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <string>
#include <string_view>
#include <vector>

class UWorld;
struct FMapData;
struct FMapLoadReport;

// Map files: reading them into FMapData (World/MapData.h, where the file form is told), writing
// them, finding them by path or short name and spawning their actors.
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
    [[nodiscard]] static bool Load(std::string_view MapName, FMapData& OutMap, std::vector<std::string>& OutSkipped,
                                   std::string& OutError);
    [[nodiscard]] static bool ParseJson(const FJson& Document, FMapData& OutMap, std::vector<std::string>& OutSkipped,
                                        std::string& OutError);
    static FJson ToJson(const FMapData& Map);

    // Maps built in code, found by path before the files (tests, generated levels).
    static void RegisterMap(const FMapData& Map);
    static void ResetForTests();

    // Spawns the map's actors into World in file order (deferred: properties and component values
    // set, then finished). Unknown classes, bad values and failed spawns are reported and skipped.
    static void SpawnActors(UWorld& World, const FMapData& Map, FMapLoadReport& Report);
};
