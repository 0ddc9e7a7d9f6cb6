#pragma once

#include "Takes/RBLCameraSetup.h"
#include "Takes/RBLFilmEdit.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeLog.h"
#include "Takes/RBLTakeRecords.h"

#include "Core/Transform.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class FName;
class FRBLTakeArchive;
class UMaterialInstanceDynamic;
class UObject;
class UWorld;

// The take payload: the one byte form of a take (the recorded scene and the game mode's share of
// it), written and read by one routine. Its version, limits and plain records are in
// RBLTakeRecords.h; here are the records that name engine objects (tracks, keys, sounds, events).

// The object-reference table of one payload: objects get indices in the order first met. Saving
// fills Indices; reading fills Objects (every object read, the take's retained list) and, for
// references to dynamic material instances, makes new instances owned by InstanceOuter.
struct FRBLTakeObjectTable
{
    FRBLTakeArchive& Ar;
    std::unordered_map<const UObject*, std::int32_t> Indices;
    std::unordered_map<std::string, std::int32_t> AssetIndices; // saving: entries by asset path
    std::int32_t DynamicCount = 0;                              // saving: entries of dynamic instances
    std::vector<UObject*> Objects;
    UObject* InstanceOuter = nullptr;
    std::vector<UMaterialInstanceDynamic*> MadeInstances; // dynamic instances made while reading
    std::unordered_map<std::string, FName> Names;         // loading: parameter names by their text

    explicit FRBLTakeObjectTable(FRBLTakeArchive& InAr, UObject* InInstanceOuter = nullptr)
        : Ar(InAr), InstanceOuter(InInstanceOuter)
    {
    }
};

// The game mode's share of a take: action-area transform, wrapped-take statistics, take log, film
// edit and one setup per film camera.
struct FRBLTakeFilmState
{
    FTransform ActionArea = FTransform::Identity;
    std::int32_t TakeNumber = 0;
    float Seconds = 0.f; // film seconds of the wrapped take
    std::int32_t Kills = 0;
    std::int32_t EditsUsed = 0;
    FRBLTakeLog Log;
    FRBLFilmEdit Edit;
    std::vector<FRBLCameraSetup> Cameras;
};

// What a payload is checked against, and the world its component paths are looked up in (none:
// tracks read with no live component).
struct FRBLTakePayloadContext
{
    std::string EngineVersion;
    std::string LevelName;
    UWorld* World = nullptr;
    // The version a saving archive writes. The game writes the current one; older layouts are
    // written only to check the reader.
    std::int32_t WriteVersion = RBLTakePayloadVersion;
};

// Writes or reads the whole payload. Reading fills Take (bLeadBaked, FrameTimes, Tracks, Sounds)
// and Film, and sets OutVersion; it refuses (false, and nothing read beyond the header) a version
// outside 2..5, another engine version or another level (both compared without ASCII case). False
// whenever the archive ends in error: a count out of its limit, a bool above 1, a bad object
// reference, an emitter state that fails its check, an index that names no entry, or the end of
// the bytes. The records are filled as far as the read got; callers read into fresh records.
bool RBLSerializeTakePayload(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, const FRBLTakePayloadContext& Context,
                             FRBLTakeData& Take, FRBLTakeFilmState& Film, std::int32_t& OutVersion);

// The record routines of the payload, each in both directions.
void RBLSerializeTakeObjectRef(FRBLTakeObjectTable& Table, UObject*& Object);
void RBLSerializeTakeTrack(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, FRBLTakeTrack& Track, std::int32_t Version,
                           UWorld* World);
void RBLSerializeTakeKey(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, FRBLTakeKey& Key, std::int32_t Version);
void RBLSerializeEmitterState(FRBLTakeArchive& Ar, FRBLEmitterState& State, const UObject* Asset);
void RBLSerializeTakeSound(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, FRBLTakeSound& Sound);
// A name, written as its text ("None" for none).
void RBLSerializeTakeName(FRBLTakeArchive& Ar, FName& Value);

// The path an object is saved under: an asset's object path, "/Script/..." for a class default
// object (the procedural mesh track's identity); a dynamic material instance is saved as its first
// ancestor that is not one, with OutWasDynamic set. Empty when the object cannot be loaded back.
std::string RBLTakeObjectPath(const UObject* Object, bool& OutWasDynamic);
// The object a saved path names (loaded on demand); null when there is none.
UObject* RBLLoadTakeObject(const std::string& Path);

// Whether an emitter state fits the particle system it belongs to (the track's asset): the asset
// is a particle system, the emitter and its level of detail exist and hold sprite or mesh
// particles, and the buffers have the sizes their counts give. Used on both sides of the payload.
bool RBLIsEmitterStateValid(const FRBLEmitterState& State, const UObject* Asset);

// The world's level name as a take stores it (the play-in-editor prefix removed).
std::string RBLTakeLevelName(const UWorld* World);
// A component's path within its world ("Actor.Component"); empty for none.
std::string RBLTakeComponentPath(const UPrimitiveComponent* Component);
// The primitive component at such a path in World; null when there is none.
UPrimitiveComponent* RBLFindTakeComponent(UWorld* World, const std::string& Path);
