#pragma once

#include "World/Name.h"

#include "Core/Json.h"
#include "Core/Transform.h"

#include <string>
#include <vector>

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
