#pragma once

#include "World/Actor.h"

#include <cstdint>
#include <memory>
#include <vector>

class FRBLTakeArchive;
class UAudioComponent;
class UObject;
class UPrimitiveComponent;
struct FRBLTakeData;

// The level's take cache, spawned once per level by the game mode: it owns the recorded take
// (FRBLTakeData) and the objects it refers to, and saves and reads the take as its byte payload
// together with the game mode's share of it (take log, action area, wrapped-take statistics, film
// edit and cameras).
//
// Reading a take never half-replaces the live one: the bytes are read into fresh records first and
// only a payload read whole and without error replaces the live take, take log, edit and cameras.
class ARBLTakeCache : public AActor
{
public:
    using Super = AActor;

    ARBLTakeCache();
    ~ARBLTakeCache() override;

    // Replay off, replay sounds stopped, proxies destroyed, the retained objects released, and a
    // fresh take that is recording.
    void StartRecording();
    // The take is whole (wrapped with its frames, or loaded).
    bool IsTakeComplete() const;
    // Replay on or off. Replay needs a baked take, which the recorder does not make yet: switching
    // on leaves replay off.
    void SetPlayback(bool bOn);
    // Stops every sound started by replay.
    void StopSounds();

    // The payload of the current take into OutBytes. False, with OutBytes empty, for an incomplete
    // or overflowed take or when the payload cannot be written (see SerializeTake).
    bool SaveTakeToBytes(std::vector<std::uint8_t>& OutBytes);
    // Replaces the current take with the one in Bytes. True only when the payload reads without
    // error and every byte is consumed; the take then counts as complete. On false the live take,
    // take log, edit and cameras are exactly as they were.
    bool LoadTakeFromBytes(const std::vector<std::uint8_t>& Bytes);
    // Writes the payload when Ar is saving; reads it when Ar is loading, into fresh records that
    // replace the live ones only when the read succeeded and consumed the archive exactly. Needs
    // the world's game mode to be an ARBLGameMode (false at once otherwise). True only without an
    // archive error, with at least 2 lead samples in the game mode's TakeLog and at least 1 frame.
    bool SerializeTake(FRBLTakeArchive& Ar);

    FRBLTakeData& GetTakeData() { return *Take; }
    const FRBLTakeData& GetTakeData() const { return *Take; }

    // ---- properties ----
    // Every asset, sound, material and dynamic material the take refers to (duplicates allowed).
    std::vector<UObject*> Retained;
    // The replay components.
    std::vector<UPrimitiveComponent*> Proxies;
    // Sounds started by replay.
    std::vector<UAudioComponent*> PlayingSounds;

private:
    // Builds the replay components of a baked take (replay is not built yet: none are made).
    void BuildPlaybackProxies();

    std::unique_ptr<FRBLTakeData> Take;
};
