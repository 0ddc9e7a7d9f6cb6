// Fuzz target of the take file reader and the take payload reader behind it. Any bytes must be
// read or refused without a crash. The first byte picks what the rest is:
//   0: a take file image, decoded, and its payload read when the file is accepted;
//   1: a take payload, read;
//   2: a take payload, wrapped in a take file that must decode to the same bytes, then read.
// A payload that reads must write again, and what it writes must read back and write the same
// bytes: the writer refuses nothing the reader accepts, and the written form is a fixed point.

#include "TakeFileFuzz.h"

#include "Takes/RBLTakeArchive.h"
#include "Takes/RBLTakeFile.h"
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
#include "World/WorldModule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Decodes take files and reads take payloads from raw bytes, and builds valid seed inputs for the
// same entry point. RBLSerializeTakePayload works in both directions: an archive made from a
// pointer and a size reads, one made from a byte vector writes. ReadPayload uses this to read,
// write, read and write again, comparing the two written results. The assets are made once, before
// any payload is handled, and the counters in Stats add up over the whole process.
constexpr const char* FuzzLevel = "L_FuzzStage";

FRBLTakeFuzzStats Stats;

struct FFuzzAssets
{
    UMaterial* Material = nullptr;
    USoundWave* Sound = nullptr;
    UParticleSystem* System = nullptr;
    UStaticMesh* Cube = nullptr;
};

// Starts the world module and makes the assets on the first call only. The startup has to come
// first, as the assets are created through the registry after it.
const FFuzzAssets& Assets()
{
    static const FFuzzAssets Made = []
    {
        FWorldModule::Startup();
        FFuzzAssets A;
        A.Material = FAssetRegistry::CreateAsset<UMaterial>("/Game/Fuzz/M_Fuzz.M_Fuzz");
        A.Sound = FAssetRegistry::CreateAsset<USoundWave>("/Game/Fuzz/S_Fuzz.S_Fuzz");
        A.System = FAssetRegistry::CreateAsset<UParticleSystem>("/Game/Fuzz/P_Fuzz.P_Fuzz");
        A.System->AddEmitter(FName("Sprites"));
        // Gives the system one emitter with a mesh module beside the plain one above, so that both
        // sorts can turn up in a payload.
        A.System->AddEmitter(FName("Meshes"))->GetLODLevel(0)->AddModule<UParticleModuleTypeDataMesh>();
        A.Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
        return A;
    }();
    return Made;
}

// Gives the same engine version and level name on each call, so reading, writing and seed building
// agree on them. WriteVersion keeps its default here; RBLTakeFuzzSeeds sets it for older versions.
FRBLTakePayloadContext Context()
{
    FRBLTakePayloadContext C;
    C.EngineVersion = FEngineVersion::Current().ToString();
    C.LevelName = FuzzLevel;
    return C;
}

void Fail(const char* What)
{
    std::fprintf(stderr, "%s\n", What);
    std::abort();
}

// Reads a payload; when it reads, checks that it writes again as a fixed point.
void ReadPayload(const std::uint8_t* Data, std::size_t Size)
{
    FRBLTakeArchive Reader(Data, Size);
    FRBLTakeObjectTable Table(Reader);
    FRBLTakeData Take;
    FRBLTakeFilmState Film;
    std::int32_t Version = 0;
    const bool bRead = RBLSerializeTakePayload(Reader, Table, Context(), Take, Film, Version);
    ++Stats.Payloads;
    if (bRead)
    {
        ++Stats.PayloadsRead;
        std::vector<std::uint8_t> First;
        {
            FRBLTakeArchive Writer(First);
            FRBLTakeObjectTable WriteTable(Writer);
            if (!RBLSerializeTakePayload(Writer, WriteTable, Context(), Take, Film, Version))
            {
                Fail("a payload that reads does not write");
            }
        }
        FRBLTakeArchive Again(First.data(), First.size());
        FRBLTakeObjectTable AgainTable(Again);
        FRBLTakeData Take2;
        FRBLTakeFilmState Film2;
        // AtEnd asks that the reader uses up all that the writer wrote. The first read does not
        // ask this, so an input with bytes left over can still pass.
        if (!RBLSerializeTakePayload(Again, AgainTable, Context(), Take2, Film2, Version) || !Again.AtEnd())
        {
            Fail("a written payload does not read back");
        }
        std::vector<std::uint8_t> Second;
        FRBLTakeArchive Writer(Second);
        FRBLTakeObjectTable WriteTable(Writer);
        if (!RBLSerializeTakePayload(Writer, WriteTable, Context(), Take2, Film2, Version) || Second != First)
        {
            Fail("the written payload is not a fixed point");
        }
        for (UMaterialInstanceDynamic* Dynamic : AgainTable.MadeInstances)
        {
            Dynamic->MarkAsGarbage();
        }
    }
    // Stands outside the test on bRead because a refused payload may have made instances before it
    // failed.
    for (UMaterialInstanceDynamic* Dynamic : Table.MadeInstances)
    {
        Dynamic->MarkAsGarbage();
    }
    // Runs after both tables' instances are marked, so they do not pile up over many inputs. Take
    // and Film are not used past this point.
    CollectGarbage();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    Assets();
    if (Size == 0)
    {
        return 0;
    }
    // Each value of the first byte lands on a mode: 7 gives 1, and 255 gives 0.
    const std::uint8_t Mode = Data[0] % 3;
    const std::uint8_t* Rest = Data + 1;
    const std::size_t RestSize = Size - 1;
    std::vector<std::uint8_t> Bytes;
    switch (Mode)
    {
    case 0:
        ++Stats.Files;
        if (RBLDecodeTakeFile(Rest, RestSize, Bytes))
        {
            ++Stats.FilesRead;
            ReadPayload(Bytes.data(), Bytes.size());
        }
        else if (!Bytes.empty())
        {
            Fail("a refused take file left bytes");
        }
        break;
    case 1:
        ReadPayload(Rest, RestSize);
        break;
    default:
    {
        const std::vector<std::uint8_t> Payload(Rest, Rest + RestSize);
        std::vector<std::uint8_t> Image;
        if (RBLEncodeTakeFile(Payload, Image))
        {
            if (!RBLDecodeTakeFile(Image.data(), Image.size(), Bytes) || Bytes != Payload)
            {
                Fail("a written take file does not read back");
            }
        }
        else if (!Payload.empty())
        {
            Fail("a take file of a short payload was not written");
        }
        // Runs even when the encoder refused, so the payload reader also gets to see zero bytes.
        ReadPayload(Rest, RestSize);
        break;
    }
    }
    return 0;
}

FRBLTakeFuzzStats RBLTakeFuzzGetStats()
{
    return Stats;
}

// Builds one small take per version and wraps it for each mode. Four versions give 8 payload seeds
// and up to 4 file seeds, as a take that does not encode adds no file seed.
std::vector<std::vector<std::uint8_t>> RBLTakeFuzzSeeds()
{
    const FFuzzAssets& A = Assets();
    std::vector<std::vector<std::uint8_t>> Seeds;
    for (const std::int32_t Version : {2, 3, 4, 5})
    {
        FRBLTakeData Take;
        Take.FrameTimes = {0.f, 1.f / 90.f, 2.f / 90.f};
        FRBLTakeTrack& Crate = Take.Tracks.emplace_back();
        Crate.Asset = A.Cube;
        Crate.bCastShadow = true;
        // Instances are used from version 4 on; the takes for 2 and 3 have the flag off and no
        // instances in their keys.
        Crate.bInstanced = Version >= 4;
        for (int K = 0; K < 3; ++K)
        {
            FRBLTakeKey& Key = Crate.Keys.emplace_back();
            // Gives 0, 1/90 and 2/90, the same times as FrameTimes above.
            Key.Time = K / 90.f;
            Key.Transform = FTransform3f(FTransform(FVector(10.0 * K, 0.0, 50.0)));
            Key.bVisible = true;
            Key.Bones.resize(2);
            Key.BoneVisibility = {0, 1};
            Key.Instances.resize(Version >= 4 ? 2 : 0);
            Key.Materials.push_back(
                {A.Material, {{FName("Opacity"), 0.5f}}, {{FName("Color"), FLinearColor(1, 0, 0, 1)}}});
        }
        // Crate is not used from here on: adding a track may move the earlier ones and leave
        // references to them dangling.
        FRBLTakeTrack& Slice = Take.Tracks.emplace_back();
        // Uses the class's default object as the asset; the shape itself comes from the section,
        // three vertices and one triangle.
        Slice.Asset = StaticClass<UProceduralMeshComponent>()->GetDefaultObject();
        FProcMeshSection& Section = Slice.Sections.emplace_back();
        Section.ProcVertexBuffer.resize(3);
        Section.ProcIndexBuffer = {0, 1, 2};
        Slice.Keys.emplace_back().bVisible = true;
        FRBLTakeTrack& Sparks = Take.Tracks.emplace_back();
        Sparks.Asset = A.System;
        FRBLEmitterState State;
        State.ActiveParticles = 1;
        State.ParticleStride = 4;
        State.MaxActiveParticles = 2;
        // Eight values fit the numbers above: a stride of 4 times room for 2 particles. Only one
        // of them is active.
        State.ParticleData = {1, 2, 3, 4, 5, 6, 7, 8};
        State.ParticleIndices = {1, 0};
        Sparks.ParticleSnapshots.push_back({{State}});
        Sparks.Keys.emplace_back().ParticleState = 0;
        Take.Sounds.push_back({0.5f, A.Sound, FVector(1.0, 2.0, 3.0), 0.8f, 1.1f});

        FRBLTakeFilmState Film;
        Film.TakeNumber = 2;
        Film.Log.FilmLength = 1.f;
        Film.Log.LeadTrack.resize(2);
        Film.Log.LeadTrack[1].FilmTime = 0.5f;
        Film.Log.Events.push_back({2, 0.25f, FVector(1.0, 0.0, 0.0), FVector::ZeroVector, 0, 0, {}});
        Film.Edit.Cuts = {{0.f, 0}, {0.5f, 1}};
        Film.Edit.SpeedChanges = {{0.2f, 0.5f}};
        Film.Edit.Effects = {{0.3f, 3, FVector(1.0, 1.0, 1.0), 0, 2}};
        Film.Edit.Look = 1;
        Film.Cameras.resize(2);
        Film.Cameras[1].ShotKind = 8;
        Film.Cameras[1].RigMode = 1;

        std::vector<std::uint8_t> Payload;
        FRBLTakeArchive Writer(Payload);
        FRBLTakeObjectTable Table(Writer);
        FRBLTakePayloadContext Older = Context();
        // Makes the writer use this round's version, so the seeds reach the reader's paths for
        // older payloads too.
        Older.WriteVersion = Version;
        std::int32_t Written = 0;
        if (!RBLSerializeTakePayload(Writer, Table, Older, Take, Film, Written))
        {
            Fail("the seed take does not write");
        }
        for (std::uint8_t Mode : {std::uint8_t(1), std::uint8_t(2)})
        {
            // The braces make a vector of one byte with the value Mode; parentheses would make
            // Mode zero bytes. The same holds for the file seed below.
            std::vector<std::uint8_t> Seed{Mode};
            Seed.insert(Seed.end(), Payload.begin(), Payload.end());
            Seeds.push_back(std::move(Seed));
        }
        std::vector<std::uint8_t> Image;
        if (RBLEncodeTakeFile(Payload, Image))
        {
            std::vector<std::uint8_t> Seed{0};
            Seed.insert(Seed.end(), Image.begin(), Image.end());
            Seeds.push_back(std::move(Seed));
        }
    }
    return Seeds;
}
