#pragma once

#include "Takes/RBLTakeKey.h"

#include "World/Actor.h"
#include "World/StrongObjectPtr.h"

#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FRBLTakeArchive;
class UAudioComponent;
class UClass;
class UMaterialInterface;
class UObject;
class UParticleSystem;
class UParticleSystemComponent;
class UPrimitiveComponent;
class USkeletalMesh;
struct FRBLParticleSnapshot;
struct FRBLTakeData;
struct FRBLTakeTrack;

// The byte budget of one take's recording (192 MiB of estimated key, section and particle bytes).
inline constexpr std::int64_t RBLTakeByteBudget = 201326592;

// The level's take cache, spawned once per level by the game mode. While a take runs it samples the
// whole visible scene in the post-update tick group (after physics and the cast), at most 90 times
// per film second, into the recorded take (FRBLTakeData): one track per recorded primitive
// component, a key whenever something of it changed. It is generic: it records every registered
// primitive of a recordable owner (scene actors that are tracked, projectiles, shells, debris,
// doors), every component tagged "RBLRecordHeld" and every particle system, whatever its class.
//
// After the take it replays it: replay hides the live scene and shows one proxy component per
// track (owned by the take cache); a seek puts every proxy in the state of its last key at or
// before the film time, with no interpolation. The take is saved and read as its byte payload
// together with the game mode's share of it (take log, action area, wrapped-take statistics, film
// edit and cameras); reading never half-replaces the live take.
//
// Game thread only. Split by concern: RBLTakeCache.cpp (life and payload), RBLTakeRecorder.cpp,
// RBLTakePlayback.cpp, RBLTakeQueries.cpp.
class ARBLTakeCache : public AActor
{
public:
    using Super = AActor;

    ARBLTakeCache();
    ~ARBLTakeCache() override;

    // The sampler (see RBLTakeRecorder.cpp).
    void Tick(float DeltaSeconds) override;
    // Stops the replay sounds, then the actor's own end of play.
    void EndPlay(EEndPlayReason::Type Reason) override;

    // ---- recording ----
    // Replay off, replay sounds stopped, proxies destroyed, the retained objects released, and a
    // fresh take that is recording.
    void StartRecording();
    // Records one frame at FilmTime: every recordable component, then hidden keys for the tracks
    // whose component vanished or changed its asset. Nothing once the take overflowed.
    void RecordFrame(float FilmTime);
    // Adds or extends the component's track with a key at Time (nothing without an asset, nothing
    // for a key equal to the last one). Held tracks are drawn only into scene captures.
    void RecordComponent(UPrimitiveComponent* Component, float Time, bool bHeld);
    // Appends a snapshot of the component's live emitters to Snapshots (Bytes grows by their
    // bytes); returns its index.
    int32_t RecordParticleState(UParticleSystemComponent* Component, std::vector<FRBLParticleSnapshot>& Snapshots,
                                std::int64_t& Bytes);
    // What identifies a component's track: a static (or instanced) mesh's mesh, a skinned mesh's
    // asset, a particle system's template, the procedural mesh class's default object; null for
    // anything else.
    static UObject* GetComponentAsset(const UPrimitiveComponent* Component);
    // Whether an actor's components are recorded: a scene actor's bTracked; projectiles, the shell
    // pool, slice debris and doors always; anything else (or null) never.
    static bool IsRecordableOwner(const AActor* Actor);
    // The take is whole (wrapped with at least 2 frames and no overflow, or loaded).
    bool IsTakeComplete() const;

    // ---- post-production effect tracks ----
    // Simulates a particle effect at Location from FilmTime into a new track (at most 10 s); its
    // index, or -1 for a null template.
    int32_t AddEffectTrack(UParticleSystem* Template, const FVector& Location, float FilmTime);
    // Releases an effect track (its keys, snapshots and proxy); the track keeps its place. Nothing
    // for an index that is not an enabled effect track.
    void RemoveEffectTrack(int32_t Track);
    void RemoveEffectTracks();

    // ---- replay ----
    // Replay on or off. Switching on bakes the lead double into a complete take first; a take that
    // is not baked after that (incomplete, no game mode, no double) leaves replay off.
    void SetPlayback(bool bOn);
    // Poses the lead double at every lead sample and records its body as a held track, once per
    // complete take.
    void BakeLeadDouble();
    // Creates the proxies the enabled tracks are missing.
    void BuildPlaybackProxies();
    // Shows the scene at FilmTime (replay on only). Proxies whose key and visibility are unchanged
    // are not touched.
    void SeekTo(float FilmTime);
    // Starts the recorded sounds whose time lies in (From, To].
    void PlaySoundsBetween(float From, float To);
    // Stops every sound started by replay.
    void StopSounds();

    // ---- the payload ----
    // The payload of the current take into OutBytes. False, with OutBytes empty, for an incomplete
    // or overflowed take or when the payload cannot be written (see SerializeTake).
    bool SaveTakeToBytes(std::vector<std::uint8_t>& OutBytes);
    // Replaces the current take with the one in Bytes. True only when the payload reads without
    // error and every byte is consumed; the take then counts as complete and a baked take gets its
    // proxies. On false the live take, take log, edit and cameras are exactly as they were.
    bool LoadTakeFromBytes(const std::vector<std::uint8_t>& Bytes);
    // Writes the payload when Ar is saving; reads it when Ar is loading, into fresh records that
    // replace the live ones only when the read succeeded and consumed the archive exactly. Needs
    // the world's game mode to be an ARBLGameMode (false at once otherwise). True only without an
    // archive error, with at least 2 lead samples in the game mode's TakeLog and at least 1 frame.
    bool SerializeTake(FRBLTakeArchive& Ar);

    // ---- queries of the replayed take ----
    // The mean point of the enemy bodies visible at the playhead (75 cm up), leaving out bodies that
    // moved more than 220 cm up or down or 3500 cm away from their start; Fallback when none count.
    FVector GetTakeBounds(const FVector& Fallback) const;
    // Lists every enabled enemy-body track with keys, in track order; returns the count.
    int32_t GetCameraSubjects(std::vector<int32_t>& OutTracks) const;
    // Body (pelvis) and head points of a track's key at FilmTime. False for a bad track, no key or a
    // hidden one, or a point that is not finite.
    bool GetSubjectPoint(int32_t Track, float FilmTime, FVector& OutBody, FVector& OutHead) const;
    // Some track holds procedural sections and its live component is gone.
    bool HasOrphanSliceTrack() const;
    // Checks that the proxies show exactly the keys at FilmTime (after a seek there); false with the
    // first mismatch in OutMessage.
    [[nodiscard]] bool VerifyTakeSeek(float FilmTime, std::string& OutMessage) const;
    // A 32-bit digest of what the proxies show.
    uint32_t HashSceneState() const;

    // ---- costume ----
    // The cast is replayed in costume: a costume mesh exists, no "RBLFilmSuits" switch and
    // "rbl.FilmCostume" is not 0.
    bool UseFilmCostume() const;
    // The mesh a recorded skinned mesh is replayed with: the costume (or the civilian body) for the
    // marker-suit body when costumes are on and every costume bone exists in it, with OutBoneMap
    // giving each costume bone's index in Recorded; Recorded itself (OutBoneMap empty) otherwise.
    USkeletalMesh* ChooseCostumeMesh(USkeletalMesh* Recorded, std::vector<int32_t>& OutBoneMap, bool bCivilian) const;

    FRBLTakeData& GetTakeData() { return *Take; }
    const FRBLTakeData& GetTakeData() const { return *Take; }

    // ---- properties ----
    // Every asset, sound, material and dynamic material the take refers to (duplicates allowed),
    // kept alive while listed: a dynamic material outlives the actor that made it.
    std::vector<TStrongObjectPtr<UObject>> Retained;
    // The replay components.
    std::vector<UPrimitiveComponent*> Proxies;
    // Sounds started by replay.
    std::vector<UAudioComponent*> PlayingSounds;
    USkeletalMesh* SuitMesh = nullptr;    // the marker-suit body worn on the set
    USkeletalMesh* CostumeMesh = nullptr; // the costume body shown in the film
    UMaterialInterface* SuitMaterial = nullptr;
    UMaterialInterface* CostumeCloth = nullptr;
    UMaterialInterface* CivilianSuit = nullptr;
    USkeletalMesh* CivilianMesh = nullptr;

private:
    // Appends Object to Retained unless it is listed already.
    void Retain(UObject* Object);
    // The key of a track at FilmTime: the last with Time <= FilmTime, -1 when none.
    static int32_t FindKeyAt(const FRBLTakeTrack& Track, float FilmTime);
    void DestroyProxy(UPrimitiveComponent* Proxy);

    // What an object records as (a primitive's kind, a dynamic material, nothing) and whether an
    // actor's components are recorded, found once per class.
    std::uint8_t GetRecordKind(const UObject& Object);
    std::uint8_t GetOwnerClass(const AActor& Actor);
    static bool IsRecordableOwnerOfClass(const AActor& Actor, std::uint8_t OwnerClass);
    // RecordComponent with the component's record kind known; TrackHint (may be null) is the
    // component's TrackIndex entry, -1 when not looked up yet, and is kept up to date. True when
    // recording the component again adds nothing until its revision changes.
    bool RecordComponentOfKind(UPrimitiveComponent* Component, float Time, bool bHeld, std::uint8_t Kind,
                               std::int32_t* TrackHint);

    std::unique_ptr<FRBLTakeData> Take;
    std::unordered_set<const UObject*> RetainedSet;
    std::unordered_map<const UClass*, std::uint8_t> KindByClass;
    std::unordered_map<const UClass*, std::uint8_t> OwnerByClass;
    std::vector<FTransform> InstanceScratch; // a seek's instance transforms
    FRBLTakeKey KeyScratch;                  // a key being recorded (its arrays reused)
};
