// The take cache's recorder: the sampler, frames, component keys, particle snapshots and the
// post-production effect tracks.
#include "Takes/RBLTakeCache.h"

#include "Takes/RBLTakeData.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLStatics.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLSliceDebris.h"

#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/ProceduralMeshComponent.h"

#include "World/Class.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/SkinnedMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <algorithm>

namespace
{
constexpr float SampleSeconds = 1.f / 90.f;
// Used in generated levels once the film passes LongTakeFilmSeconds: a third of the usual number
// of frames.
constexpr float LongTakeSampleSeconds = 1.f / 30.f;
constexpr float LongTakeFilmSeconds = 75.f;
// Film time is a float sum of scaled frame times: a frame one interval after the last may land a
// rounding error short of it. Such a frame is taken.
constexpr float IntervalSlack = 0.999f;
constexpr float EffectStepSeconds = 1.f / 60.f;
// At 1/60 s a step this caps an effect at 10 seconds. Step 0 is recorded too, so there are at most
// 601 simulated keys.
constexpr int32_t EffectMaxSteps = 600;
constexpr int32_t ReservedKeys = 128;
// A component with this tag is recorded whatever its owner is.
const FName HeldTag("RBLRecordHeld");

// What a component records as.
enum ERecordKind : std::uint8_t
{
    // Must stay 0: a class new to the kind cache starts at zero, which has to read as not yet
    // classified.
    KindUnknown = 0,
    // A primitive of none of the kinds below. AssetOf gives null for it, so it gets no track.
    KindNone,
    KindStatic,
    KindInstanced,
    KindSkinned,
    KindParticles,
    KindProcedural,
    // From here on the kinds are not primitives. RecordFrame skips them with a single >= test
    // before it casts to UPrimitiveComponent, so a new primitive kind belongs above this one.
    KindNotPrimitive,    // any other object
    KindDynamicMaterial, // a dynamic material instance
};

std::uint8_t ClassifyComponent(const UPrimitiveComponent& Component);

// What an object records as: a primitive's kind, a dynamic material, or nothing of note.
std::uint8_t ClassifyObject(const UObject& Object)
{
    if (const auto* Primitive = dynamic_cast<const UPrimitiveComponent*>(&Object))
    {
        return ClassifyComponent(*Primitive);
    }
    return dynamic_cast<const UMaterialInstanceDynamic*>(&Object) ? KindDynamicMaterial : KindNotPrimitive;
}

std::uint8_t ClassifyComponent(const UPrimitiveComponent& Component)
{
    // Tested before the static mesh because an instanced component is a static mesh component as
    // well. In the other order it would be taken for a plain static mesh and its instances lost.
    if (dynamic_cast<const UInstancedStaticMeshComponent*>(&Component))
    {
        return KindInstanced;
    }
    if (dynamic_cast<const UStaticMeshComponent*>(&Component))
    {
        return KindStatic;
    }
    if (dynamic_cast<const USkinnedMeshComponent*>(&Component))
    {
        return KindSkinned;
    }
    if (dynamic_cast<const UParticleSystemComponent*>(&Component))
    {
        return KindParticles;
    }
    if (dynamic_cast<const UProceduralMeshComponent*>(&Component))
    {
        return KindProcedural;
    }
    return KindNone;
}

// The asset of a component of a known kind (the casts are the kind's).
UObject* AssetOf(const UPrimitiveComponent& Component, std::uint8_t Kind)
{
    // The casts are unchecked, so Kind has to be what ClassifyComponent gives for this very
    // component.
    switch (Kind)
    {
    case KindStatic:
    case KindInstanced:
        return static_cast<const UStaticMeshComponent&>(Component).GetStaticMesh();
    case KindSkinned:
        return static_cast<const USkinnedMeshComponent&>(Component).GetSkeletalMeshAsset();
    case KindParticles:
        return static_cast<const UParticleSystemComponent&>(Component).GetTemplate();
    case KindProcedural:
    {
        // A procedural mesh has no asset of its own, so the class's default object takes that
        // place and keeps the result from being null. All procedural meshes therefore share one
        // asset, and the geometry serial tells a changed mesh apart.
        UClass* Class = StaticClass<UProceduralMeshComponent>();
        return Class ? Class->GetDefaultObject() : nullptr;
    }
    default:
        return nullptr;
    }
}

// Byte estimate of each record (from the arrays' capacities).
std::int64_t KeyBytes(const FRBLTakeKey& Key)
{
    // Capacities are counted because they are what the arrays occupy. With capacities of 60 bones,
    // 60 visibility bytes and 2 materials without parameters, a key comes to 144 + 2880 + 60 + 80
    // = 3164 bytes.
    std::int64_t Bytes = 144 + 48 * static_cast<std::int64_t>(Key.Bones.capacity()) +
                         48 * static_cast<std::int64_t>(Key.Instances.capacity()) +
                         static_cast<std::int64_t>(Key.BoneVisibility.capacity()) +
                         40 * static_cast<std::int64_t>(Key.Materials.capacity());
    for (const FRBLMaterialSnapshot& Slot : Key.Materials)
    {
        Bytes += 36 * static_cast<std::int64_t>(Slot.Scalars.capacity()) +
                 48 * static_cast<std::int64_t>(Slot.Vectors.capacity());
    }
    return Bytes;
}

std::int64_t SectionBytes(const FProcMeshSection& Section)
{
    return 152 * static_cast<std::int64_t>(Section.ProcVertexBuffer.capacity()) +
           4 * static_cast<std::int64_t>(Section.ProcIndexBuffer.capacity());
}

std::int64_t EmitterBytes(const FRBLEmitterState& State)
{
    return 432 + static_cast<std::int64_t>(State.ParticleData.capacity()) +
           static_cast<std::int64_t>(State.InstanceData.capacity()) +
           2 * static_cast<std::int64_t>(State.ParticleIndices.capacity());
}

bool HasSections(const UProceduralMeshComponent& Mesh)
{
    for (int32_t Index = 0; Index < Mesh.GetNumSections(); ++Index)
    {
        const FProcMeshSection* Section = Mesh.GetProcMeshSection(Index);
        // A section may be absent or have no vertices. One section with vertices is enough.
        if (Section && !Section->ProcVertexBuffer.empty())
        {
            return true;
        }
    }
    return false;
}

// Whether a component counts as shown: visible, not hidden in game, its owner not hidden, and
// with something to show (instances, sections, live particles).
bool IsShown(const UPrimitiveComponent& Component, std::uint8_t Kind)
{
    if (!Component.ShouldRender())
    {
        return false;
    }
    switch (Kind)
    {
    case KindInstanced:
        return static_cast<const UInstancedStaticMeshComponent&>(Component).GetInstanceCount() > 0;
    case KindProcedural:
        return HasSections(static_cast<const UProceduralMeshComponent&>(Component));
    case KindParticles:
        return static_cast<const UParticleSystemComponent&>(Component).GetNumActiveParticles() > 0;
    default:
        return true;
    }
}

std::uint64_t GeometrySerialOf(const UPrimitiveComponent& Component, std::uint8_t Kind)
{
    // The constant 0 for other kinds makes their geometry compare equal each time, so for them a
    // change of asset alone ends a track.
    return Kind == KindProcedural ? static_cast<const UProceduralMeshComponent&>(Component).GetGeometrySerial() : 0;
}

// Whether an unchanged revision means an unchanged key: no bones, instances or particles, and no
// dynamic material whose parameters could move without the component noticing.
bool IsRevisionEnough(std::uint8_t Kind, const FRBLTakeKey& Key, bool bDynamicMaterials)
{
    if (Kind == KindParticles)
    {
        return false;
    }
    // A hidden key holds nothing that could move unnoticed, so its revision is enough even for a
    // skinned or instanced component.
    return !Key.bVisible || (Key.Bones.empty() && Key.Instances.empty() && !bDynamicMaterials);
}

void CopyParameters(const UMaterialInstanceDynamic& Dynamic, FRBLMaterialSnapshot& Slot)
{
    const FMaterialParameterSet& Overrides = Dynamic.GetOverrides();
    // Values are appended, so the caller must hand in a slot with both arrays empty. They are
    // copied by value because the material can change again before the next key.
    Slot.Scalars.reserve(Overrides.Scalars.size());
    for (const auto& [Name, Value] : Overrides.Scalars)
    {
        Slot.Scalars.push_back({Name, Value});
    }
    Slot.Vectors.reserve(Overrides.Vectors.size());
    for (const auto& [Name, Value] : Overrides.Vectors)
    {
        Slot.Vectors.push_back({Name, Value});
    }
}

bool IsEnemyBody(const UPrimitiveComponent& Component)
{
    const auto* Enemy = dynamic_cast<const ARBLEnemy*>(Component.GetOwner());
    // Only the component the enemy names as its body counts, not others it owns.
    return Enemy && Enemy->Body == &Component;
}
} // namespace

namespace
{
bool IsSameRotation(const FTransform3f& A, const FTransform3f& B)
{
    // Exact comparison, without a tolerance: a key may be dropped only if it would repeat the last
    // one. Both signs are tried because a negated quaternion is the same rotation.
    const bool bSame = A.RotationX == B.RotationX && A.RotationY == B.RotationY && A.RotationZ == B.RotationZ &&
                       A.RotationW == B.RotationW;
    const bool bNegated = A.RotationX == -B.RotationX && A.RotationY == -B.RotationY && A.RotationZ == -B.RotationZ &&
                          A.RotationW == -B.RotationW;
    return bSame || bNegated;
}
} // namespace

bool RBLIsTakeKeyUnchanged(const FRBLTakeKey& Key, const FRBLTakeKey& Last)
{
    // Bones or instances count as a change without being compared, since comparing them would cost
    // about as much as keeping them. Time is left out on purpose: it differs between any two keys
    // and would make this test useless.
    if (!Key.Instances.empty() || !Key.Bones.empty() || Key.bVisible != Last.bVisible ||
        Key.Transform.Translation != Last.Transform.Translation || Key.Transform.Scale3D != Last.Transform.Scale3D ||
        !IsSameRotation(Key.Transform, Last.Transform) || Key.Materials.size() != Last.Materials.size())
    {
        return false;
    }
    for (size_t Slot = 0; Slot < Key.Materials.size(); ++Slot)
    {
        const FRBLMaterialSnapshot& A = Key.Materials[Slot];
        // A slot with overridden parameters also counts as a change, even if its values are the
        // same as before.
        if (A.Material != Last.Materials[Slot].Material || !A.Scalars.empty() || !A.Vectors.empty())
        {
            return false;
        }
    }
    return true;
}

UObject* ARBLTakeCache::GetComponentAsset(const UPrimitiveComponent* Component)
{
    return Component ? AssetOf(*Component, ClassifyComponent(*Component)) : nullptr;
}

std::uint8_t ARBLTakeCache::GetRecordKind(const UObject& Object)
{
    const UClass* Class = Object.GetClass();
    if (!Class)
    {
        return ClassifyObject(Object);
    }
    // The kind is found once per class and shared by its objects, which spares the chain of casts
    // for each component and material. A new entry starts at KindUnknown. ClassifyObject does not
    // touch this map, so the reference stays valid across the call.
    std::uint8_t& Kind = KindByClass[Class];
    if (Kind == KindUnknown)
    {
        Kind = ClassifyObject(Object);
    }
    return Kind;
}

namespace
{
// What an actor's class says about recording its components.
enum EOwnerClass : std::uint8_t
{
    OwnerUnknown,
    OwnerSceneActor, // per instance (bTracked)
    OwnerAlways,
    OwnerNever
};
} // namespace

std::uint8_t ARBLTakeCache::GetOwnerClass(const AActor& Actor)
{
    const UClass* Class = Actor.GetClass();
    const auto Classify = [&Actor]
    {
        // Scene actors are picked out before IsRecordableOwner is asked, because its answer for
        // them is bTracked. That flag belongs to one actor and must not be cached for its whole
        // class.
        if (dynamic_cast<const ARBLSceneActor*>(&Actor))
        {
            return OwnerSceneActor;
        }
        return IsRecordableOwner(&Actor) ? OwnerAlways : OwnerNever;
    };
    if (!Class)
    {
        return Classify();
    }
    std::uint8_t& Known = OwnerByClass[Class];
    if (Known == OwnerUnknown)
    {
        Known = Classify();
    }
    return Known;
}

bool ARBLTakeCache::IsRecordableOwnerOfClass(const AActor& Actor, std::uint8_t OwnerClass)
{
    // The cast is unchecked, so OwnerClass must come from GetOwnerClass for this actor. bTracked
    // is read afresh on each call, so switching it takes effect at the next recorded frame.
    return OwnerClass == OwnerSceneActor ? static_cast<const ARBLSceneActor&>(Actor).bTracked
                                         : OwnerClass == OwnerAlways;
}

bool ARBLTakeCache::IsRecordableOwner(const AActor* Actor)
{
    if (const auto* Piece = dynamic_cast<const ARBLSceneActor*>(Actor))
    {
        return Piece->bTracked;
    }
    return dynamic_cast<const ARBLProjectile*>(Actor) || dynamic_cast<const ARBLShellPool*>(Actor) ||
           dynamic_cast<const ARBLSliceDebris*>(Actor) || dynamic_cast<const ARBLDoor*>(Actor);
}

bool ARBLTakeCache::IsTakeComplete() const
{
    return Take->bComplete;
}

// Decides whether this tick becomes a recorded frame. While the phase is Action, frames are taken
// at the sampling interval. On Wrapped, one last frame is taken, the log is handed over and
// recording stops. Any other phase stops it at once.
void ARBLTakeCache::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    UWorld* World = GetWorld();
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    FRBLTakeData& Data = *Take;
    if (!GameMode || !Data.bRecording)
    {
        return;
    }
    const bool bWrapped = GameMode->Phase == ERBLPhase::Wrapped;
    if (GameMode->Phase != ERBLPhase::Action && !bWrapped)
    {
        // Cut to Failed or to the edit: the take ends here, never complete.
        Data.bRecording = false;
        return;
    }

    float Interval = GameMode->bGeneratedLevel && GameMode->FilmSeconds > LongTakeFilmSeconds ? LongTakeSampleSeconds
                                                                                              : SampleSeconds;
    const double Fill = static_cast<double>(Data.BytesUsed) / static_cast<double>(RBLTakeByteBudget);
    // Sampling thins out as the budget fills, so a long take loses smoothness before it overflows.
    // At 60% full, 1/90 s becomes 1/45 s. At 95% in a long generated level, 1/30 s becomes 16/30
    // s, about half a second.
    Interval *= Fill > 0.93 ? 16.f : Fill > 0.85 ? 8.f : Fill > 0.7 ? 4.f : Fill > 0.5 ? 2.f : 1.f;
    // The first frame and the wrapping frame skip the interval test, so the take has a frame at
    // its start and at its very end.
    if (!bWrapped && !Data.FrameTimes.empty() && GameMode->FilmTime - Data.FrameTimes.back() < Interval * IntervalSlack)
    {
        return;
    }

    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        GameMode->RecordLeadSample(Pawn);
    }
    float FrameTime = GameMode->FilmTime;
    // The first frame is pinned to time 0, whatever the film clock says by then, and the first
    // lead sample with it, so that both begin together. This is why the lead sample is taken
    // before this point.
    if (Data.FrameTimes.empty())
    {
        FrameTime = 0.f;
        if (!GameMode->LiveLog.LeadTrack.empty())
        {
            GameMode->LiveLog.LeadTrack.front().FilmTime = 0.f;
        }
    }
    RecordFrame(FrameTime);

    if (bWrapped)
    {
        Data.bRecording = false;
        // One frame spans no time, so at least two are needed. A take that overflowed lost its
        // later frames and does not count as complete.
        Data.bComplete = !Data.bOverflow && Data.FrameTimes.size() >= 2;
        FRBLTakeLog& Live = GameMode->LiveLog;
        Live.FilmLength = GameMode->FilmTime;
        // The live arrays are moved, not copied, and then cleared, since a moved-from vector is
        // not promised to be empty. This must follow the last lead sample and the last frame.
        GameMode->TakeLog.LeadTrack = std::move(Live.LeadTrack);
        GameMode->TakeLog.Events = std::move(Live.Events);
        Live.LeadTrack.clear();
        Live.Events.clear();
        GameMode->TakeLog.FilmLength = GameMode->FilmTime;
    }
}

// Works in two passes. The first walks the actors and adds keys for components that may have
// changed, using cached kinds, track indices and revisions to skip the rest. The second ends the
// tracks of components the first did not reach because they are gone or show something else.
void ARBLTakeCache::RecordFrame(float FilmTime)
{
    FRBLTakeData& Data = *Take;
    UWorld* World = GetWorld();
    if (Data.bOverflow || !World)
    {
        return;
    }
    Data.FrameTimes.push_back(FilmTime);

    // The world's actor list may grow while components are recorded (nothing spawns here, but stay
    // safe): walk it by index.
    const std::vector<AActor*>& Actors = World->GetActorList();
    for (size_t ActorIndex = 0; ActorIndex < Actors.size(); ++ActorIndex)
    {
        AActor* Actor = Actors[ActorIndex];
        // The cache skips itself, so components it owns are not recorded back into the take.
        if (Actor == this || !IsValid(Actor))
        {
            continue;
        }
        if (Data.RecordedActors.size() <= ActorIndex)
        {
            Data.RecordedActors.resize(Actors.size());
        }
        // Each component's kind and track, found again only when the actor's components change.
        FRBLRecordedActor& Known = Data.RecordedActors[ActorIndex];
        // Slots follow positions in the actor list, so after a removal a slot can meet a different
        // actor. Then nothing cached in it may be used, and the owner class is looked up again.
        const bool bKnownActor = Known.Actor.Get() == Actor;
        if (!bKnownActor)
        {
            Known.OwnerClass = GetOwnerClass(*Actor);
        }
        // Asked on every frame, since a scene actor's bTracked can change without touching its
        // components.
        const bool bRecordable = IsRecordableOwnerOfClass(*Actor, Known.OwnerClass);
        const std::uint32_t Revision = Actor->GetComponentsRevision();
        const bool bUnchanged = bKnownActor && Known.ComponentsRevision == Revision;
        // The whole actor is skipped here, so any change to what one of its components shows has
        // to move the actor's components revision as well, or it would go unrecorded.
        if (bUnchanged && Known.bSettled && Known.bRecordable == bRecordable &&
            Known.TrackErasures == Data.TrackIndexErasures)
        {
            continue; // nothing it shows changed: every component would add nothing
        }
        const std::vector<UActorComponent*>& Components = Actor->GetComponents();
        bool bSame = bUnchanged;
        // The revision moved, but the list may still hold the same components. Addresses alone
        // don't prove it, as a new component can reuse an old address, so serial numbers are
        // compared too. If all match, the cached kinds and tracks are kept.
        if (!bSame && bKnownActor && Known.Components == Components)
        {
            bSame = true;
            for (size_t Index = 0; bSame && Index < Components.size(); ++Index)
            {
                bSame = !Components[Index] || Components[Index]->GetSerialNumber() == Known.Serials[Index];
            }
        }
        if (!bSame)
        {
            Known.Actor = Actor;
            Known.Components = Components;
            Known.Serials.resize(Components.size());
            Known.Kinds.resize(Components.size());
            for (size_t Index = 0; Index < Components.size(); ++Index)
            {
                UActorComponent* Owned = Components[Index];
                Known.Serials[Index] = Owned ? Owned->GetSerialNumber() : 0;
                Known.Kinds[Index] = Owned ? GetRecordKind(*Owned) : std::uint8_t{KindNotPrimitive};
            }
            // -1 means no track is known yet. RecordComponentOfKind then looks in the index and
            // fills the entry in.
            Known.Tracks.assign(Components.size(), -1);
            Known.Settled.assign(Components.size(), 0);
            Known.SettledRevisions.resize(Components.size());
            Known.TrackErasures = Data.TrackIndexErasures;
        }
        else if (Known.TrackErasures != Data.TrackIndexErasures || Known.bRecordable != bRecordable)
        {
            // An entry went by another way than this walk (which keeps its own hints): look again.
            Known.Tracks.assign(Components.size(), -1);
            // If the actor has just become recordable, components settled as ignored have to be
            // looked at again. The track indices are dropped as well, since they may point at
            // tracks that have ended.
            Known.Settled.assign(Components.size(), 0);
            Known.TrackErasures = Data.TrackIndexErasures;
        }
        bool bSettled = true;
        for (size_t Index = 0; Index < Known.Components.size(); ++Index)
        {
            UActorComponent* Owned = Known.Components[Index];
            const std::uint8_t Kind = Known.Kinds[Index];
            // Passing the kind test is what makes the cast below valid. Components skipped here do
            // not keep the actor from settling.
            if (!Owned || Kind >= KindNotPrimitive || !IsValid(Owned) || !Owned->IsRegistered())
            {
                continue;
            }
            auto* Component = static_cast<UPrimitiveComponent*>(Owned);
            const std::uint32_t ComponentRevision = Component->GetRevision();
            if (Known.Settled[Index] && Known.SettledRevisions[Index] == ComponentRevision)
            {
                continue;
            }
            const bool bHeld = !Component->ComponentTags.empty() && Component->ComponentHasTag(HeldTag);
            // Particle components are recorded whatever their owner. The other kinds need the tag
            // or a recordable owner.
            if (bHeld || bRecordable || Kind == KindParticles)
            {
                // Particles move on without a change of revision.
                const bool bDone = RecordComponentOfKind(Component, FilmTime, bHeld, Kind, &Known.Tracks[Index]) &&
                                   Kind != KindParticles;
                Known.Settled[Index] = bDone;
                Known.SettledRevisions[Index] = ComponentRevision;
                bSettled = bSettled && bDone;
            }
            else
            {
                // Nothing to record, so it counts as settled until its revision moves or the actor
                // becomes recordable.
                Known.Settled[Index] = 1;
                Known.SettledRevisions[Index] = ComponentRevision;
            }
        }
        // Stores the revision read before the walk, so a change made during it is still noticed at
        // the next frame.
        Known.ComponentsRevision = Revision;
        Known.bSettled = bSettled;
        Known.bRecordable = bRecordable;
    }

    // Components that vanished, or now show another asset or other geometry, end their track.
    for (FRBLTakeTrack& Track : Data.Tracks)
    {
        // A track needs no end if it is already hidden or got a key in this frame. The times can
        // be compared exactly because the key copied the same FilmTime. Effect tracks have no
        // component, but they end in a hidden key and so stop here.
        if (Track.Keys.empty() || !Track.Keys.back().bVisible || Track.Keys.back().Time == FilmTime)
        {
            continue;
        }
        const UPrimitiveComponent* Component = Track.Component.Get();
        if (Component && Track.bRevisionKnown && Track.LastRevision == Component->GetRevision() &&
            Component->IsRegistered())
        {
            continue; // the same asset and geometry as when last recorded
        }
        // The null test comes first, as the later ones use the component. The hidden key keeps the
        // last visible key from holding for the rest of the take.
        if (!Component || !Component->IsRegistered() || AssetOf(*Component, Track.RecordKind) != Track.Asset ||
            GeometrySerialOf(*Component, Track.RecordKind) != Track.GeometrySerial)
        {
            FRBLTakeKey Hidden;
            Hidden.Time = FilmTime;
            Track.Keys.push_back(std::move(Hidden));
            // If the component returns with its old revision, the early exit in
            // RecordComponentOfKind must not fire, or the track would stay hidden.
            Track.bRevisionKnown = false;
        }
    }

    // Tested after the frame, so the frame that crosses the budget is stored whole and the next
    // one is refused.
    if (Data.BytesUsed > RBLTakeByteBudget)
    {
        Data.bOverflow = true;
    }
}

void ARBLTakeCache::RecordComponent(UPrimitiveComponent* Component, float Time, bool bHeld)
{
    if (Component)
    {
        RecordComponentOfKind(Component, Time, bHeld, GetRecordKind(*Component), nullptr);
    }
}

// Brings one component's track up to date and adds a key if something changed. True means the
// component can be skipped until its revision moves; false means it has to be looked at in every
// frame. TrackHint may be null. If given, it holds the track index found last time, or -1, and is
// kept current here.
bool ARBLTakeCache::RecordComponentOfKind(UPrimitiveComponent* Component, float Time, bool bHeld, std::uint8_t Kind,
                                          std::int32_t* TrackHint)
{
    FRBLTakeData& Data = *Take;
    FRBLTakeTrack* Track = nullptr;
    std::int32_t Current = TrackHint ? *TrackHint : -1;
    if (Current >= 0 && !(Data.Tracks[static_cast<size_t>(Current)].Component == Component))
    {
        Current = -1; // another component at the same address
    }
    if (Current < 0)
    {
        const auto Found = Data.TrackIndex.find(TWeakObjectPtr<UPrimitiveComponent>(Component));
        Current = Found != Data.TrackIndex.end() ? Found->second : -1;
        if (TrackHint)
        {
            *TrackHint = Current;
        }
    }
    // Nothing the component shows changed since its last key, and that key would be matched again:
    // nothing to do (a change of asset or geometry changes the revision too).
    if (Current >= 0)
    {
        FRBLTakeTrack& Known = Data.Tracks[static_cast<size_t>(Current)];
        if (Known.bRevisionKnown && Known.LastRevision == Component->GetRevision())
        {
            return true;
        }
    }
    UObject* Asset = AssetOf(*Component, Kind);
    // If the component had a track, the second pass of RecordFrame ends it, because the null asset
    // no longer equals the track's.
    if (!Asset)
    {
        return true; // a new asset changes the revision
    }
    const std::uint64_t Geometry = GeometrySerialOf(*Component, Kind);
    if (Current >= 0)
    {
        FRBLTakeTrack& Old = Data.Tracks[static_cast<size_t>(Current)];
        if (Old.Asset == Asset && Old.GeometrySerial == Geometry)
        {
            Track = &Old;
        }
        else
        {
            // Another asset (or a procedural mesh cut or rebuilt): the old track ends here.
            if (!Old.Keys.empty() && Old.Keys.back().bVisible)
            {
                FRBLTakeKey Hidden;
                Hidden.Time = Time;
                Old.Keys.push_back(std::move(Hidden));
            }
            Old.bRevisionKnown = false;
            // Only the index entry goes. The old track stays in the take with its keys, and a new
            // one is started below if the component is visible. The counter tells other holders of
            // track indices to look theirs up again.
            Data.TrackIndex.erase(TWeakObjectPtr<UPrimitiveComponent>(Component));
            ++Data.TrackIndexErasures;
            if (TrackHint)
            {
                *TrackHint = -1;
            }
        }
    }

    const bool bVisible = IsShown(*Component, Kind);
    if (Track && !Track->Keys.empty() && !bVisible && !Track->Keys.back().bVisible)
    {
        // An invisible component adds nothing while it stays invisible.
        Track->LastRevision = Component->GetRevision();
        Track->bRevisionKnown = IsRevisionEnough(Kind, Track->Keys.back(), false);
        return Track->bRevisionKnown;
    }
    if (!Track)
    {
        // A track starts when its component is first shown, so its first key can lie well after
        // time 0.
        if (!bVisible)
        {
            return true; // showing it changes the revision
        }
        // Growing the array can move every track, so no reference or pointer to a track from
        // before this line may be used after it. Indices stay good.
        Data.Tracks.emplace_back();
        Track = &Data.Tracks.back();
        Data.TrackIndex[TWeakObjectPtr<UPrimitiveComponent>(Component)] =
            static_cast<std::int32_t>(Data.Tracks.size() - 1);
        if (TrackHint)
        {
            *TrackHint = static_cast<std::int32_t>(Data.Tracks.size() - 1);
        }
        Track->Component = Component;
        Track->Asset = Asset;
        Track->bHeld = bHeld;
        Track->bCastShadow = Component->CastShadow;
        Track->bInstanced = Kind == KindInstanced;
        Track->bEnemyBody = IsEnemyBody(*Component);
        Track->GeometrySerial = Geometry;
        Track->RecordKind = Kind;
        Track->Keys.reserve(ReservedKeys);
        Retain(Asset);
        if (Kind == KindProcedural)
        {
            const auto& Procedural = static_cast<const UProceduralMeshComponent&>(*Component);
            // The sections are copied once per track, since the mesh may be cut later. A cut
            // changes the geometry serial, which starts a new track with its own copy, so the keys
            // need not carry geometry.
            Track->Sections.reserve(static_cast<size_t>(Procedural.GetNumSections()));
            for (int32_t Index = 0; Index < Procedural.GetNumSections(); ++Index)
            {
                Track->Sections.push_back(*Procedural.GetProcMeshSection(Index));
                Data.BytesUsed += SectionBytes(Track->Sections.back());
            }
        }
    }

    // The bones or instances the key carries when visible: such a key always adds, and so does a
    // hidden key here (it follows a shown one).
    const std::vector<FTransform>* Transforms = nullptr;
    if (Kind == KindInstanced)
    {
        Transforms = &static_cast<const UInstancedStaticMeshComponent&>(*Component).GetInstanceTransforms();
    }
    else if (Kind == KindSkinned)
    {
        Transforms = &static_cast<const USkinnedMeshComponent&>(*Component).GetComponentSpaceTransforms();
    }
    // The first key of a track must be built in place: with no earlier key, Last is null, and the
    // comparison further down dereferences it.
    const bool bAdds = Track->Keys.empty() || Kind == KindParticles ||
                       (Transforms && !Transforms->empty()); // mutants: skip (how the key is built, not what it holds)
    // A key that surely adds is built in place, its arrays at their exact size. Any other is built
    // in the scratch key, whose arrays keep their room between components: a key that adds nothing
    // costs no allocation, one that adds is copied to its exact size.
    FRBLTakeKey& Key = bAdds ? Track->Keys.emplace_back() : KeyScratch;
    // The in-place key is already in the array, so the previous one is second to last. With five
    // keys before, the size is 6 or 5 and the index is 4 both ways. For a first key the
    // subtraction wraps round, but Last is null then and the index goes unused. Last is taken
    // after the insertion because growth moves the keys.
    const size_t LastIndex = Track->Keys.size() - (bAdds ? 2 : 1);
    const FRBLTakeKey* Last = Track->Keys.size() > (bAdds ? 1u : 0u) ? &Track->Keys[LastIndex] : nullptr;
    Key.Time = Time;
    Key.Transform = FTransform3f(Component->GetComponentTransform());
    Key.bVisible = bVisible;
    // The scratch key still holds the previous component's data, so each array is emptied before
    // use. Clearing keeps its room.
    Key.Bones.clear();
    Key.Instances.clear();
    Key.BoneVisibility.clear();
    Key.ParticleState = -1;
    // Materials are cleared outright only for a hidden key. For a visible one the slots are reused
    // below, so their parameter arrays keep their room too.
    if (!bVisible)
    {
        Key.Materials.clear();
    }
    bool bDynamicMaterials = false;
    if (bVisible)
    {
        if (Transforms)
        {
            std::vector<FTransform3f>& Into = Kind == KindInstanced ? Key.Instances : Key.Bones;
            Into.resize(Transforms->size());
            for (size_t Index = 0; Index < Into.size(); ++Index)
            {
                Into[Index] = FTransform3f((*Transforms)[Index]);
            }
        }
        else if (Kind == KindParticles)
        {
            Key.ParticleState = RecordParticleState(static_cast<UParticleSystemComponent*>(Component),
                                                    Track->ParticleSnapshots, Data.BytesUsed);
        }
        const int32_t Slots = Component->GetNumMaterials();
        // A negative slot count would turn into a huge size without the lower bound.
        Key.Materials.resize(static_cast<size_t>(std::max(Slots, 0)));
        for (int32_t Slot = 0; Slot < Slots; ++Slot)
        {
            FRBLMaterialSnapshot& Snapshot = Key.Materials[static_cast<size_t>(Slot)];
            Snapshot.Scalars.clear();
            Snapshot.Vectors.clear();
            Snapshot.Material = Component->GetMaterial(Slot);
            if (Snapshot.Material && GetRecordKind(*Snapshot.Material) == KindDynamicMaterial)
            {
                CopyParameters(static_cast<const UMaterialInstanceDynamic&>(*Snapshot.Material), Snapshot);
                bDynamicMaterials = true;
            }
            // A material is retained when it differs from the same slot of the previous key, not
            // once per frame. With no previous key, every slot's material is.
            const bool bSameAsLast = Last && static_cast<size_t>(Slot) < Last->Materials.size() &&
                                     Last->Materials[static_cast<size_t>(Slot)].Material == Snapshot.Material;
            if (!bSameAsLast)
            {
                Retain(Snapshot.Material);
            }
        }
    }

    // Remembered even if the key turns out to add nothing, so that the next call can leave early
    // when this revision is enough.
    Track->LastRevision = Component->GetRevision();
    Track->bRevisionKnown = IsRevisionEnough(Kind, Key, bDynamicMaterials);
    if (!bAdds)
    {
        if (RBLIsTakeKeyUnchanged(Key, *Last))
        {
            return Track->bRevisionKnown;
        }
        // Copied, not moved: moving would take away the arrays the scratch key is meant to keep.
        Track->Keys.push_back(Key);
    }
    Data.BytesUsed += KeyBytes(Track->Keys.back());
    return Track->bRevisionKnown;
}

// Appends one snapshot on every call, even for a null component or with no live particles, so the
// returned index is always valid for Snapshots. Bytes grows by the emitters stored.
int32_t ARBLTakeCache::RecordParticleState(UParticleSystemComponent* Component,
                                           std::vector<FRBLParticleSnapshot>& Snapshots, std::int64_t& Bytes)
{
    // Particles simulate on the game thread here: there is no pending work to wait for.
    Snapshots.emplace_back();
    FRBLParticleSnapshot& Snapshot = Snapshots.back();
    if (!Component)
    {
        return static_cast<int32_t>(Snapshots.size() - 1);
    }
    for (const std::unique_ptr<FParticleEmitterInstance>& Instance : Component->EmitterInstances)
    {
        if (!Instance || Instance->ActiveParticles <= 0 || Instance->ParticleData.empty())
        {
            continue;
        }
        FRBLEmitterState State;
        // Emitters without particles are left out, so the position in the snapshot is not the
        // emitter's own index, and that has to be stored.
        State.EmitterIndex = Instance->EmitterIndex;
        State.ActiveParticles = Instance->ActiveParticles;
        State.ParticleStride = Instance->ParticleStride;
        State.MaxActiveParticles = Instance->MaxActiveParticles;
        State.LODIndex = Instance->CurrentLODLevelIndex;
        State.bEnabled = Instance->bEnabled;
        State.LastDeltaTime = Instance->LastDeltaTime;
        State.Location = Instance->Location;
        State.EmitterToSimulation = Instance->EmitterToSimulation;
        State.SimulationToWorld = Instance->SimulationToWorld;
        State.ParticleBounds = Instance->ParticleBounds;
        // The buffers are copied whole, since the next simulation step overwrites them in place.
        State.ParticleData = Instance->ParticleData;
        State.ParticleIndices = Instance->ParticleIndices;
        State.InstanceData = Instance->InstanceData;
        // Must come before the move, which would leave the state's arrays with no capacity to
        // count.
        Bytes += EmitterBytes(State);
        Snapshot.Emitters.push_back(std::move(State));
    }
    return static_cast<int32_t>(Snapshots.size() - 1);
}

// Adds an effect to a take after the fact: a temporary component is run through its whole life at
// once, each step is stored as a key, and the component is destroyed. Returns the new track's
// index, or -1 without a template or component.
int32_t ARBLTakeCache::AddEffectTrack(UParticleSystem* Template, const FVector& Location, float FilmTime)
{
    if (!Template)
    {
        return -1;
    }
    UParticleSystemComponent* Effect = NewObject<UParticleSystemComponent>(this);
    if (!Effect)
    {
        return -1;
    }
    // Kept from starting by itself, so that the simulation begins at ActivateSystem, with template
    // and place already set.
    Effect->SetAutoActivate(false);
    Effect->SetTemplate(Template);
    Effect->SetWorldLocation(Location);
    AddInstanceComponent(Effect);
    Effect->RegisterComponent();
    // The component is hidden while it runs, so the keys take their visibility from the live
    // particle count and not from the component.
    Effect->SetVisibility(false);
    Effect->ActivateSystem();

    FRBLTakeData& Data = *Take;
    Data.Tracks.emplace_back();
    const int32_t TrackIndex = static_cast<int32_t>(Data.Tracks.size() - 1);
    {
        FRBLTakeTrack& Track = Data.Tracks.back();
        Track.Asset = Template;
        Track.bEffect = true;
    }
    Retain(Template);
    const std::int64_t BytesBefore = Data.BytesUsed;

    for (int32_t Step = 0;; ++Step)
    {
        // Step 0 stores the state right after activation, before any time has passed.
        if (Step > 0)
        {
            Effect->TickComponent(EffectStepSeconds, LEVELTICK_All, nullptr);
        }
        FRBLTakeTrack& Track = Data.Tracks[static_cast<size_t>(TrackIndex)];
        FRBLTakeKey Key;
        // Worked out from the step number instead of a running sum, so rounding errors do not pile
        // up. An effect at 10 s has step 30 at 10.5 s.
        Key.Time = FilmTime + static_cast<float>(Step) / 60.f;
        Key.Transform = FTransform3f(FTransform(Location));
        Key.ParticleState = RecordParticleState(Effect, Track.ParticleSnapshots, Data.BytesUsed);
        Key.bVisible = Effect->GetNumActiveParticles() > 0;
        Data.BytesUsed += KeyBytes(Key);
        Track.Keys.push_back(std::move(Key));
        // Completion is ignored for steps 0 and 1, which gives the system time to emit something,
        // so at least three steps are stored. The step limit ends effects that never complete,
        // such as looping ones.
        if (!((Step <= 1 || !Effect->HasCompleted()) && Step + 1 <= EffectMaxSteps))
        {
            break;
        }
    }
    FRBLTakeTrack& Track = Data.Tracks[static_cast<size_t>(TrackIndex)];
    FRBLTakeKey End;
    // A key with default values hides the effect one step after its last state. Without it an
    // effect cut off at the limit would stay frozen on screen.
    End.Time = Track.Keys.back().Time + EffectStepSeconds;
    Track.Keys.push_back(std::move(End));

    Effect->DestroyComponent();
    // Remembered so that RemoveEffectTrack can give back what the simulated steps added.
    Track.TrackBytes = Data.BytesUsed - BytesBefore;
    BuildPlaybackProxies();
    return TrackIndex;
}

void ARBLTakeCache::RemoveEffectTrack(int32_t TrackIndex)
{
    FRBLTakeData& Data = *Take;
    if (TrackIndex < 0 || TrackIndex >= static_cast<int32_t>(Data.Tracks.size()))
    {
        return;
    }
    FRBLTakeTrack& Track = Data.Tracks[static_cast<size_t>(TrackIndex)];
    // Recorded tracks cannot be removed this way. The enabled test makes a second call do nothing,
    // so the bytes are subtracted once.
    if (!Track.bEffect || !Track.bEnabled)
    {
        return;
    }
    // The track is disabled but keeps its place, because erasing it would shift the indices held
    // by the track index, the recorder's hints and callers.
    Track.bEnabled = false;
    if (Track.Proxy)
    {
        // Taken out of the list before it is destroyed, so the list does not keep a pointer to a
        // dead proxy.
        std::erase(Proxies, Track.Proxy);
        DestroyProxy(Track.Proxy);
        Track.Proxy = nullptr;
    }
    // Swapping with an empty vector frees the memory, which clear would keep.
    std::vector<FRBLParticleSnapshot>().swap(Track.ParticleSnapshots);
    std::vector<FRBLTakeKey>().swap(Track.Keys);
    Data.BytesUsed -= Track.TrackBytes;
    Track.TrackBytes = 0;
}

void ARBLTakeCache::RemoveEffectTracks()
{
    for (size_t Index = 0; Index < Take->Tracks.size(); ++Index)
    {
        // Recorded and already removed tracks return early in there. The array does not shrink, so
        // the loop skips none.
        RemoveEffectTrack(static_cast<int32_t>(Index));
    }
}
