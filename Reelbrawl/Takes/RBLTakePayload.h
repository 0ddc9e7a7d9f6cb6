#pragma once

#include "Takes/RBLCameraSetup.h"
#include "Takes/RBLFilmEdit.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeLog.h"

#include "Core/Transform.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class FRBLTakeArchive;
class UMaterialInstanceDynamic;
class UObject;
class UWorld;

// The take payload: the one byte form of a take (the recorded scene and the game mode's share of
// it), written and read by one routine. The writer always writes version 5; versions 2 to 5 are
// read. Every count has a limit, checked when writing as when reading, so a take that could not be
// read back is never written.
inline constexpr std::int32_t RBLTakePayloadVersion = 5;
inline constexpr std::int32_t RBLTakePayloadMinVersion = 2;

inline constexpr std::int32_t RBLTakeMaxFrames = 20000;
inline constexpr std::int32_t RBLTakeMaxTracks = 20000;
inline constexpr std::int32_t RBLTakeMaxSounds = 100000;
inline constexpr std::int32_t RBLTakeMaxLeadSamples = 30000;
inline constexpr std::int32_t RBLTakeMaxEvents = 100000;
inline constexpr std::int32_t RBLTakeMaxCuts = 10000;
inline constexpr std::int32_t RBLTakeMaxSpeedChanges = 10000;
inline constexpr std::int32_t RBLTakeMaxEffects = 10000;
inline constexpr std::int32_t RBLTakeMaxCameras = 64;
inline constexpr std::int32_t RBLTakeMaxSections = 1024;
inline constexpr std::int32_t RBLTakeMaxSectionVertices = 2000000;
inline constexpr std::int32_t RBLTakeMaxSectionIndices = 2000000;
inline constexpr std::int32_t RBLTakeMaxKeys = 20000;
inline constexpr std::int32_t RBLTakeMaxSnapshots = 20000;
inline constexpr std::int32_t RBLTakeMaxBones = 2048;
inline constexpr std::int32_t RBLTakeMaxInstances = 20000;
inline constexpr std::int32_t RBLTakeMaxMaterials = 256;
inline constexpr std::int32_t RBLTakeMaxParameters = 1024;
inline constexpr std::int32_t RBLTakeMaxEmitters = 256;
inline constexpr std::int32_t RBLTakeMaxParticleBytes = 16777216;
inline constexpr std::int32_t RBLTakeMaxObjects = 100000; // the highest object index
// Entries of the cutting room's tables that a payload may name.
inline constexpr std::int32_t RBLTakeEffectKinds = 11;
inline constexpr std::int32_t RBLTakeLooks = 4;

// The object-reference table of one payload: objects get indices in the order first met. Saving
// fills Indices; reading fills Objects (every object read, the take's retained list) and, for
// references to dynamic material instances, makes new instances owned by InstanceOuter.
struct FRBLTakeObjectTable
{
    FRBLTakeArchive& Ar;
    std::unordered_map<const UObject*, std::int32_t> Indices;
    std::vector<UObject*> Objects;
    UObject* InstanceOuter = nullptr;
    std::vector<UMaterialInstanceDynamic*> MadeInstances; // dynamic instances made while reading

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
void RBLSerializeLeadSample(FRBLTakeArchive& Ar, FRBLLeadSample& Sample, std::int32_t Version);
// One camera record; versions below 5 carry only the transform, field of view and follow mode.
void RBLSerializeCameraRecord(FRBLTakeArchive& Ar, FRBLCameraSetup& Setup, std::int32_t Version);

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
