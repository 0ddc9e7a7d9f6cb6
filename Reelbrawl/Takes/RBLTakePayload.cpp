/*
 * Turns a recorded take and the game mode's share of it into a byte stream and back, mostly with
 * the same calls in both directions, so that the order of calls is the format. A header of
 * version, engine and level is checked before anything of the take is touched; frame times,
 * tracks, sounds, film figures, log, edit and cameras follow. Tracks, materials and sounds name
 * their objects through one shared FRBLTakeObjectTable, which stores a path at an object's first
 * use and an index after that. Bad indices, unloadable objects and inconsistent particle buffers
 * put the archive in its error state, and the payload function turns that into its result.
 */
#include "Takes/RBLTakePayload.h"

#include "Takes/RBLTakeArchive.h"

#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/Class.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MaterialInterface.h"
#include "World/PrimitiveComponent.h"
#include "World/World.h"

#include "Audio/SoundBase.h"

#include "Core/StringUtil.h"

namespace
{
// Smallest encoded size of each record, so that a count the bytes left cannot hold is refused
// before anything is allocated for it.
// A track record before version 4 has no instanced flag.
constexpr std::size_t MinTrackBytes(std::int32_t Version)
{
    // The smallest track has a null asset (8 bytes), an empty component path (4), five flags of 4
    // bytes each (20) and three empty array counts (12), 44 in all; bInstanced adds 4 from version
    // 4 on. Change these sizes together with the fields written, because a minimum above the true
    // size would refuse good payloads.
    return Version >= 4 ? 48 : 44;
}
// Two empty array counts (8), the box (49) and two flags (8).
constexpr std::size_t MinSectionBytes = 65;
// Exact rather than a minimum: three vectors of 24 bytes, the tangent flip flag (4), the colour
// (4) and four UV pairs of 16 bytes.
constexpr std::size_t VertexBytes = 144;
constexpr std::size_t MinKeyBytes = 60;
constexpr std::size_t MinMaterialBytes = 16;
constexpr std::size_t MinScalarBytes = 8;
constexpr std::size_t MinVectorBytes = 20;
// Five integers (20), a flag and a float (8), the location (24), two matrices of 128 bytes, the
// box (49) and two empty counts (8) make 365.
constexpr std::size_t MinEmitterBytes = 365;
constexpr std::size_t MinSoundBytes = 44;
constexpr std::size_t EventBytes = 61;

// Paths that start like this name a class, and RBLLoadTakeObject answers them with the class's
// default object instead of an asset.
constexpr const char* ScriptPrefix = "/Script/";

void SerializeSection(FRBLTakeArchive& Ar, FProcMeshSection& Section)
{
    Ar.Array(Section.ProcVertexBuffer, RBLTakeMaxSectionVertices, VertexBytes,
             [](FRBLTakeArchive& A, FProcMeshVertex& V)
             {
                 A.Vector(V.Position);
                 A.Vector(V.Normal);
                 A.Vector(V.Tangent.TangentX);
                 A.Bool(V.Tangent.bFlipTangentY);
                 // The colour travels as four bytes in the order B, G, R, A through a local array,
                 // so a read has to copy it back; after an error the vertex keeps its colour.
                 std::uint8_t Bgra[4] = {V.Color.B, V.Color.G, V.Color.R, V.Color.A};
                 A.Serialize(Bgra, 4);
                 if (A.IsLoading() && !A.IsError())
                 {
                     V.Color = FColor(Bgra[2], Bgra[1], Bgra[0], Bgra[3]);
                 }
                 A.Vector2D(V.UV0);
                 A.Vector2D(V.UV1);
                 A.Vector2D(V.UV2);
                 A.Vector2D(V.UV3);
             });
    Ar.Array(Section.ProcIndexBuffer, RBLTakeMaxSectionIndices, 4,
             [](FRBLTakeArchive& A, std::uint32_t& Index) { A.UInt32(Index); });
    Ar.Box(Section.SectionLocalBox);
    Ar.Bool(Section.bEnableCollision);
    Ar.Bool(Section.bSectionVisible);
    // Triangles name vertices of their own section only.
    if (!Ar.IsError())
    {
        for (const std::uint32_t Index : Section.ProcIndexBuffer)
        {
            // With 3 vertices the indices 0 to 2 pass and 3 is refused. The check runs in both
            // directions, so a section that could not be read back is not written either.
            if (Index >= Section.ProcVertexBuffer.size())
            {
                Ar.SetError();
                break;
            }
        }
    }
}

// Maps both the empty text and "None" to NAME_None, so an unset name survives the trip through
// text.
FName NameOfText(const std::string& Text)
{
    return Text.empty() || Text == "None" ? NAME_None : FName(Text);
}

// A parameter name; each text read is made a name once per table.
void SerializeParameterName(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, FName& Value)
{
    if (Ar.IsSaving())
    {
        RBLSerializeTakeName(Ar, Value);
        return;
    }
    std::string Text;
    Ar.String(Text);
    if (Ar.IsError())
    {
        return;
    }
    // try_emplace looks the text up and inserts an empty entry in one step; the name is built only
    // for a new entry. Parameter names repeat from key to key, so most reads should end at the
    // lookup.
    const auto [Found, bNew] = Table.Names.try_emplace(std::move(Text));
    if (bNew)
    {
        Found->second = NameOfText(Found->first);
    }
    Value = Found->second;
}

// Carries one material slot: the object reference, then the parameter values. The values belong to
// the snapshot and not to the object table, so one dynamic instance can have different values at
// different keys.
void SerializeMaterial(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, FRBLMaterialSnapshot& Snapshot)
{
    UObject* Object = Snapshot.Material;
    RBLSerializeTakeObjectRef(Table, Object);
    if (Ar.IsLoading())
    {
        // A path that loads as something other than a material leaves the slot null without
        // failing the read.
        Snapshot.Material = dynamic_cast<UMaterialInterface*>(Object);
    }
    Ar.Array(Snapshot.Scalars, RBLTakeMaxParameters, MinScalarBytes,
             [&Table](FRBLTakeArchive& A, FScalarParameterValue& P)
             {
                 SerializeParameterName(A, Table, P.ParameterName);
                 A.Float(P.ParameterValue);
             });
    Ar.Array(Snapshot.Vectors, RBLTakeMaxParameters, MinVectorBytes,
             [&Table](FRBLTakeArchive& A, FVectorParameterValue& P)
             {
                 SerializeParameterName(A, Table, P.ParameterName);
                 A.LinearColor(P.ParameterValue);
             });
}

// Every field has a fixed size, which is why EventBytes is the exact size of an event. The actor
// is left out, so a loaded event has none.
void SerializeEvent(FRBLTakeArchive& Ar, FRBLTakeEvent& Event)
{
    Ar.UInt8(Event.Kind);
    Ar.Float(Event.FilmTime);
    Ar.Vector(Event.PointA);
    Ar.Vector(Event.PointB);
    Ar.BoolByte(Event.bFlag);
    Ar.Int32(Event.Value);
}

// Accepts -1 (no particle state) or an index into the track's own snapshots: with 2 snapshots, -1,
// 0 and 1 pass. The size is cast to a signed type because -1 compared with an unsigned size would
// turn into a huge number.
bool IsTrackValid(const FRBLTakeTrack& Track)
{
    for (const FRBLTakeKey& Key : Track.Keys)
    {
        if (Key.ParticleState < -1 || Key.ParticleState >= static_cast<std::int64_t>(Track.ParticleSnapshots.size()))
        {
            return false;
        }
    }
    return true;
}
} // namespace

// Gives the text from which RBLLoadTakeObject can find the object again, or an empty string when
// there is none. For a dynamic material it is the path of the parent it was made from, with
// OutWasDynamic telling the reader to make a new instance.
std::string RBLTakeObjectPath(const UObject* Object, bool& OutWasDynamic)
{
    OutWasDynamic = false;
    if (!Object)
    {
        return {};
    }
    // A dynamic instance is rebuilt from its first ancestor that is not one.
    int Guard = 0;
    // The guard ends a parent chain that loops: up to 64 dynamic instances in a row are followed,
    // and the 65th gives an empty path. OutWasDynamic stays true in that case, and the caller
    // refuses the empty path.
    while (const UMaterialInstanceDynamic* Dynamic = dynamic_cast<const UMaterialInstanceDynamic*>(Object))
    {
        OutWasDynamic = true;
        Object = Dynamic->GetParent();
        if (!Object || ++Guard > 64)
        {
            return {};
        }
    }
    // A template stands for its class, as with the procedural mesh class's default object used as
    // a track's asset, so the class path is stored.
    if (Object->IsTemplate())
    {
        const UClass* Class = Object->GetClass();
        return Class ? Class->GetPathName() : std::string();
    }
    return FAssetRegistry::GetAssetPath(Object);
}

// The inverse of RBLTakeObjectPath except for dynamic materials, which come back as their parent;
// the caller makes the instance. Null when the class is not found.
UObject* RBLLoadTakeObject(const std::string& Path)
{
    if (FStringUtil::StartsWith(Path, ScriptPrefix, true))
    {
        UClass* Class = FClassRegistry::FindClass(Path);
        return Class ? Class->GetDefaultObject() : nullptr;
    }
    return FAssetRegistry::Find(Path);
}

// Checks a state against the particle system it is to be drawn with, from the outside in: emitter,
// LOD level, type data, buffer sizes, buffer slots. Each step relies on the one before it for a
// valid index or pointer. It guards both writing and reading.
bool RBLIsEmitterStateValid(const FRBLEmitterState& State, const UObject* Asset)
{
    const UParticleSystem* System = dynamic_cast<const UParticleSystem*>(Asset);
    if (!System || State.EmitterIndex < 0 || State.EmitterIndex >= static_cast<std::int64_t>(System->Emitters.size()))
    {
        return false;
    }
    const UParticleEmitter* Emitter = System->Emitters[static_cast<std::size_t>(State.EmitterIndex)];
    if (!Emitter || State.LODIndex < 0 || State.LODIndex >= static_cast<std::int64_t>(Emitter->LODLevels.size()))
    {
        return false;
    }
    const UParticleLODLevel* Level = Emitter->LODLevels[static_cast<std::size_t>(State.LODIndex)];
    // A level passes without type data or with mesh type data; any other type data is refused.
    if (!Level || (Level->TypeDataModule && !dynamic_cast<const UParticleModuleTypeDataMesh*>(Level->TypeDataModule)))
    {
        return false;
    }
    // The buffers must fit the counts exactly: 10 particles at most with a stride of 64 need 640
    // data bytes and 10 indices. The product is taken in 64 bits so that large counts cannot
    // overflow into a matching size.
    if (State.MaxActiveParticles < 0 || State.ParticleStride < 0 || State.ActiveParticles < 0 ||
        State.ActiveParticles > State.MaxActiveParticles ||
        static_cast<std::int64_t>(State.ParticleData.size()) !=
            static_cast<std::int64_t>(State.MaxActiveParticles) * State.ParticleStride ||
        static_cast<std::int64_t>(State.ParticleIndices.size()) != State.MaxActiveParticles)
    {
        return false;
    }
    // The index list names buffer slots.
    for (const std::uint16_t Slot : State.ParticleIndices)
    {
        // Checks the whole list, including the entries past ActiveParticles.
        if (Slot >= State.MaxActiveParticles)
        {
            return false;
        }
    }
    return true;
}

std::string RBLTakeLevelName(const UWorld* World)
{
    if (!World)
    {
        return {};
    }
    std::string Name = World->GetMapName();
    // "UEDPIE_<n>_" in front of a level played in the editor.
    if (FStringUtil::StartsWith(Name, "UEDPIE_", true))
    {
        // The search starts behind the 7 characters of the prefix and finds the underscore after
        // the number: "UEDPIE_0_Arena" becomes "Arena". A take made in the editor thus matches the
        // same level outside it. Without a second underscore the name stays whole.
        const std::size_t Underscore = Name.find('_', 7);
        if (Underscore != std::string::npos)
        {
            Name.erase(0, Underscore + 1);
        }
    }
    return Name;
}

// Names a live component as "Actor.Component". A component that is gone or has no owner gives an
// empty string, which the track reader takes as no component.
std::string RBLTakeComponentPath(const UPrimitiveComponent* Component)
{
    const AActor* Owner = Component ? Component->GetOwner() : nullptr;
    if (!Owner || !IsValid(Component))
    {
        return {};
    }
    return Owner->GetName() + "." + Component->GetName();
}

// Splits at the first dot, so a component name may contain dots but an actor name may not. A text
// without a dot, or with nothing on either side of it, gives null, as does an actor or component
// that is not in the world; none of these is an archive error.
UPrimitiveComponent* RBLFindTakeComponent(UWorld* World, const std::string& Path)
{
    const std::size_t Dot = Path.find('.');
    if (!World || Dot == std::string::npos || Dot == 0 || Dot + 1 >= Path.size())
    {
        return nullptr;
    }
    AActor* Actor = World->FindActorByName(FName(Path.substr(0, Dot)));
    if (!IsValid(Actor))
    {
        return nullptr;
    }
    UPrimitiveComponent* Component =
        dynamic_cast<UPrimitiveComponent*>(Actor->GetComponentByName(FName(Path.substr(Dot + 1))));
    return IsValid(Component) ? Component : nullptr;
}

// Writes or reads one object reference as an index and a "new" flag, followed by the path and the
// dynamic flag at first use. An asset used twice is stored as 0, true, path, false and then as 0,
// false; null is -1, false. Writer and reader must meet the references in the same order, since
// the reader rebuilds the table as it goes.
void RBLSerializeTakeObjectRef(FRBLTakeObjectTable& Table, UObject*& Object)
{
    FRBLTakeArchive& Ar = Table.Ar;
    if (Ar.IsError())
    {
        return;
    }
    if (Ar.IsSaving())
    {
        std::int32_t Index = -1;
        bool bNew = false;
        if (!Object)
        {
            Ar.Int32(Index);
            Ar.Bool(bNew);
            return;
        }
        const auto Found = Table.Indices.find(Object);
        if (Found != Table.Indices.end())
        {
            Index = Found->second;
            Ar.Int32(Index);
            Ar.Bool(bNew);
            return;
        }
        bool bWasDynamic = false;
        std::string Path = RBLTakeObjectPath(Object, bWasDynamic);
        // Two objects under one asset path (one kept from before the asset was replaced) read back
        // as the same asset: one entry.
        if (!bWasDynamic)
        {
            if (const auto Same = Table.AssetIndices.find(Path); Same != Table.AssetIndices.end())
            {
                Index = Same->second;
                Table.Indices.emplace(Object, Index);
                Ar.Int32(Index);
                Ar.Bool(bNew);
                return;
            }
        }
        // The next index counts table entries, not known pointers, because several objects can
        // share an asset entry. With 3 assets, one of them known under a second pointer, and 2
        // dynamic materials, Indices holds 6 pointers but the next index is 5.
        Index = static_cast<std::int32_t>(Table.AssetIndices.size() + Table.DynamicCount);
        // An object the reader could not load back, or one past the table's limit.
        if (Path.empty() || Path[0] != '/' || Index > RBLTakeMaxObjects)
        {
            Ar.SetError();
            return;
        }
        Table.Indices.emplace(Object, Index);
        if (bWasDynamic)
        {
            ++Table.DynamicCount;
        }
        else
        {
            Table.AssetIndices.emplace(Path, Index);
        }
        bNew = true;
        Ar.Int32(Index);
        Ar.Bool(bNew);
        Ar.String(Path);
        Ar.Bool(bWasDynamic);
        return;
    }

    std::int32_t Index = -1;
    bool bNew = false;
    Ar.Int32(Index);
    Ar.Bool(bNew);
    if (Ar.IsError())
    {
        return;
    }
    if (Index == -1)
    {
        Object = nullptr;
        return;
    }
    if (!bNew)
    {
        // A reference may only point back to an entry that has been read already.
        if (Index < 0 || Index >= static_cast<std::int64_t>(Table.Objects.size()))
        {
            Ar.SetError();
            return;
        }
        Object = Table.Objects[static_cast<std::size_t>(Index)];
        return;
    }
    std::string Path;
    bool bWasDynamic = false;
    Ar.String(Path);
    Ar.Bool(bWasDynamic);
    // A new entry must take exactly the next place, or the later indices would name the wrong
    // objects. The path and limit rules are those of the writer.
    if (Ar.IsError() || Index != static_cast<std::int64_t>(Table.Objects.size()) || Index > RBLTakeMaxObjects ||
        Path.empty() || Path[0] != '/')
    {
        Ar.SetError();
        return;
    }
    UObject* Loaded = RBLLoadTakeObject(Path);
    if (bWasDynamic)
    {
        if (UMaterialInterface* Material = dynamic_cast<UMaterialInterface*>(Loaded))
        {
            // Made once per table entry, so references to one recorded instance share one new
            // instance, and two recorded instances of the same parent stay apart. Only the parent
            // is set here; the parameter values are in the keys' material snapshots.
            UMaterialInstanceDynamic* Dynamic = UMaterialInstanceDynamic::Create(Material, Table.InstanceOuter);
            if (Dynamic)
            {
                Table.MadeInstances.push_back(Dynamic);
            }
            Loaded = Dynamic;
        }
    }
    // One object that cannot be found or made fails the whole read; no gap is left in the table.
    if (!Loaded)
    {
        Ar.SetError();
        return;
    }
    Table.Objects.push_back(Loaded);
    Object = Loaded;
}

void RBLSerializeTakeKey(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, FRBLTakeKey& Key, std::int32_t Version)
{
    Ar.Float(Key.Time);
    Ar.Transform3f(Key.Transform);
    Ar.Bool(Key.bVisible);
    Ar.Int32(Key.ParticleState);
    Ar.Transforms3f(Key.Bones, RBLTakeMaxBones);
    // Before version 4 keys have no instance array in the stream; asking for one would read the
    // bytes of the bone visibility instead.
    if (Version >= 4)
    {
        Ar.Transforms3f(Key.Instances, RBLTakeMaxInstances);
    }
    Ar.Bytes(Key.BoneVisibility, RBLTakeMaxBones);
    Ar.Array(Key.Materials, RBLTakeMaxMaterials, MinMaterialBytes,
             [&Table](FRBLTakeArchive& A, FRBLMaterialSnapshot& M) { SerializeMaterial(A, Table, M); });
}

// Checks the state before writing its first byte, and after reading once both buffers are in.
// Asset is the track's particle system, so it must have been resolved before this call.
void RBLSerializeEmitterState(FRBLTakeArchive& Ar, FRBLEmitterState& State, const UObject* Asset)
{
    if (Ar.IsSaving() && !RBLIsEmitterStateValid(State, Asset))
    {
        Ar.SetError();
        return;
    }
    Ar.Int32(State.EmitterIndex);
    Ar.Int32(State.ActiveParticles);
    Ar.Int32(State.ParticleStride);
    Ar.Int32(State.MaxActiveParticles);
    Ar.Int32(State.LODIndex);
    Ar.Bool(State.bEnabled);
    Ar.Float(State.LastDeltaTime);
    Ar.Vector(State.Location);
    Ar.Matrix(State.EmitterToSimulation);
    Ar.Matrix(State.SimulationToWorld);
    Ar.Box(State.ParticleBounds);

    std::int32_t DataBytes = static_cast<std::int32_t>(State.ParticleData.size());
    if (Ar.ArrayCount(DataBytes, RBLTakeMaxParticleBytes, 1))
    {
        if (Ar.IsLoading())
        {
            State.ParticleData.resize(static_cast<std::size_t>(DataBytes));
        }
        Ar.Serialize(State.ParticleData.data(), State.ParticleData.size());
    }
    std::int32_t IndexCount = static_cast<std::int32_t>(State.ParticleIndices.size());
    if (Ar.ArrayCount(IndexCount, RBLTakeMaxParticleBytes, 2))
    {
        if (Ar.IsLoading())
        {
            State.ParticleIndices.resize(static_cast<std::size_t>(IndexCount));
        }
        // The indices are 16 bits wide, hence two bytes for each, here and in the count check
        // above.
        Ar.Serialize(State.ParticleIndices.data(), State.ParticleIndices.size() * 2);
    }
    if (Ar.IsLoading())
    {
        // InstanceData is not part of the payload; clearing it keeps old contents from standing
        // beside the particle data just read.
        State.InstanceData.clear();
        if (!Ar.IsError() && !RBLIsEmitterStateValid(State, Asset))
        {
            Ar.SetError();
        }
    }
}

// The asset comes first because the emitter states further down are checked against it.
void RBLSerializeTakeTrack(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, FRBLTakeTrack& Track, std::int32_t Version,
                           UWorld* World)
{
    RBLSerializeTakeObjectRef(Table, Track.Asset);
    std::string ComponentPath = Ar.IsSaving() ? RBLTakeComponentPath(Track.Component.Get()) : std::string();
    Ar.String(ComponentPath);
    if (Ar.IsLoading() && !Ar.IsError())
    {
        // The link to a live component is optional: if the world has no component of that name,
        // the track is read all the same and its Component is null.
        Track.Component = ComponentPath.empty() ? nullptr : RBLFindTakeComponent(World, ComponentPath);
    }
    Ar.Bool(Track.bHeld);
    Ar.Bool(Track.bEnemyBody);
    Ar.Bool(Track.bCastShadow);
    Ar.Bool(Track.bEffect);
    Ar.Bool(Track.bEnabled);
    if (Version >= 4)
    {
        Ar.Bool(Track.bInstanced);
    }
    Ar.Array(Track.Sections, RBLTakeMaxSections, MinSectionBytes,
             [](FRBLTakeArchive& A, FProcMeshSection& S) { SerializeSection(A, S); });
    Ar.Array(Track.Keys, RBLTakeMaxKeys, MinKeyBytes,
             [&Table, Version](FRBLTakeArchive& A, FRBLTakeKey& K) { RBLSerializeTakeKey(A, Table, K, Version); });
    const UObject* Asset = Track.Asset;
    // The snapshots follow the keys that index them, so the keys' ParticleState can be checked
    // only after this array.
    Ar.Array(Track.ParticleSnapshots, RBLTakeMaxSnapshots, 4,
             [Asset](FRBLTakeArchive& A, FRBLParticleSnapshot& Snapshot)
             {
                 A.Array(Snapshot.Emitters, RBLTakeMaxEmitters, MinEmitterBytes,
                         [Asset](FRBLTakeArchive& B, FRBLEmitterState& S) { RBLSerializeEmitterState(B, S, Asset); });
             });
    // Keys name particle snapshots of their own track.
    if (!Ar.IsError() && !IsTrackValid(Track))
    {
        Ar.SetError();
    }
}

void RBLSerializeTakeSound(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, FRBLTakeSound& Sound)
{
    Ar.Float(Sound.Time);
    Ar.Vector(Sound.Location);
    Ar.Float(Sound.Volume);
    Ar.Float(Sound.Pitch);
    UObject* Object = Sound.Sound;
    RBLSerializeTakeObjectRef(Table, Object);
    if (Ar.IsLoading())
    {
        // As with materials, an object of another type gives null and no error.
        Sound.Sound = dynamic_cast<USoundBase*>(Object);
    }
}

// Names travel as text, so the payload does not depend on how a running program numbers them.
void RBLSerializeTakeName(FRBLTakeArchive& Ar, FName& Value)
{
    std::string Text = Ar.IsSaving() ? Value.ToString() : std::string();
    Ar.String(Text);
    if (Ar.IsLoading() && !Ar.IsError())
    {
        Value = NameOfText(Text);
    }
}

// The order of the sections is fixed: sounds may refer by index to objects first stored with the
// tracks, and the film edit is given the number of tracks. A read writes straight into Take and
// Film, so after a false result they can be partly filled; a loader must pass fresh records and
// swap them in on success.
bool RBLSerializeTakePayload(FRBLTakeArchive& Ar, FRBLTakeObjectTable& Table, const FRBLTakePayloadContext& Context,
                             FRBLTakeData& Take, FRBLTakeFilmState& Film, std::int32_t& OutVersion)
{
    std::int32_t Version = Ar.IsSaving() ? Context.WriteVersion : 0;
    // Both texts start as the current engine and level. Saving writes them and the comparison
    // below holds; loading overwrites them with the payload's, so the comparison tests the
    // payload.
    std::string EngineVersion = Context.EngineVersion;
    std::string LevelName = Context.LevelName;
    Ar.Int32(Version);
    Ar.String(EngineVersion);
    Ar.String(LevelName);
    // Set before the checks, so the caller gets the version of a refused payload too.
    OutVersion = Version;
    if (Version < RBLTakePayloadMinVersion || Version > RBLTakePayloadVersion ||
        !FStringUtil::EqualsIgnoreCase(EngineVersion, Context.EngineVersion) ||
        !FStringUtil::EqualsIgnoreCase(LevelName, Context.LevelName) || Ar.IsError())
    {
        return false;
    }

    Ar.Bool(Take.bLeadBaked);
    Ar.Array(Take.FrameTimes, RBLTakeMaxFrames, 4, [](FRBLTakeArchive& A, float& T) { A.Float(T); });
    UWorld* World = Context.World;
    Ar.Array(Take.Tracks, RBLTakeMaxTracks, MinTrackBytes(Version),
             [&Table, Version, World](FRBLTakeArchive& A, FRBLTakeTrack& Track)
             { RBLSerializeTakeTrack(A, Table, Track, Version, World); });
    Ar.Array(Take.Sounds, RBLTakeMaxSounds, MinSoundBytes,
             [&Table](FRBLTakeArchive& A, FRBLTakeSound& Sound) { RBLSerializeTakeSound(A, Table, Sound); });

    Ar.Transform(Film.ActionArea);
    Ar.Int32(Film.TakeNumber);
    Ar.Float(Film.Seconds);
    Ar.Int32(Film.Kills);
    Ar.Int32(Film.EditsUsed);

    Ar.Float(Film.Log.FilmLength);
    Ar.Array(Film.Log.LeadTrack, RBLTakeMaxLeadSamples, RBLTakeMinLeadSampleBytes,
             [Version](FRBLTakeArchive& A, FRBLLeadSample& S) { RBLSerializeLeadSample(A, S, Version); });
    Ar.Array(Film.Log.Events, RBLTakeMaxEvents, EventBytes,
             [](FRBLTakeArchive& A, FRBLTakeEvent& E) { SerializeEvent(A, E); });

    // The track count lets the edit's records be held against the tracks just handled, so this
    // must stay after the track array.
    RBLSerializeFilmEdit(Ar, Film.Edit, Take.Tracks.size());

    Ar.Array(Film.Cameras, RBLTakeMaxCameras, RBLTakeMinCameraBytes,
             [Version](FRBLTakeArchive& A, FRBLCameraSetup& Setup) { RBLSerializeCameraRecord(A, Setup, Version); });
    // True means no step failed; bytes left over after the cameras are not looked for here, so a
    // loader has to check that itself.
    return !Ar.IsError();
}
