// The take cache's replay: the lead-double bake, replay mode, proxies, seeking, replay sounds and
// the costume rules.
#include "Takes/RBLTakeCache.h"

#include "Takes/RBLCachedPose.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLTakeData.h"

#include "SceneFlow/RBLConsoleVariables.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/ProceduralMeshComponent.h"

#include "Audio/AudioComponent.h"
#include "Audio/AudioStatics.h"

#include "World/InstancedStaticMeshComponent.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/ProcessStatics.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace
{
// "RBLFilmSuits" is read once per process.
int SuitsSwitch = -1; // -1 not read yet, 0 absent, 1 present

// Parses the command line on the first call and answers from SuitsSwitch after that. The
// registered reset puts the value back to -1, so the call following a reset parses again.
bool HasSuitsSwitch()
{
    if (SuitsSwitch < 0)
    {
        SuitsSwitch = FParse::Param(FCommandLine::Get(), "RBLFilmSuits") ? 1 : 0;
        FProcessStatics::RegisterTestReset("RBLFilmSuits", [] { SuitsSwitch = -1; });
    }
    return SuitsSwitch == 1;
}

// Climbs the parent chain to the first material that is not a dynamic instance. A null material,
// or a chain that ends in null, gives null, because the cast fails and the loop stops.
UMaterialInterface* FirstStaticAncestor(UMaterialInterface* Material)
{
    int Guard = 0;
    while (auto* Dynamic = dynamic_cast<UMaterialInstanceDynamic*>(Material))
    {
        Material = Dynamic->GetParent();
        // Bounds the climb, so a chain that loops back on itself still ends. 64 dynamic instances
        // in a row are climbed; the 65th makes the count 65 and gives null.
        if (++Guard > 64)
        {
            return nullptr;
        }
    }
    return Material;
}

// Writes only the parameters the snapshot names; whatever else is set on the instance keeps its
// value. BuildPlaybackProxies uses it for the starting values and SeekTo for those of each key.
void SetParameters(UMaterialInstanceDynamic& Dynamic, const FRBLMaterialSnapshot& Snapshot)
{
    for (const FScalarParameterValue& Scalar : Snapshot.Scalars)
    {
        Dynamic.SetScalarParameterValue(Scalar.ParameterName, Scalar.ParameterValue);
    }
    for (const FVectorParameterValue& Vector : Snapshot.Vectors)
    {
        Dynamic.SetVectorParameterValue(Vector.ParameterName, Vector.ParameterValue);
    }
}

// The replay component for a track, by its asset (null when the track has nothing to replay).
UPrimitiveComponent* MakeProxy(AActor& Owner, const FRBLTakeTrack& Track)
{
    if (auto* Mesh = dynamic_cast<UStaticMesh*>(Track.Asset))
    {
        // Both classes are handled through the static mesh component pointer, so the mesh is set
        // the same way. The instanced one gets its instances later, from the keys, in SeekTo.
        UStaticMeshComponent* Proxy = Track.bInstanced ? NewObject<UInstancedStaticMeshComponent>(&Owner)
                                                       : NewObject<UStaticMeshComponent>(&Owner);
        if (Proxy)
        {
            Proxy->SetStaticMesh(Mesh);
        }
        return Proxy;
    }
    if (dynamic_cast<USkeletalMesh*>(Track.Asset))
    {
        // No mesh is set here: BuildPlaybackProxies picks it, since the costume rules may replace
        // the recorded one.
        return NewObject<URBLCachedPose>(&Owner);
    }
    if (auto* System = dynamic_cast<UParticleSystem*>(Track.Asset))
    {
        UParticleSystemComponent* Proxy = NewObject<UParticleSystemComponent>(&Owner);
        if (Proxy)
        {
            // Activation is left to BuildPlaybackProxies, which starts the system itself once the
            // component is registered.
            Proxy->SetAutoActivate(false);
            Proxy->SetTemplate(System);
        }
        return Proxy;
    }
    // Reached only when the asset is none of the three kinds above, so procedural geometry is
    // recognised by its recorded sections. Their order in the track becomes the section index.
    if (!Track.Sections.empty())
    {
        UProceduralMeshComponent* Proxy = NewObject<UProceduralMeshComponent>(&Owner);
        if (Proxy)
        {
            for (size_t Index = 0; Index < Track.Sections.size(); ++Index)
            {
                Proxy->SetProcMeshSection(static_cast<int32_t>(Index), Track.Sections[Index]);
            }
        }
        return Proxy;
    }
    return nullptr;
}

// A skinned track is a civilian when the first material of its first key with materials is the
// civilian suit itself.
bool IsCivilianTrack(const FRBLTakeTrack& Track, const UMaterialInterface* CivilianSuit)
{
    if (!CivilianSuit)
    {
        return false;
    }
    for (const FRBLTakeKey& Key : Track.Keys)
    {
        if (!Key.Materials.empty())
        {
            // The first key with materials decides and later keys are not looked at. The match is
            // by pointer, so a dynamic instance made from the suit does not count here, whereas
            // SeekTo compares base materials.
            return Key.Materials.front().Material == CivilianSuit;
        }
    }
    return false;
}
} // namespace

// Overwrites the component's live emitter instances with a recorded state. It never creates or
// enlarges an instance, so BuildPlaybackProxies has to activate the system and size its emitters
// beforehand.
void RBLApplyParticleSnapshot(UParticleSystemComponent* Component, const FRBLParticleSnapshot& Snapshot)
{
    if (!Component)
    {
        return;
    }
    std::vector<std::unique_ptr<FParticleEmitterInstance>>& Instances = Component->EmitterInstances;
    // Every emitter is emptied first, so one that the snapshot does not mention, or whose state is
    // skipped below, shows no particles instead of those left from the key shown before.
    for (const std::unique_ptr<FParticleEmitterInstance>& Instance : Instances)
    {
        if (Instance)
        {
            Instance->ActiveParticles = 0;
        }
    }
    for (const FRBLEmitterState& State : Snapshot.Emitters)
    {
        if (State.EmitterIndex < 0 || State.EmitterIndex >= static_cast<int32_t>(Instances.size()))
        {
            continue;
        }
        FParticleEmitterInstance* Instance = Instances[static_cast<size_t>(State.EmitterIndex)].get();
        // A state that does not fit its instance (a read take is checked, but stay safe) is skipped.
        if (!Instance || Instance->ParticleStride != State.ParticleStride ||
            Instance->MaxActiveParticles < State.MaxActiveParticles || State.ActiveParticles < 0 ||
            State.ActiveParticles > State.MaxActiveParticles ||
            State.ParticleData.size() !=
                static_cast<size_t>(State.MaxActiveParticles) * static_cast<size_t>(State.ParticleStride) ||
            State.ParticleIndices.size() != static_cast<size_t>(State.MaxActiveParticles))
        {
            continue;
        }
        // Each slot number must lie inside the instance's own capacity: with room for 8 particles,
        // slot 7 fits and slot 8 rejects the state. The whole index list is checked, not just its
        // active part, because all of it is copied.
        bool bIndicesFit = true;
        for (const std::uint16_t Slot : State.ParticleIndices)
        {
            bIndicesFit = bIndicesFit && Slot < Instance->MaxActiveParticles;
        }
        if (!bIndicesFit)
        {
            continue;
        }
        // The level of detail is switched before the copies, so the recorded values are the last
        // ones written to the instance.
        if (Instance->CurrentLODLevelIndex != State.LODIndex)
        {
            Instance->SetCurrentLODIndex(State.LODIndex);
        }
        // Fills the front of the instance's buffers, which may be larger than the recorded ones. A
        // state for 4 particles with a stride of 64 carries 256 bytes and 4 indices; an instance
        // with room for 10 keeps its old contents behind them, and ActiveParticles, at most 4
        // here, keeps those out of use.
        std::copy(State.ParticleData.begin(), State.ParticleData.end(), Instance->ParticleData.begin());
        std::copy(State.ParticleIndices.begin(), State.ParticleIndices.end(), Instance->ParticleIndices.begin());
        // Replaced only when the sizes agree; otherwise the instance keeps the data it has while
        // the rest of the state is still applied.
        if (!State.InstanceData.empty() && State.InstanceData.size() == Instance->InstanceData.size())
        {
            Instance->InstanceData = State.InstanceData;
        }
        Instance->ActiveParticles = State.ActiveParticles;
        Instance->bEnabled = State.bEnabled;
        Instance->LastDeltaTime = State.LastDeltaTime;
        Instance->Location = State.Location;
        Instance->EmitterToSimulation = State.EmitterToSimulation;
        Instance->SimulationToWorld = State.SimulationToWorld;
        Instance->ParticleBounds = State.ParticleBounds;
    }
    // Needed even when every state was skipped, since the particle counts were set to zero above.
    Component->MarkRenderStateDirty();
}

// Turns the lead's logged samples into an ordinary track: the double is posed for each sample in
// turn and its body is recorded at that sample's film time. Afterwards replay treats the lead like
// any other recorded component.
void ARBLTakeCache::BakeLeadDouble()
{
    FRBLTakeData& Data = *Take;
    UWorld* World = GetWorld();
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    ARBLLeadDouble* Double = GameMode ? GameMode->LeadDouble.Get() : nullptr;
    // Runs once per take, and only for a finished one. When the double is missing, bLeadBaked
    // stays false, which in turn makes SetPlayback refuse to switch on.
    if (!Data.bComplete || Data.bLeadBaked || !Double)
    {
        return;
    }
    Double->SetShown(true);
    const float FloorZ = static_cast<float>(GameMode->StartMark.GetLocation().Z);
    for (const FRBLLeadSample& Sample : GameMode->TakeLog.LeadTrack)
    {
        Double->ApplyLeadSample(Sample, FloorZ);
        if (Double->Body)
        {
            // The bones are refreshed between applying the sample and recording it, so the key
            // holds this sample's pose and not the one before.
            Double->Body->RefreshBoneTransforms();
            RecordComponent(Double->Body, Sample.FilmTime, true);
        }
    }
    Double->SetShown(false);
    // Proxies come after the recording because they are set up from the tracks' keys, and the
    // lead's keys exist only now.
    BuildPlaybackProxies();
    Data.bLeadBaked = true;
}

// Switching on saves the state of the live scene and then hides and freezes it, leaving the
// picture to the proxies; switching off puts the saved state back. The flag changes on the last
// line, so a refused start leaves replay off, and a repeated call with the same value does
// nothing.
void ARBLTakeCache::SetPlayback(bool bOn)
{
    FRBLTakeData& Data = *Take;
    if (bOn == Data.bPlaybackOn)
    {
        return;
    }
    for (FRBLTakeTrack& Track : Data.Tracks)
    {
        // FindKeyAt never returns less than -1, so INT_MIN matches no key and the next SeekTo
        // applies every proxy afresh.
        Track.ShownKey = INT_MIN;
    }
    UWorld* World = GetWorld();
    if (bOn)
    {
        if (Data.bComplete && !Data.bLeadBaked)
        {
            BakeLeadDouble();
        }
        // Leaves before anything has been hidden, so there is nothing to undo.
        if (!Data.bLeadBaked || !World)
        {
            return;
        }
        std::vector<AActor*> Owners;
        std::unordered_set<const AActor*> Seen;
        std::unordered_set<const UParticleSystemComponent*> SeenParticles;
        // Keeps owners unique and in the order first met. An actor saved twice would have its
        // already hidden state stored the second time and would stay hidden after replay.
        auto AddOwner = [&Owners, &Seen](AActor* Owner)
        {
            if (Owner && Seen.insert(Owner).second)
            {
                Owners.push_back(Owner);
            }
        };
        for (const FRBLTakeTrack& Track : Data.Tracks)
        {
            UPrimitiveComponent* Component = Track.Component.Get();
            if (!Component)
            {
                continue;
            }
            AddOwner(Component->GetOwner());
            auto* Particles = dynamic_cast<UParticleSystemComponent*>(Component);
            // Particle components are hidden one by one, whether or not their owner passes the
            // test further down. The set guards the saved state: a second track on the same
            // component would otherwise store it as invisible and not ticking.
            if (Particles && SeenParticles.insert(Particles).second)
            {
                FRBLHiddenParticles Hidden;
                Hidden.Component = Particles;
                Hidden.bWasVisible = Particles->IsVisible();
                Hidden.bTickWasEnabled = Particles->IsComponentTickEnabled();
                Data.HiddenParticles.push_back(Hidden);
                Particles->SetVisibility(false, true);
                Particles->SetComponentTickEnabled(false);
            }
        }
        // Adds recordable actors that no track points to, so they do not stand in the replayed
        // picture.
        for (AActor* Actor : World->GetActorList())
        {
            if (IsValid(Actor) && IsRecordableOwner(Actor))
            {
                AddOwner(Actor);
            }
        }
        for (AActor* Owner : Owners)
        {
            // The cache itself must stay visible and enabled because it owns the proxies. The lead
            // double is let through even if it is not a recordable owner, since its baked track
            // now stands for it.
            if (Owner == this || !IsValid(Owner) ||
                (!IsRecordableOwner(Owner) && !dynamic_cast<ARBLLeadDouble*>(Owner)))
            {
                continue;
            }
            FRBLHiddenActor Hidden;
            Hidden.Actor = Owner;
            Hidden.bWasHidden = Owner->IsHidden();
            Hidden.bTickWasEnabled = Owner->IsActorTickEnabled();
            Hidden.bCollisionWasEnabled = Owner->GetActorEnableCollision();
            Owner->SetActorHiddenInGame(true);
            Owner->SetActorTickEnabled(false);
            Owner->SetActorEnableCollision(false);
            // Components have tick switches of their own, so each is saved and stopped apart from
            // its actor.
            for (UActorComponent* Component : Owner->GetComponents())
            {
                if (IsValid(Component))
                {
                    Hidden.Components.push_back({Component, Component->IsComponentTickEnabled()});
                    Component->SetComponentTickEnabled(false);
                }
            }
            Data.HiddenActors.push_back(std::move(Hidden));
        }
    }
    else
    {
        // Actors are restored before particles, and the order matters. A particle component was
        // already stopped when its owner's components were saved, so the actor's list holds false
        // for it; the particle list, applied last, holds the true value.
        for (const FRBLHiddenActor& Hidden : Data.HiddenActors)
        {
            AActor* Actor = Hidden.Actor.Get();
            if (!Actor)
            {
                continue;
            }
            Actor->SetActorHiddenInGame(Hidden.bWasHidden);
            Actor->SetActorTickEnabled(Hidden.bTickWasEnabled);
            Actor->SetActorEnableCollision(Hidden.bCollisionWasEnabled);
            for (const FRBLHiddenComponent& Component : Hidden.Components)
            {
                if (UActorComponent* Live = Component.Component.Get())
                {
                    Live->SetComponentTickEnabled(Component.bTickWasEnabled);
                }
            }
        }
        Data.HiddenActors.clear();
        for (const FRBLHiddenParticles& Hidden : Data.HiddenParticles)
        {
            if (UParticleSystemComponent* Particles = Hidden.Component.Get())
            {
                Particles->SetVisibility(Hidden.bWasVisible, true);
                Particles->SetComponentTickEnabled(Hidden.bTickWasEnabled);
            }
        }
        Data.HiddenParticles.clear();
        // Proxies are hidden but kept, so the next replay can use them without building them
        // again.
        for (UPrimitiveComponent* Proxy : Proxies)
        {
            if (IsValid(Proxy))
            {
                Proxy->SetVisibility(false, true);
            }
        }
        StopSounds();
    }
    Data.bPlaybackOn = bOn;
}

// Gives each enabled track that has something to replay a hidden, non-ticking component. Tracks
// that already have one are skipped, so calling it again only fills in what is missing.
void ARBLTakeCache::BuildPlaybackProxies()
{
    for (FRBLTakeTrack& Track : Take->Tracks)
    {
        if (Track.Proxy || !Track.bEnabled)
        {
            continue;
        }
        UPrimitiveComponent* Proxy = MakeProxy(*this, Track);
        if (!Proxy)
        {
            continue;
        }
        if (auto* Pose = dynamic_cast<URBLCachedPose*>(Proxy))
        {
            auto* Recorded = dynamic_cast<USkeletalMesh*>(Track.Asset);
            std::vector<int32_t> BoneMap;
            USkeletalMesh* Shown = ChooseCostumeMesh(Recorded, BoneMap, IsCivilianTrack(Track, CivilianSuit));
            // The flag has a lasting effect: for a swapped track no material instances are made
            // below, and SeekTo leaves the costume mesh's materials alone.
            Track.bCostumeSwapped = Shown != Recorded;
            Pose->SetSkeletalMesh(Shown, true);
            Pose->CostumeBoneMap = std::move(BoneMap);
        }
        Proxy->SetMobility(EComponentMobility::Movable);
        Proxy->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Proxy->SetCastShadow(Track.bCastShadow);
        Proxy->SetVisibleInSceneCaptureOnly(Track.bHeld);
        if (!Track.bCostumeSwapped)
        {
            for (const FRBLTakeKey& Key : Track.Keys)
            {
                for (const FRBLMaterialSnapshot& Snapshot : Key.Materials)
                {
                    // One replay instance is made per recorded material, from the first snapshot
                    // that carries parameters. Later snapshots of that material share it, and
                    // SeekTo writes their values into it.
                    if ((Snapshot.Scalars.empty() && Snapshot.Vectors.empty()) || !Snapshot.Material ||
                        Track.ProxyMaterials.count(Snapshot.Material))
                    {
                        continue;
                    }
                    // Parented to the first non-dynamic ancestor, so the replay instance does not
                    // hang on the recorded dynamic one, whose values may have moved on since the
                    // take.
                    UMaterialInstanceDynamic* Dynamic =
                        UMaterialInstanceDynamic::Create(FirstStaticAncestor(Snapshot.Material), this);
                    if (!Dynamic)
                    {
                        continue;
                    }
                    if (const auto* Instance = dynamic_cast<const UMaterialInstance*>(Snapshot.Material))
                    {
                        // The recorded material's overrides go in first and the snapshot's values
                        // over them, so where both name a parameter, the value of the take wins.
                        Dynamic->CopyParameterOverrides(Instance);
                    }
                    SetParameters(*Dynamic, Snapshot);
                    Track.ProxyMaterials.emplace(Snapshot.Material, Dynamic);
                    Retain(Dynamic);
                }
            }
        }
        AddInstanceComponent(Proxy);
        Proxy->RegisterComponent();
        if (auto* Particles = dynamic_cast<UParticleSystemComponent*>(Proxy))
        {
            // The system is activated before the loop below, which works on its emitter instances.
            Particles->ActivateSystem();
            for (const FRBLParticleSnapshot& Snapshot : Track.ParticleSnapshots)
            {
                for (const FRBLEmitterState& State : Snapshot.Emitters)
                {
                    if (State.EmitterIndex < 0 ||
                        State.EmitterIndex >= static_cast<int32_t>(Particles->EmitterInstances.size()))
                    {
                        continue;
                    }
                    FParticleEmitterInstance* Instance =
                        Particles->EmitterInstances[static_cast<size_t>(State.EmitterIndex)].get();
                    // Grows each emitter to the largest state in any snapshot, because
                    // RBLApplyParticleSnapshot skips a state that exceeds the instance. With room
                    // for 5 and recorded limits of 10, 40 and 25, it is resized to 10, then to 40,
                    // and left alone for 25.
                    if (Instance && Instance->MaxActiveParticles < State.MaxActiveParticles)
                    {
                        Instance->Resize(State.MaxActiveParticles, true);
                    }
                }
            }
        }
        // With ticking off, the component does not advance by itself between seeks; it holds what
        // SeekTo gave it. It starts hidden for the same reason: SeekTo decides what is shown.
        Proxy->SetComponentTickEnabled(false);
        Proxy->SetVisibility(false, true);
        Track.Proxy = Proxy;
        Proxies.push_back(Proxy);
    }
}

// Finds the last key at or before FilmTime, or -1 when there is none, as in an empty track. Keys
// must be in ascending time order. With keys at 0, 0.5 and 1, time 0.5 gives index 1, 0.7 also
// gives 1, and -0.1 gives -1; of several keys at one time the last is taken.
int32_t ARBLTakeCache::FindKeyAt(const FRBLTakeTrack& Track, float FilmTime)
{
    const auto After = std::upper_bound(Track.Keys.begin(), Track.Keys.end(), FilmTime,
                                        [](float Time, const FRBLTakeKey& Key) { return Time < Key.Time; });
    return static_cast<int32_t>(After - Track.Keys.begin()) - 1;
}

// Shows each track as its key at FilmTime has it, with no blending towards the next key. The key
// is searched anew each time, so the playhead may jump forwards or backwards.
void ARBLTakeCache::SeekTo(float FilmTime)
{
    FRBLTakeData& Data = *Take;
    if (!Data.bPlaybackOn)
    {
        return;
    }
    Data.Playhead = FilmTime;
    // Costume cloth replaces the marker-suit materials when costumes are on.
    const bool bCloth = SuitMaterial && CostumeCloth && UseFilmCostume();
    const UMaterial* SuitBase = SuitMaterial ? SuitMaterial->GetBaseMaterial() : nullptr;
    const UMaterial* CivilianBase = CivilianSuit ? CivilianSuit->GetBaseMaterial() : nullptr;

    for (FRBLTakeTrack& Track : Data.Tracks)
    {
        UPrimitiveComponent* Proxy = Track.Proxy;
        if (!Proxy)
        {
            continue;
        }
        const int32_t KeyIndex = FindKeyAt(Track, FilmTime);
        const FRBLTakeKey* Key = KeyIndex >= 0 ? &Track.Keys[static_cast<size_t>(KeyIndex)] : nullptr;
        const bool bShown = Track.bEnabled && Key && Key->bVisible;
        // Nothing to do while the same key stays current with the same visibility, which spares
        // the pose, instance and material updates between keys.
        if (KeyIndex == Track.ShownKey && bShown == Track.bShownVisible)
        {
            continue;
        }
        Track.ShownKey = KeyIndex;
        Track.bShownVisible = bShown;
        Proxy->SetVisibility(bShown, true);
        // A hidden proxy is not updated. That is harmless to later seeks, because becoming visible
        // changes bShown and so passes the test above.
        if (!bShown)
        {
            continue;
        }
        Proxy->SetWorldTransform(Key->Transform.ToTransform(), false, nullptr, ETeleportType::TeleportPhysics);
        if (auto* Instanced = dynamic_cast<UInstancedStaticMeshComponent*>(Proxy))
        {
            // All instances in one update (one shape rebuild, not one per instance).
            std::vector<FTransform>& Instances = InstanceScratch;
            Instances.resize(Key->Instances.size());
            for (size_t Index = 0; Index < Key->Instances.size(); ++Index)
            {
                Instances[Index] = Key->Instances[Index].ToTransform();
            }
            Instanced->SetInstanceTransforms(Instances);
        }
        else if (auto* Pose = dynamic_cast<URBLCachedPose*>(Proxy))
        {
            Pose->ApplyKeyPose(Key->Bones, Key->BoneVisibility);
        }
        else if (auto* Particles = dynamic_cast<UParticleSystemComponent*>(Proxy))
        {
            // A key with no valid snapshot index leaves the particles as they are.
            if (Key->ParticleState >= 0 && Key->ParticleState < static_cast<int32_t>(Track.ParticleSnapshots.size()))
            {
                RBLApplyParticleSnapshot(Particles, Track.ParticleSnapshots[static_cast<size_t>(Key->ParticleState)]);
            }
        }
        // The recorded material slots belong to the recorded mesh, not to the costume mesh worn by
        // this proxy.
        if (Track.bCostumeSwapped)
        {
            continue;
        }
        for (size_t Slot = 0; Slot < Key->Materials.size(); ++Slot)
        {
            const FRBLMaterialSnapshot& Snapshot = Key->Materials[Slot];
            UMaterialInterface* Material = Snapshot.Material;
            if (Material && bCloth)
            {
                // Base materials are compared, so instances derived from either suit are replaced
                // as well as the suits themselves.
                const UMaterial* Base = Material->GetBaseMaterial();
                if (Base && (Base == SuitBase || (CivilianSuit && Base == CivilianBase)))
                {
                    Material = CostumeCloth;
                }
            }
            // Taken only if the cloth did not replace the material. A snapshot with parameters is
            // shown through the track's own instance, which receives this key's values; the
            // recorded material is not written to.
            if (Material == Snapshot.Material && (!Snapshot.Scalars.empty() || !Snapshot.Vectors.empty()))
            {
                const auto Found = Track.ProxyMaterials.find(Material);
                if (Found != Track.ProxyMaterials.end() && Found->second)
                {
                    Proxy->SetMaterial(static_cast<int32_t>(Slot), Found->second);
                    SetParameters(*Found->second, Snapshot);
                }
                continue;
            }
            Proxy->SetMaterial(static_cast<int32_t>(Slot), Material);
        }
    }
}

// Starts the sounds whose time lies after From and up to To. Passing each call's To as the next
// From plays a sound on the boundary once: at time 1 it belongs to 0..1 and not to 1..2. A sound
// at time 0 needs a From below 0, and a backward span plays nothing.
void ARBLTakeCache::PlaySoundsBetween(float From, float To)
{
    // Drops finished or destroyed components first, so the list does not grow over a long replay.
    std::erase_if(PlayingSounds, [](const UAudioComponent* Sound) { return !IsValid(Sound) || !Sound->IsPlaying(); });
    for (const FRBLTakeSound& Sound : Take->Sounds)
    {
        if (Sound.Time > From && Sound.Time <= To && Sound.Sound)
        {
            UAudioComponent* Playing = FAudioStatics::SpawnSoundAtLocation(
                this, Sound.Sound, Sound.Location, FRotator::ZeroRotator, Sound.Volume, Sound.Pitch, 0.f, true);
            if (Playing)
            {
                PlayingSounds.push_back(Playing);
            }
        }
    }
}

void ARBLTakeCache::StopSounds()
{
    for (UAudioComponent* Sound : PlayingSounds)
    {
        if (IsValid(Sound))
        {
            Sound->Stop();
        }
    }
    PlayingSounds.clear();
}

// Costumes need a costume mesh, no suits switch on the command line, and a non-zero console
// variable. The switch wins over the variable, which is read anew on each call that gets that far.
bool ARBLTakeCache::UseFilmCostume() const
{
    if (!CostumeMesh || HasSuitsSwitch())
    {
        return false;
    }
    return RBLGetCVarInt(RBLCVar::FilmCostume) != 0;
}

// Returns the mesh to show for a recorded one. Only the marker-suit mesh is ever exchanged.
// OutBoneMap is filled only when a costume is returned and is empty when the recorded mesh comes
// back.
USkeletalMesh* ARBLTakeCache::ChooseCostumeMesh(USkeletalMesh* Recorded, std::vector<int32_t>& OutBoneMap,
                                                bool bCivilian) const
{
    OutBoneMap.clear();
    if (!Recorded || Recorded != SuitMesh || !UseFilmCostume())
    {
        return Recorded;
    }
    // A civilian without a mesh of its own falls back to the main costume, which UseFilmCostume
    // has already found to be set.
    USkeletalMesh* Costume = bCivilian && CivilianMesh ? CivilianMesh : CostumeMesh;
    const FReferenceSkeleton& CostumeBones = Costume->GetRefSkeleton();
    const FReferenceSkeleton& RecordedBones = Recorded->GetRefSkeleton();
    OutBoneMap.reserve(static_cast<size_t>(CostumeBones.GetNum()));
    for (int32_t Bone = 0; Bone < CostumeBones.GetNum(); ++Bone)
    {
        // Bones are matched by name, so the two skeletons may order them differently. Costume
        // bones root, spine, hand against recorded root, hand, spine give the map 0, 2, 1: the
        // entry for a costume bone is the recorded bone it follows.
        const int32_t Source = RecordedBones.FindBoneIndex(CostumeBones.GetBoneName(Bone));
        // All or nothing: a single costume bone unknown to the recording would have no pose to
        // follow, so the partial map is dropped and the recorded mesh is kept. Extra bones in the
        // recording do not matter.
        if (Source < 0)
        {
            OutBoneMap.clear();
            return Recorded;
        }
        OutBoneMap.push_back(Source);
    }
    return Costume;
}
