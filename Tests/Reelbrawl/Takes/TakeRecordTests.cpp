/*
 * Checks how a take becomes bytes and comes back, record by record and as a whole payload. Single
 * records go through an archive and an object table, then through a second pair that reads the
 * same bytes in the same order, because objects are numbered as they are first met. Whole payloads
 * are built by test-side writers and loaded through the cache, which fills its own take data and
 * the game mode. The hand-typed payload does without the take's own archive, so it also catches a
 * mistake that writer and reader share.
 */
#include "TakeTestWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeArchive.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakePayload.h"

#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ProceduralMeshComponent.h"

#include "Audio/SoundWave.h"

#include "World/AssetRegistry.h"
#include "World/EngineVersion.h"
#include "World/Material.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/Texture.h"
#include "World/World.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <initializer_list>
#include <string>

// A type data module that is neither a sprite nor a mesh (a beam, say).
class UTestBeamTypeData : public UParticleModuleTypeDataBase
{
public:
    using Super = UParticleModuleTypeDataBase;
};

namespace
{
void ReplaceText(std::vector<uint8_t>& Bytes, const std::string& From, const std::string& To)
{
    // The text's count stands in front of it and is left alone, so a new text of another length
    // would make the reader cut it in the wrong place. A failed ASSERT leaves just this helper;
    // the calling test goes on.
    ASSERT_EQ(From.size(), To.size());
    // Changes the first match alone. That is enough for an object path, which is written once, at
    // the first reference to the object.
    const auto Found = std::search(Bytes.begin(), Bytes.end(), From.begin(), From.end());
    ASSERT_NE(Found, Bytes.end()) << From;
    std::copy(To.begin(), To.end(), Found);
}

// An emitter state written field by field in the payload's order, whatever its sizes.
void WriteEmitterState(FRBLTakeArchive& A, FRBLEmitterState S)
{
    A.Int32(S.EmitterIndex);
    A.Int32(S.ActiveParticles);
    A.Int32(S.ParticleStride);
    A.Int32(S.MaxActiveParticles);
    A.Int32(S.LODIndex);
    A.Bool(S.bEnabled);
    A.Float(S.LastDeltaTime);
    A.Vector(S.Location);
    A.Matrix(S.EmitterToSimulation);
    A.Matrix(S.SimulationToWorld);
    A.Box(S.ParticleBounds);
    // The buffer's real size is written, not stride x capacity, so a state with 33 bytes where 32
    // belong still reaches the reader that has to refuse it.
    int32_t Bytes = static_cast<int32_t>(S.ParticleData.size());
    A.Int32(Bytes);
    A.Serialize(S.ParticleData.data(), S.ParticleData.size());
    int32_t Indices = static_cast<int32_t>(S.ParticleIndices.size());
    A.Int32(Indices);
    // An index takes two bytes while the count before it is in indices: four indices give a count
    // of 4 and then 8 bytes.
    A.Serialize(S.ParticleIndices.data(), S.ParticleIndices.size() * 2);
}

FRBLEmitterState SmallState()
{
    // A consistent state for the cases to spoil one value at a time: stride 8 x capacity 4 is the
    // 32 bytes of data, there are four indices for the four slots, and 2 live particles fit in 4.
    FRBLEmitterState S;
    S.EmitterIndex = 0;
    S.ActiveParticles = 2;
    S.ParticleStride = 8;
    S.MaxActiveParticles = 4;
    S.bEnabled = true;
    S.LastDeltaTime = 1.f / 90.f;
    S.Location = FVector(1.0, 2.0, 3.0);
    S.ParticleBounds = FBox(FVector(0.0), FVector(5.0));
    S.ParticleData.resize(32);
    for (size_t I = 0; I < S.ParticleData.size(); ++I)
    {
        // The largest value is 31 * 7 = 217, which still fits a byte, so the 32 bytes all differ
        // and a shifted or shortened copy shows.
        S.ParticleData[I] = static_cast<uint8_t>(I * 7);
    }
    // The four slots in mixed order. The highest permitted index is 3; a case below puts in 4, the
    // first one past the buffer.
    S.ParticleIndices = {3, 1, 0, 2};
    return S;
}

// A whole payload written in the order of the format, for versions older than the writer's.
struct FHandmadeTake
{
    // The newest layout used here; tests of older ones set 2, 3 or 4 before writing.
    int32_t Version = 5;
    std::vector<float> Frames{0.f, 0.5f};
    std::vector<FRBLTakeTrack> Tracks;
    std::vector<FRBLLeadSample> Lead;
    std::vector<FRBLCameraSetup> Cameras;
};

std::vector<uint8_t> WriteHandmade(FHandmadeTake Take, std::string Level)
{
    // Take is passed by value because the record functions below want references they may write
    // to; the caller's copy stays usable for another payload.
    std::vector<uint8_t> Bytes;
    FRBLTakeArchive A(Bytes);
    // One table for the whole payload: an object met in a later track is written as the index it
    // got in an earlier one.
    FRBLTakeObjectTable Table(A);
    int32_t Version = Take.Version;
    // The running engine's own version text, so the header matches the engine that will read it.
    std::string Engine = FEngineVersion::Current().ToString();
    A.Int32(Version);
    A.String(Engine);
    A.String(Level);
    bool bBaked = false;
    A.Bool(bBaked);
    int32_t Count = static_cast<int32_t>(Take.Frames.size());
    A.Int32(Count);
    for (float& Time : Take.Frames)
    {
        A.Float(Time);
    }
    Count = static_cast<int32_t>(Take.Tracks.size());
    A.Int32(Count);
    for (FRBLTakeTrack& Track : Take.Tracks)
    {
        // Version shapes the record: below 4 the instanced flag is left out and the track is four
        // bytes shorter.
        RBLSerializeTakeTrack(A, Table, Track, Version, nullptr);
    }
    // A zero count still has to be written; without it the reader would take the next bytes, the
    // start of the area, for the number of sounds.
    Count = 0; // sounds
    A.Int32(Count);
    FTransform Area(FRotator(0.0, 45.0, 0.0), FVector(5.0, 6.0, 7.0));
    A.Transform(Area);
    // The order in the payload is number, seconds, kills, edits, length. Seconds and length are
    // both 1.5 here, so it takes the hand-typed payload, with 12.5 and 12.75, to tell the two
    // apart.
    int32_t TakeNumber = 4, Kills = 1, Edits = 2;
    float Seconds = 1.5f, Length = 1.5f;
    A.Int32(TakeNumber);
    A.Float(Seconds);
    A.Int32(Kills);
    A.Int32(Edits);
    A.Float(Length);
    Count = static_cast<int32_t>(Take.Lead.size());
    A.Int32(Count);
    for (FRBLLeadSample& Sample : Take.Lead)
    {
        // A version-2 sample leaves out the hand states, so Version must be the number written in
        // the header.
        RBLSerializeLeadSample(A, Sample, Version);
    }
    Count = 1; // one kill event: kind, time, two points, flag, value
    A.Int32(Count);
    uint8_t Kind = 2;
    float EventTime = 0.5f;
    FVector PointA(0.0, 1.0, 0.0), PointB;
    bool bFlag = false;
    int32_t Value = 0;
    A.UInt8(Kind);
    A.Float(EventTime);
    A.Vector(PointA);
    A.Vector(PointB);
    A.Bool(bFlag);
    A.Int32(Value);
    Count = 1; // one cut
    A.Int32(Count);
    float CutTime = 0.25f;
    int32_t Camera = 0;
    A.Float(CutTime);
    A.Int32(Camera);
    Count = 1; // one speed change
    A.Int32(Count);
    float SpeedTime = 0.75f, Speed = 0.25f;
    A.Float(SpeedTime);
    A.Float(Speed);
    Count = 1; // one effect
    A.Int32(Count);
    float EffectTime = 1.f;
    // A track of -1 is no index into the tracks, so this effect is valid in a take without tracks.
    int32_t EffectKind = 5, EffectTrack = -1;
    FVector Where(1.0, 2.0, 3.0);
    A.Float(EffectTime);
    A.Int32(EffectKind);
    A.Vector(Where);
    A.Int32(EffectTrack);
    int32_t Look = 3;
    float BaseSpeed = 2.f;
    A.Int32(Look);
    A.Float(BaseSpeed);
    Count = static_cast<int32_t>(Take.Cameras.size());
    A.Int32(Count);
    for (FRBLCameraSetup& Setup : Take.Cameras)
    {
        RBLSerializeCameraRecord(A, Setup, Version);
    }
    // Asked once, after the last record. It is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_FALSE(A.IsError());
    return Bytes;
}
} // namespace

class TakeRecords : public FTakeTest
{
protected:
    void SetUp() override
    {
        // The base set-up and the stage come first; the assets below are then made through the
        // registry under fixed paths, which is what lets a reader find them again by path.
        FTakeTest::SetUp();
        OpenStage();
        Material = FAssetRegistry::CreateAsset<UMaterial>("/Game/Test/M_TakeTest.M_TakeTest");
        Texture = FAssetRegistry::CreateAsset<UTexture>("/Game/Test/T_TakeTest.T_TakeTest");
        Bang = FAssetRegistry::CreateAsset<USoundWave>("/Game/Test/S_TakeTest.S_TakeTest");
        Mesh = FAssetRegistry::CreateAsset<UStaticMesh>("/Game/Test/X_TakeTest.X_TakeTest");
        System = FAssetRegistry::CreateAsset<UParticleSystem>("/Game/Test/P_TakeTest.P_TakeTest");
        // The emitter cases rely on this order: 0 has no type data and counts as a sprite emitter,
        // 1 is a mesh, 2 is neither, and 3 is the first index the system lacks.
        System->AddEmitter(FName("Sprites"));
        System->AddEmitter(FName("Meshes"))->GetLODLevel(0)->AddModule<UParticleModuleTypeDataMesh>();
        System->AddEmitter(FName("Beams"))->GetLODLevel(0)->AddModule<UTestBeamTypeData>();
    }

    // Lead samples that a payload needs (at least two).
    static std::vector<FRBLLeadSample> TwoSamples()
    {
        // Left and right hand get different values, so swapped hands show. The states are not
        // zero, so a version-2 take that reads them as 0 proves they were not carried.
        std::vector<FRBLLeadSample> Lead(2);
        Lead[1].FilmTime = 0.5f;
        for (FRBLLeadSample& S : Lead)
        {
            S.HandState = {3, 4};
            S.HandWeapon = {1, 2};
            S.Head = FVector(0.0, 0.0, 170.0);
        }
        return Lead;
    }

    UTexture* Texture = nullptr;
    UStaticMesh* Mesh = nullptr;
    UParticleSystem* System = nullptr;
};

TEST_F(TakeRecords, ASecondReferenceWritesOnlyItsIndex)
{
    std::vector<uint8_t> Bytes;
    FRBLTakeArchive A(Bytes);
    FRBLTakeObjectTable Table(A);
    UObject* Object = Material;
    RBLSerializeTakeObjectRef(Table, Object);
    const size_t First = Bytes.size();
    // A first reference is index, new flag, path with its count and closing 0, then the dynamic
    // flag. Flags take four bytes and this path has 32 characters: 4 + 4 + (4 + 32 + 1) + 4 = 49.
    EXPECT_EQ(First, 4 + 4 + (4 + std::string("/Game/Test/M_TakeTest.M_TakeTest").size() + 1) + 4);
    RBLSerializeTakeObjectRef(Table, Object);
    // Index and a false new flag, four bytes each; no path follows.
    EXPECT_EQ(Bytes.size() - First, 8u);
    UObject* Null = nullptr;
    RBLSerializeTakeObjectRef(Table, Null);
    // No object is index -1, four bytes of FF, with a false new flag.
    EXPECT_EQ(std::vector<uint8_t>(Bytes.end() - 8, Bytes.end()),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
    FRBLTakeObjectTable ReadTable(Reader);
    UObject* A1 = nullptr;
    UObject* A2 = nullptr;
    // Starts as a real object, so the test fails if reading a null reference leaves the variable
    // as it was.
    UObject* A3 = Material;
    RBLSerializeTakeObjectRef(ReadTable, A1);
    RBLSerializeTakeObjectRef(ReadTable, A2);
    RBLSerializeTakeObjectRef(ReadTable, A3);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(A1, Material);
    EXPECT_EQ(A2, Material);
    EXPECT_EQ(A3, nullptr);
    // The second reference reuses entry 0 and the null takes no entry, so the table holds the
    // material once.
    EXPECT_EQ(ReadTable.Objects, std::vector<UObject*>{Material});
}

TEST_F(TakeRecords, ADynamicMaterialIsSavedAsItsMaterialAndReadAsANewInstance)
{
    UMaterialInstanceDynamic* Inner = UMaterialInstanceDynamic::Create(Material, Crates[0]);
    // An instance of an instance: finding the path has to climb two parents before it reaches a
    // material that can be loaded by name.
    UMaterialInstanceDynamic* Outer = UMaterialInstanceDynamic::Create(Inner, Crates[0]);
    bool bWasDynamic = false;
    EXPECT_EQ(RBLTakeObjectPath(Outer, bWasDynamic), "/Game/Test/M_TakeTest.M_TakeTest");
    EXPECT_TRUE(bWasDynamic);

    std::vector<uint8_t> Bytes;
    FRBLTakeArchive A(Bytes);
    FRBLTakeObjectTable Table(A);
    UObject* Object = Outer;
    RBLSerializeTakeObjectRef(Table, Object);
    ASSERT_FALSE(A.IsError());

    FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
    // The object given to the table becomes the outer of the instances it makes while reading.
    FRBLTakeObjectTable ReadTable(Reader, Cache());
    UObject* Read = nullptr;
    RBLSerializeTakeObjectRef(ReadTable, Read);
    ASSERT_FALSE(Reader.IsError());
    const auto* Dynamic = dynamic_cast<UMaterialInstanceDynamic*>(Read);
    ASSERT_NE(Dynamic, nullptr);
    EXPECT_NE(Dynamic, Inner);
    EXPECT_NE(Dynamic, Outer);
    // The new instance hangs directly on the material. The instance in the middle is not rebuilt,
    // as the payload holds just the material's path and the dynamic flag.
    EXPECT_EQ(Dynamic->GetParent(), Material);
    EXPECT_EQ(Dynamic->GetOuter(), Cache());
    EXPECT_EQ(ReadTable.MadeInstances.size(), 1u);
}

TEST_F(TakeRecords, TheProceduralMeshTrackIsNamedByItsClass)
{
    UObject* Identity = StaticClass<UProceduralMeshComponent>()->GetDefaultObject();
    // Starts true so that the call has to clear it for an object that is not a dynamic material.
    bool bWasDynamic = true;
    const std::string Path = RBLTakeObjectPath(Identity, bWasDynamic);
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the path begins with the script prefix.
    EXPECT_EQ(Path.rfind("/Script/", 0), 0u) << Path;
    EXPECT_FALSE(bWasDynamic);
    EXPECT_EQ(RBLLoadTakeObject(Path), Identity);
}

TEST_F(TakeRecords, BadReferencesAreErrors)
{
    struct FCase
    {
        const char* What;
        int32_t Index;
        bool bNew;
        std::string Path;
        bool bError;
    };
    // The reader's table starts empty, so the one new index it can accept is 0, and an old
    // reference to 0 has nothing to point at. As -1 stands for no object, -2 is the first negative
    // index to be refused.
    const std::vector<FCase> Cases = {
        {"a new object whose index skips one", 1, true, "/Game/Test/M_TakeTest.M_TakeTest", true},
        {"an old object never read", 0, false, "", true},
        {"a negative index", -2, false, "", true},
        {"a path without a leading slash", 0, true, "Game/Test/M_TakeTest.M_TakeTest", true},
        {"a path that names nothing", 0, true, "/Game/Test/M_Missing.M_Missing", true},
        {"an index past the table's limit", 100001, true, "/Game/Test/M_TakeTest.M_TakeTest", true},
        {"a good one", 0, true, "/Game/Test/M_TakeTest.M_TakeTest", false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        std::vector<uint8_t> Bytes;
        FRBLTakeArchive A(Bytes);
        int32_t Index = Case.Index;
        bool bNew = Case.bNew;
        // Written value by value, because the table numbers objects itself and could not be made
        // to write these indices.
        A.Int32(Index);
        A.Bool(bNew);
        // An old reference ends after its flag, so the path and the dynamic flag belong to new
        // ones alone.
        if (bNew)
        {
            std::string Path = Case.Path;
            bool bWasDynamic = false;
            A.String(Path);
            A.Bool(bWasDynamic);
        }
        FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
        FRBLTakeObjectTable Table(Reader);
        UObject* Read = nullptr;
        RBLSerializeTakeObjectRef(Table, Read);
        EXPECT_EQ(Reader.IsError(), Case.bError);
    }
}

TEST_F(TakeRecords, AnObjectThatCannotBeLoadedBackIsNotWritten)
{
    std::vector<uint8_t> Bytes;
    FRBLTakeArchive A(Bytes);
    FRBLTakeObjectTable Table(A);
    // Made without an outer and outside the registry, so no path leads back to it. The writer has
    // to fail here, where the object is known, and not leave a payload that fails on reading.
    UObject* Loose = NewObject<UMaterial>(nullptr);
    RBLSerializeTakeObjectRef(Table, Loose);
    EXPECT_TRUE(A.IsError());
}

TEST_F(TakeRecords, AReferenceOfTheWrongKindReadsAsNone)
{
    // A material slot whose object is a texture, and a sound whose object is a mesh.
    FRBLTakeKey Key;
    // One slot with a material and no scalar or vector parameters.
    Key.Materials.push_back({Material, {}, {}});
    FRBLTakeSound Sound;
    Sound.Sound = Bang;
    std::vector<uint8_t> Bytes;
    {
        FRBLTakeArchive A(Bytes);
        FRBLTakeObjectTable Table(A);
        RBLSerializeTakeKey(A, Table, Key, 5);
        RBLSerializeTakeSound(A, Table, Sound);
        ASSERT_FALSE(A.IsError());
    }
    // Swapping the paths in the finished bytes gives references that are well formed but of the
    // wrong class. Each new path is as long as the old one, as the replacement needs.
    ReplaceText(Bytes, "/Game/Test/M_TakeTest.M_TakeTest", "/Game/Test/T_TakeTest.T_TakeTest");
    ReplaceText(Bytes, "/Game/Test/S_TakeTest.S_TakeTest", "/Game/Test/X_TakeTest.X_TakeTest");

    FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
    FRBLTakeObjectTable Table(Reader);
    FRBLTakeKey ReadKey;
    FRBLTakeSound ReadSound;
    RBLSerializeTakeKey(Reader, Table, ReadKey, 5);
    RBLSerializeTakeSound(Reader, Table, ReadSound);
    // A wrong class is not a broken payload: the slot stays and its object becomes null, while an
    // unknown path is an error.
    EXPECT_FALSE(Reader.IsError());
    ASSERT_EQ(ReadKey.Materials.size(), 1u);
    EXPECT_EQ(ReadKey.Materials[0].Material, nullptr);
    EXPECT_EQ(ReadSound.Sound, nullptr);
    // The loaded objects keep their table entries although their users refused them. Dropping one
    // would shift the numbering, and later references would name the wrong object.
    EXPECT_EQ(Table.Objects, (std::vector<UObject*>{Texture, Mesh}));
}

TEST_F(TakeRecords, ATrackWhoseComponentIsGoneReadsWithoutOne)
{
    FRBLTakeTrack Track;
    Track.Asset = Mesh;
    Track.Component = Crates[1]->GetStaticMeshComponent();
    std::vector<uint8_t> Bytes;
    {
        FRBLTakeArchive A(Bytes);
        FRBLTakeObjectTable Table(A);
        RBLSerializeTakeTrack(A, Table, Track, 5, GetWorld());
        ASSERT_FALSE(A.IsError());
    }
    // Each call reads the same bytes with a fresh archive and an empty table, so the two results
    // can differ through the state of the world alone.
    auto ReadTrack = [&]
    {
        FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
        FRBLTakeObjectTable Table(Reader);
        FRBLTakeTrack Read;
        RBLSerializeTakeTrack(Reader, Table, Read, 5, GetWorld());
        EXPECT_FALSE(Reader.IsError());
        // The record is used up to its last byte even when the component is not found, so whatever
        // follows it would still be read from the right place.
        EXPECT_TRUE(Reader.AtEnd());
        return Read.Component.Get();
    };
    EXPECT_EQ(ReadTrack(), static_cast<UPrimitiveComponent*>(Crates[1]->GetStaticMeshComponent()));
    Crates[1]->Destroy();
    EXPECT_EQ(ReadTrack(), nullptr);
}

TEST(TakeRecordName, ANameIsWrittenAsItsTextAndNoneReadsAsNone)
{
    std::vector<uint8_t> Bytes;
    FRBLTakeArchive A(Bytes);
    FName Color("Color"), None;
    RBLSerializeTakeName(A, Color);
    RBLSerializeTakeName(A, None);
    EXPECT_EQ(Bytes.size(), 4u + 6u + 4u + 5u); // "Color" and "None", each with its count and a 0
    FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
    // Holds another name beforehand, so reading none has to overwrite it.
    FName ReadColor, ReadNone("Stale");
    RBLSerializeTakeName(Reader, ReadColor);
    RBLSerializeTakeName(Reader, ReadNone);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(ReadColor.ToString(), "Color");
    EXPECT_TRUE(ReadNone.IsNone());
}

TEST_F(TakeRecords, EmitterStatesAreCheckedAgainstTheirTemplateAndSizes)
{
    struct FCase
    {
        const char* What;
        std::function<void(FRBLEmitterState&)> Change;
        bool bValid;
    };
    // Each change spoils one rule of the small state and leaves the others kept, so a refusal can
    // be put down to that rule.
    const std::vector<FCase> Cases = {
        {"a sprite emitter", [](FRBLEmitterState&) {}, true},
        {"a mesh emitter", [](FRBLEmitterState& S) { S.EmitterIndex = 1; }, true},
        {"an emitter of another kind", [](FRBLEmitterState& S) { S.EmitterIndex = 2; }, false},
        {"an emitter the template lacks", [](FRBLEmitterState& S) { S.EmitterIndex = 3; }, false},
        {"a negative emitter", [](FRBLEmitterState& S) { S.EmitterIndex = -1; }, false},
        {"a level of detail it lacks", [](FRBLEmitterState& S) { S.LODIndex = 1; }, false},
        {"a buffer longer than stride x capacity", [](FRBLEmitterState& S) { S.ParticleData.push_back(0); }, false},
        {"an index list shorter than the capacity", [](FRBLEmitterState& S) { S.ParticleIndices.pop_back(); }, false},
        {"more live particles than room", [](FRBLEmitterState& S) { S.ActiveParticles = 5; }, false},
        {"negative live particles", [](FRBLEmitterState& S) { S.ActiveParticles = -1; }, false},
        {"an index past the buffer", [](FRBLEmitterState& S) { S.ParticleIndices[1] = 4; }, false},
        {"an empty state",
         [](FRBLEmitterState& S)
         {
             // The stride stays 8, and 8 x 0 is the empty buffer's size, so nothing contradicts
             // anything else and the state is valid.
             S.ActiveParticles = S.MaxActiveParticles = 0;
             S.ParticleData.clear();
             S.ParticleIndices.clear();
         },
         true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FRBLEmitterState State = SmallState();
        Case.Change(State);
        // The same verdict is asked for three times: from the check itself, from the writer, and
        // from the reader.
        EXPECT_EQ(RBLIsEmitterStateValid(State, System), Case.bValid);

        // The writer refuses what the reader refuses.
        std::vector<uint8_t> Written;
        FRBLTakeArchive Writer(Written);
        FRBLEmitterState Copy = State;
        RBLSerializeEmitterState(Writer, Copy, System);
        EXPECT_EQ(Writer.IsError(), !Case.bValid);

        std::vector<uint8_t> Bytes;
        FRBLTakeArchive A(Bytes);
        // The reader's bytes come from the unchecked helper, since the real writer stops at an
        // invalid state and would leave nothing to test the reader with.
        WriteEmitterState(A, State);
        FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
        FRBLEmitterState Read;
        RBLSerializeEmitterState(Reader, Read, System);
        EXPECT_EQ(Reader.IsError(), !Case.bValid);
        if (Case.bValid)
        {
            EXPECT_TRUE(Reader.AtEnd());
            // Ties the helper's layout to the real writer's. Without this the invalid cases might
            // be refused for a misplaced field instead of the value under test.
            EXPECT_EQ(Written, Bytes);
            EXPECT_EQ(Read.ParticleData, State.ParticleData);
            EXPECT_EQ(Read.ParticleIndices, State.ParticleIndices);
            EXPECT_TRUE(Read.InstanceData.empty());
        }
    }
    // A state of a track whose asset is not a particle system.
    EXPECT_FALSE(RBLIsEmitterStateValid(SmallState(), Mesh));
}

TEST_F(TakeRecords, AVersion2TakeKeepsWhatItDoesNotCarry)
{
    ARBLGameMode& GM = *GameMode();
    // The cameras must exist before loading, or there would be no earlier settings for the take to
    // leave alone.
    GM.EnsureCrew();
    ASSERT_EQ(GM.Cameras.size(), 3u);
    FRBLCameraSetup Current = GM.Cameras[0]->GetSetup();
    Current.ShotKind = 4;
    Current.RigMode = 1;
    Current.FollowBlend = 0.9f;
    Current.OrbitRadius = 321.f;
    Current.PushIn = 0.2f;
    GM.Cameras[0]->SetSetup(Current);

    FHandmadeTake Take;
    Take.Version = 2;
    FRBLTakeTrack& Track = Take.Tracks.emplace_back();
    Track.Asset = Mesh;
    Track.Component = Crates[0]->GetStaticMeshComponent();
    // The flag and the three instances are set so that they can be lost: a version-2 record has no
    // room for them, and both must read back empty.
    Track.bInstanced = true;
    FRBLTakeKey& Key = Track.Keys.emplace_back();
    Key.bVisible = true;
    Key.Instances.resize(3);
    Take.Lead = TwoSamples();
    FRBLCameraSetup Record;
    Record.Transform = FTransform(FRotator(0.0, 90.0, 0.0), FVector(10.0, 20.0, 200.0));
    Record.FieldOfView = 24.f;
    Record.FollowMode = 2;
    Record.ShotKind = 7; // not in a version-2 record
    // One record against three cameras, so loading also has to remove two.
    Take.Cameras = {Record};
    ASSERT_TRUE(Cache()->LoadTakeFromBytes(WriteHandmade(Take, "L_TakeStage")));

    const FRBLTakeData& Read = Cache()->GetTakeData();
    ASSERT_EQ(Read.Tracks.size(), 1u);
    EXPECT_FALSE(Read.Tracks[0].bInstanced);
    ASSERT_EQ(Read.Tracks[0].Keys.size(), 1u);
    EXPECT_TRUE(Read.Tracks[0].Keys[0].Instances.empty());
    ASSERT_EQ(GM.TakeLog.LeadTrack.size(), 2u);
    for (const FRBLLeadSample& Sample : GM.TakeLog.LeadTrack)
    {
        // Written as 3 and 4 but absent from a version-2 sample, so they fall back to 0. The
        // weapon beside them is carried and keeps its value.
        EXPECT_EQ(Sample.HandState[0], 0);
        EXPECT_EQ(Sample.HandState[1], 0);
        EXPECT_EQ(Sample.HandWeapon[1], 2);
    }
    // One camera: the others go; the record's fields replace those of the camera's setup.
    ASSERT_EQ(GM.Cameras.size(), 1u);
    const FRBLCameraSetup After = GM.Cameras[0]->GetSetup();
    EXPECT_TRUE(After.Transform.GetLocation().Equals(FVector(10.0, 20.0, 200.0), 1e-6));
    EXPECT_EQ(After.FieldOfView, 24.f);
    EXPECT_EQ(After.FollowMode, 2);
    // Still the 4 set on the camera, not the 7 put in the record: loading starts from the camera's
    // present setup and replaces just the fields the version holds.
    EXPECT_EQ(After.ShotKind, 4);
    EXPECT_EQ(After.RigMode, 1);
    EXPECT_EQ(After.FollowBlend, 0.9f);
    EXPECT_EQ(After.OrbitRadius, 321.f);
    EXPECT_EQ(After.PushIn, 0.2f);
    EXPECT_EQ(GM.Cameras[0]->CameraIndex, 0);
}

TEST_F(TakeRecords, AHandmadeTakeReadsIntoEveryPlace)
{
    // The payload written field by field in the format's order: each value lands where it belongs.
    ARBLGameMode& GM = *GameMode();
    FHandmadeTake Take;
    Take.Lead = TwoSamples();
    FRBLCameraSetup Record;
    Record.ShotKind = 8;
    Record.RigMode = 1;
    Record.FollowBlend = 0.2f;
    Record.OrbitPhase = 33.f;
    Take.Cameras = {Record, Record};
    // Nothing has called for the crew yet, so loading has to make it before there are cameras to
    // receive the two records.
    ASSERT_TRUE(Cache()->LoadTakeFromBytes(WriteHandmade(Take, "L_TakeStage")));

    EXPECT_EQ(Cache()->GetTakeData().FrameTimes, (std::vector<float>{0.f, 0.5f}));
    EXPECT_TRUE(GM.StartMark.GetLocation().Equals(FVector(5.0, 6.0, 7.0), 1e-9));
    EXPECT_TRUE(GM.bLastTakeValid);
    EXPECT_EQ(GM.LastTakeNumber, 4);
    EXPECT_EQ(GM.LastTakeSeconds, 1.5f);
    EXPECT_EQ(GM.LastTakeKills, 1);
    EXPECT_EQ(GM.LastTakeEdits, 2);
    EXPECT_EQ(GM.TakeLog.FilmLength, 1.5f);
    ASSERT_EQ(GM.TakeLog.LeadTrack.size(), 2u);
    // From version 3 or later the hand states are in the sample; this take is version 5, so the
    // right hand's 4 arrives.
    EXPECT_EQ(GM.TakeLog.LeadTrack[1].HandState[1], 4);
    ASSERT_EQ(GM.TakeLog.Events.size(), 1u);
    EXPECT_EQ(GM.TakeLog.Events[0].Kind, 2);
    EXPECT_EQ(GM.TakeLog.Events[0].PointA, FVector(0.0, 1.0, 0.0));
    ASSERT_EQ(GM.Cuts.size(), 1u);
    EXPECT_EQ(GM.Cuts[0].Time, 0.25f);
    ASSERT_EQ(GM.SpeedChanges.size(), 1u);
    EXPECT_EQ(GM.SpeedChanges[0].Speed, 0.25f);
    ASSERT_EQ(GM.Effects.size(), 1u);
    EXPECT_EQ(GM.Effects[0].Kind, 5);
    EXPECT_EQ(GM.Effects[0].TrackIndex, -1);
    EXPECT_EQ(GM.Look, 3);
    EXPECT_EQ(GM.BaseSpeed, 2.f);
    // No cameras on the set: the crew's three are made, then cut back to the two read.
    ASSERT_EQ(GM.Cameras.size(), 2u);
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        const FRBLCameraSetup Setup = GM.Cameras[Index]->GetSetup();
        // The index a camera carries must agree with its place in the list after the surplus one
        // is gone.
        EXPECT_EQ(GM.Cameras[Index]->CameraIndex, Index);
        EXPECT_EQ(Setup.ShotKind, 8);
        EXPECT_EQ(Setup.RigMode, 1);
        EXPECT_EQ(Setup.FollowBlend, 0.2f);
        EXPECT_EQ(Setup.OrbitPhase, 33.f);
    }
    // Loading a take also leaves the lead's double and the monitor ready, though the payload says
    // nothing about them.
    EXPECT_TRUE(GM.LeadDouble.IsValid());
    EXPECT_NE(GM.MonitorTarget, nullptr);
}

TEST_F(TakeRecords, ATakeNeedsTwoLeadSamplesAndAFrame)
{
    FHandmadeTake Take;
    Take.Lead = TwoSamples();
    // One sample is refused. Each refusal here breaks one condition and keeps the others, so no
    // other cause can hide behind it.
    Take.Lead.pop_back();
    EXPECT_FALSE(Cache()->LoadTakeFromBytes(WriteHandmade(Take, "L_TakeStage")));
    Take.Lead = TwoSamples();
    Take.Frames.clear();
    EXPECT_FALSE(Cache()->LoadTakeFromBytes(WriteHandmade(Take, "L_TakeStage")));
    // A single frame is enough, although the lead needs two samples.
    Take.Frames = {0.f};
    EXPECT_TRUE(Cache()->LoadTakeFromBytes(WriteHandmade(Take, "L_TakeStage")));
    // The same take was accepted one step before, so the level's name alone makes the difference.
    EXPECT_FALSE(Cache()->LoadTakeFromBytes(WriteHandmade(Take, "L_SomewhereElse")));
}

TEST_F(TakeRecords, TheCrewIsMadeOnceWithThreeDefaultCameras)
{
    ARBLGameMode& GM = *GameMode();
    GM.EnsureCrew();
    ASSERT_EQ(GM.Cameras.size(), 3u);
    const FVector Center = GM.StartMark.GetLocation();
    // In the order of the camera indices, measured from the start mark: two cameras behind it on
    // opposite sides, and a third further back and 50 higher.
    const FVector Offsets[3] = {FVector(-100.0, 75.0, 185.0), FVector(-100.0, -75.0, 185.0),
                                FVector(-150.0, 0.0, 235.0)};
    const float Blends[3] = {0.35f, 0.75f, 0.5f};
    for (int Index = 0; Index < 3; ++Index)
    {
        EXPECT_EQ(GM.Cameras[Index]->CameraIndex, Index);
        EXPECT_TRUE(GM.Cameras[Index]->GetActorLocation().Equals(Center + Offsets[Index], 1e-6));
        EXPECT_EQ(GM.Cameras[Index]->FollowBlend, Blends[Index]);
    }
    ASSERT_TRUE(GM.LeadDouble.IsValid());
    EXPECT_TRUE(GM.LeadDouble->IsHidden());
    ASSERT_NE(GM.MonitorTarget, nullptr);
    // A copy of the list, so the second call can be checked for keeping the very same cameras and
    // not just three of them.
    const auto Cameras = GM.Cameras;
    const auto* Double = GM.LeadDouble.Get();
    const auto* Monitor = GM.MonitorTarget;
    GM.EnsureCrew();
    EXPECT_EQ(GM.Cameras, Cameras);
    EXPECT_EQ(GM.LeadDouble.Get(), Double);
    EXPECT_EQ(GM.MonitorTarget, Monitor);
}

TEST_F(TakeRecords, ManyEmptyTracksReadInEveryVersion)
{
    // An empty track record is 44 bytes before version 4 (no instanced flag), 48 from it: a take of
    // many such tracks is not refused as too short for its count.
    for (const int32_t Version : {2, 3, 4, 5})
    {
        SCOPED_TRACE(Version);
        FHandmadeTake Take;
        Take.Version = Version;
        Take.Lead = TwoSamples();
        // With nothing in it, a track is an 8-byte null reference, a 4-byte empty text, six flags
        // and three zero counts: 8 + 4 + 24 + 12 = 48. At 400 tracks the missing flag makes 1600
        // bytes, more than the rest of this payload, so a reader that counted on 48 in version 2
        // or 3 would refuse it.
        Take.Tracks.resize(400);
        ASSERT_TRUE(Cache()->LoadTakeFromBytes(WriteHandmade(Take, "L_TakeStage")));
        EXPECT_EQ(Cache()->GetTakeData().Tracks.size(), 400u);
    }
}

namespace
{
// Little-endian bytes written one value at a time, independent of the take's own archive.
struct FLittleEndian
{
    std::vector<uint8_t> Bytes;

    void U8(uint8_t V) { Bytes.push_back(V); }
    void U32(uint32_t V)
    {
        // The lowest byte goes first: 5 becomes 05 00 00 00, and -1 is four bytes of FF.
        for (int Shift = 0; Shift < 32; Shift += 8)
        {
            Bytes.push_back(static_cast<uint8_t>(V >> Shift));
        }
    }
    void I32(int32_t V) { U32(static_cast<uint32_t>(V)); }
    // A flag is four bytes wide, unlike the one-byte values written with U8.
    void Bool(bool V) { U32(V ? 1u : 0u); }
    // Copies the bit pattern and does not convert the number: 1.0 goes out as 00 00 80 3F.
    void F32(float V) { U32(std::bit_cast<uint32_t>(V)); }
    void F64(double V)
    {
        const uint64_t Bits = std::bit_cast<uint64_t>(V);
        // The low half comes first, so the eight bytes are little-endian as a whole.
        U32(static_cast<uint32_t>(Bits));
        U32(static_cast<uint32_t>(Bits >> 32));
    }
    // Plain 7-bit text: the count includes the terminating 0; empty is a count of 0.
    void Str(const std::string& S)
    {
        if (S.empty())
        {
            I32(0);
            return;
        }
        // "Glow" is a count of 5, its four letters and a 0, nine bytes in all.
        I32(static_cast<int32_t>(S.size() + 1));
        Bytes.insert(Bytes.end(), S.begin(), S.end());
        U8(0);
    }
    void Vec(double X, double Y, double Z)
    {
        F64(X);
        F64(Y);
        F64(Z);
    }
    void Quat(double X, double Y, double Z, double W)
    {
        Vec(X, Y, Z);
        F64(W);
    }
    // Rotation x y z w, translation x y z, scale x y z.
    void T3f(std::initializer_list<float> Ten)
    {
        // A list of any length compiles, and one number too few would shift every later value, so
        // the length is checked here.
        EXPECT_EQ(Ten.size(), 10u);
        for (const float V : Ten)
        {
            F32(V);
        }
    }
    // An object met for the first time in the payload.
    void NewRef(int32_t Index, const std::string& Path)
    {
        // Index has to be the next unused one, counted over the whole payload. The last flag says
        // the object was not a dynamic material.
        I32(Index);
        Bool(true);
        Str(Path);
        Bool(false);
    }
};
} // namespace

// A version-5 payload typed out by hand, every record with values that differ from their
// neighbours: it reads into the right places, and the writer writes it back byte for byte.
TEST_F(TakeRecords, AHandTypedPayloadPinsEveryRecordsLayout)
{
    FLittleEndian P;
    P.I32(5);
    // Taken from the running engine, so the payload's length may differ between engine versions;
    // the checks at the end compare with these bytes and not with a fixed size.
    P.Str(FEngineVersion::Current().ToString());
    P.Str("L_TakeStage");
    P.Bool(false); // not baked
    P.I32(2);      // frames
    P.F32(0.f);
    P.F32(0.5f);

    P.I32(1); // one track
    // Objects are numbered through the payload and not per record: the mesh is 0, the material in
    // the key is 1 and the sound further on is 2.
    P.NewRef(0, "/Game/Test/X_TakeTest.X_TakeTest");
    P.Str("");     // its component is gone
    // The six flags alternate between true and false, so reading two neighbours in the wrong order
    // changes both.
    P.Bool(true);  // held
    P.Bool(false); // enemy body
    P.Bool(true);  // casts a shadow
    P.Bool(false); // effect
    P.Bool(true);  // enabled
    P.Bool(false); // instanced
    P.I32(0);      // sections
    P.I32(1);      // one key
    P.F32(0.25f);
    // The transforms in a key are ten 4-byte floats. The rotation has unit length, 0.36 + 0.64 =
    // 1, so it is a proper rotation with z and w that can be told apart.
    P.T3f({0.f, 0.f, 0.6f, 0.8f, 10.f, 20.f, 30.f, 1.f, 2.f, 3.f});
    P.Bool(true); // visible
    P.I32(-1);    // no particle state
    P.I32(1);     // one bone
    P.T3f({0.f, 0.f, 0.f, 1.f, 4.f, 5.f, 6.f, 1.f, 1.f, 1.f});
    P.I32(0); // instances
    P.I32(1); // bone visibility
    // One byte for each bone, not a four-byte flag.
    P.U8(1);
    P.I32(1); // one material slot
    P.NewRef(1, "/Game/Test/M_TakeTest.M_TakeTest");
    // Scalar parameters come first, each a name and one float; vector parameters follow, each a
    // name and four floats.
    P.I32(1);
    P.Str("Glow");
    P.F32(2.5f);
    P.I32(1);
    P.Str("Tint");
    P.F32(0.1f);
    P.F32(0.2f);
    P.F32(0.3f);
    P.F32(0.4f);
    P.I32(0); // particle snapshots

    P.I32(1); // one sound: time, location, volume, pitch, sound
    P.F32(0.3f);
    P.Vec(1.0, 2.0, 3.0);
    P.F32(0.7f);
    P.F32(1.25f);
    P.NewRef(2, "/Game/Test/S_TakeTest.S_TakeTest");

    // Eight-byte values from here: the area's transform takes 80 bytes where one in a key takes
    // 40.
    P.Quat(0.0, 0.0, 0.0, 1.0); // action area
    P.Vec(100.0, -50.0, 10.0);
    P.Vec(1.0, 1.0, 1.0);
    P.I32(7); // take number, seconds, kills, edits, film length
    P.F32(12.5f);
    P.I32(3);
    P.I32(2);
    P.F32(12.75f);

    P.I32(2); // lead samples
    for (int Sample = 0; Sample < 2; ++Sample)
    {
        P.F32(0.5f * static_cast<float>(Sample)); // film time
        P.F32(0.02f);                             // time scale
        // The head is 170 high in the first sample and 171 in the second, so the check on sample 1
        // also shows that the samples were not swapped.
        P.Vec(0.0, 0.0, 170.0 + Sample);          // head
        P.F32(15.f);                              // view yaw
        P.Vec(30.0, -20.0, 120.0);                // left hand
        P.Quat(0.0, 0.0, 0.0, 1.0);
        // The weapon byte comes before the state byte, and the left hand, index 0, before the
        // right.
        P.U8(0);                  // no weapon
        P.U8(4);                  // closed empty hand
        P.Vec(30.0, 20.0, 125.0); // right hand
        // Four halves also make a unit rotation, as 4 x 0.25 = 1.
        P.Quat(0.5, 0.5, 0.5, 0.5);
        P.U8(1); // a pistol
        P.U8(1); // holding a gun
    }
    P.I32(1); // one event: kind, time, point A, point B, flag, value
    P.U8(2);
    P.F32(1.5f);
    P.Vec(0.6, 0.8, 0.0);
    P.Vec(0.0, 0.0, -1.0);
    P.Bool(true);
    P.I32(9);
    P.I32(1); // one cut: time, camera
    P.F32(0.25f);
    P.I32(0);
    P.I32(1); // one speed change: time, speed
    P.F32(0.75f);
    P.F32(0.5f);
    P.I32(1); // one effect: time, kind, location, track
    P.F32(1.f);
    P.I32(5);
    P.Vec(7.0, 8.0, 9.0);
    P.I32(-1);
    P.I32(2);    // look
    P.F32(1.5f); // base speed
    P.I32(1);    // one camera
    P.Quat(0.0, 0.0, 0.0, 1.0);
    P.Vec(10.0, 20.0, 200.0);
    P.Vec(1.0, 1.0, 1.0);
    P.F32(40.f);  // field of view
    // Read back below as FollowMode.
    P.I32(2);     // lens
    P.U8(3);      // shot kind
    P.I32(1);     // rig
    P.F32(0.25f); // follow value
    // In order: smallest and largest zoom angle, shake, push-in, then the orbit's radius, height,
    // speed and phase. The eight values differ, so a swap of two shows in the checks.
    for (const float Motion : {20.f, 50.f, 1.5f, 0.1f, 300.f, 150.f, -8.f, 45.f})
    {
        P.F32(Motion);
    }

    ASSERT_TRUE(Cache()->LoadTakeFromBytes(P.Bytes));
    const FRBLTakeData& Take = Cache()->GetTakeData();
    EXPECT_EQ(Take.FrameTimes, (std::vector<float>{0.f, 0.5f}));
    ASSERT_EQ(Take.Tracks.size(), 1u);
    const FRBLTakeTrack& Track = Take.Tracks[0];
    EXPECT_EQ(Track.Asset, Mesh);
    EXPECT_FALSE(Track.Component.IsValid());
    EXPECT_TRUE(Track.bHeld);
    EXPECT_FALSE(Track.bEnemyBody);
    EXPECT_TRUE(Track.bCastShadow);
    EXPECT_FALSE(Track.bEffect);
    EXPECT_TRUE(Track.bEnabled);
    EXPECT_FALSE(Track.bInstanced);
    ASSERT_EQ(Track.Keys.size(), 1u);
    const FRBLTakeKey& Key = Track.Keys[0];
    EXPECT_EQ(Key.Time, 0.25f);
    EXPECT_EQ(Key.Transform.RotationZ, 0.6f);
    EXPECT_EQ(Key.Transform.RotationW, 0.8f);
    EXPECT_EQ(Key.Transform.Translation, FVector3f(10.f, 20.f, 30.f));
    EXPECT_EQ(Key.Transform.Scale3D, FVector3f(1.f, 2.f, 3.f));
    EXPECT_TRUE(Key.bVisible);
    EXPECT_EQ(Key.ParticleState, -1);
    ASSERT_EQ(Key.Bones.size(), 1u);
    EXPECT_EQ(Key.Bones[0].Translation, FVector3f(4.f, 5.f, 6.f));
    EXPECT_EQ(Key.BoneVisibility, (std::vector<uint8_t>{1}));
    ASSERT_EQ(Key.Materials.size(), 1u);
    EXPECT_EQ(Key.Materials[0].Material, Material);
    ASSERT_EQ(Key.Materials[0].Scalars.size(), 1u);
    EXPECT_EQ(Key.Materials[0].Scalars[0].ParameterName, FName("Glow"));
    EXPECT_EQ(Key.Materials[0].Scalars[0].ParameterValue, 2.5f);
    ASSERT_EQ(Key.Materials[0].Vectors.size(), 1u);
    EXPECT_EQ(Key.Materials[0].Vectors[0].ParameterName, FName("Tint"));
    EXPECT_EQ(Key.Materials[0].Vectors[0].ParameterValue, FLinearColor(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_EQ(Take.Sounds.size(), 1u);
    EXPECT_EQ(Take.Sounds[0].Time, 0.3f);
    EXPECT_EQ(Take.Sounds[0].Location, FVector(1.0, 2.0, 3.0));
    EXPECT_EQ(Take.Sounds[0].Volume, 0.7f);
    EXPECT_EQ(Take.Sounds[0].Pitch, 1.25f);
    EXPECT_EQ(Take.Sounds[0].Sound, Bang);

    ARBLGameMode& GM = *GameMode();
    EXPECT_EQ(GM.StartMark.GetLocation(), FVector(100.0, -50.0, 10.0));
    EXPECT_EQ(GM.LastTakeNumber, 7);
    EXPECT_EQ(GM.LastTakeSeconds, 12.5f);
    EXPECT_EQ(GM.LastTakeKills, 3);
    EXPECT_EQ(GM.LastTakeEdits, 2);
    EXPECT_EQ(GM.TakeLog.FilmLength, 12.75f);
    ASSERT_EQ(GM.TakeLog.LeadTrack.size(), 2u);
    const FRBLLeadSample& Lead = GM.TakeLog.LeadTrack[1];
    EXPECT_EQ(Lead.FilmTime, 0.5f);
    EXPECT_EQ(Lead.TimeScale, 0.02f);
    EXPECT_EQ(Lead.Head, FVector(0.0, 0.0, 171.0));
    EXPECT_EQ(Lead.ViewYaw, 15.f);
    EXPECT_EQ(Lead.HandLocation[0], FVector(30.0, -20.0, 120.0));
    EXPECT_EQ(Lead.HandLocation[1], FVector(30.0, 20.0, 125.0));
    EXPECT_EQ(Lead.HandRotation[1].X, 0.5);
    EXPECT_EQ(Lead.HandWeapon[0], 0);
    EXPECT_EQ(Lead.HandState[0], 4);
    EXPECT_EQ(Lead.HandWeapon[1], 1);
    EXPECT_EQ(Lead.HandState[1], 1);
    ASSERT_EQ(GM.TakeLog.Events.size(), 1u);
    const FRBLTakeEvent& Event = GM.TakeLog.Events[0];
    EXPECT_EQ(Event.Kind, 2);
    EXPECT_EQ(Event.FilmTime, 1.5f);
    EXPECT_EQ(Event.PointA, FVector(0.6, 0.8, 0.0));
    EXPECT_EQ(Event.PointB, FVector(0.0, 0.0, -1.0));
    EXPECT_EQ(Event.bFlag, 1);
    EXPECT_EQ(Event.Value, 9);
    ASSERT_EQ(GM.Cuts.size(), 1u);
    EXPECT_EQ(GM.Cuts[0].Time, 0.25f);
    EXPECT_EQ(GM.Cuts[0].Camera, 0);
    ASSERT_EQ(GM.SpeedChanges.size(), 1u);
    EXPECT_EQ(GM.SpeedChanges[0].Time, 0.75f);
    EXPECT_EQ(GM.SpeedChanges[0].Speed, 0.5f);
    ASSERT_EQ(GM.Effects.size(), 1u);
    EXPECT_EQ(GM.Effects[0].Time, 1.f);
    EXPECT_EQ(GM.Effects[0].Kind, 5);
    EXPECT_EQ(GM.Effects[0].Location, FVector(7.0, 8.0, 9.0));
    EXPECT_EQ(GM.Effects[0].TrackIndex, -1);
    EXPECT_EQ(GM.Look, 2);
    EXPECT_EQ(GM.BaseSpeed, 1.5f);
    ASSERT_EQ(GM.Cameras.size(), 1u);
    const FRBLCameraSetup Camera = GM.Cameras[0]->GetSetup();
    // A tolerance of zero: the location is stored in eight-byte values and has to come back
    // exactly.
    EXPECT_TRUE(Camera.Transform.GetLocation().Equals(FVector(10.0, 20.0, 200.0), 0.0));
    EXPECT_EQ(Camera.FieldOfView, 40.f);
    EXPECT_EQ(Camera.FollowMode, 2);
    EXPECT_EQ(Camera.ShotKind, 3);
    EXPECT_EQ(Camera.RigMode, 1);
    EXPECT_EQ(Camera.FollowBlend, 0.25f);
    EXPECT_EQ(Camera.ZoomMinFov, 20.f);
    EXPECT_EQ(Camera.ZoomMaxFov, 50.f);
    EXPECT_EQ(Camera.ShakeAmount, 1.5f);
    EXPECT_EQ(Camera.PushIn, 0.1f);
    EXPECT_EQ(Camera.OrbitRadius, 300.f);
    EXPECT_EQ(Camera.OrbitHeight, 150.f);
    EXPECT_EQ(Camera.OrbitSpeed, -8.f);
    EXPECT_EQ(Camera.OrbitPhase, 45.f);

    std::vector<uint8_t> Written;
    // Saves what was just loaded, so a value that was read but put nowhere, or written in another
    // order, turns up as a difference.
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Written));
    // The sizes must agree first, because the comparison below runs over the length of the written
    // bytes and would pass the end of a shorter payload.
    ASSERT_EQ(Written.size(), P.Bytes.size());
    const auto Mismatch = std::mismatch(Written.begin(), Written.end(), P.Bytes.begin());
    // The offset of the first difference can be counted off against the typed values above to find
    // the record at fault.
    EXPECT_TRUE(Mismatch.first == Written.end()) << "first difference at byte " << (Mismatch.first - Written.begin());
}
