// The size of a busy scene's take and the cost of saving and reading a 60 s take file.
//
// The busy scene, sampled 90 times a film second for 60 s: 100 props of which a third move every
// frame, 8 skinned bodies of 40 bones that move every frame, an instanced debris mesh of 64
// pieces that changes every tenth frame, 4 particle systems snapshotted 30 times a second with
// 100 live particles each, a dynamic material on every moving prop, 200 sounds, the lead track and
// 300 events, the edit and 4 cameras.
#include "Takes/RBLTakeArchive.h"
#include "Takes/RBLTakeFile.h"
#include "Takes/RBLTakePayload.h"

#include "Render/ParticleSystem.h"

#include "Audio/SoundWave.h"

#include "World/AssetRegistry.h"
#include "World/EngineVersion.h"
#include "World/Material.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"
#include "World/WorldModule.h"

#include "Core/FileUtil.h"
#include "Core/RandomStream.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr float FilmSeconds = 60.f;
constexpr int FramesPerSecond = 90;
// 60 x 90 = 5400 samples; the track loops below step through this range.
constexpr int Frames = static_cast<int>(FilmSeconds) * FramesPerSecond;

// Writing and reading pass the same context, so a payload is read back under the engine version
// and level name it was written with.
FRBLTakePayloadContext Context()
{
    FRBLTakePayloadContext C;
    C.EngineVersion = FEngineVersion::Current().ToString();
    C.LevelName = "L_BenchStage";
    return C;
}

// The records and their serialized form side by side: the write benchmarks start from Take and
// Film or from Payload, the read benchmarks from Payload.
struct FBusyTake
{
    FRBLTakeData Take;
    FRBLTakeFilmState Film;
    std::vector<std::uint8_t> Payload;
};

// Builds the take once and hands out the same const object afterwards. The first benchmark to run
// pays for it before its timed loop.
const FBusyTake& BusyTake()
{
    static const FBusyTake Busy = []
    {
        // Only the world module is started, with no renderer and no engine loop; it comes first
        // because the asset lookups follow.
        FWorldModule::Startup();
        UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
        UMaterial* Paint = FAssetRegistry::CreateAsset<UMaterial>("/Game/Bench/M_Paint.M_Paint");
        USkeletalMesh* Body = FAssetRegistry::CreateAsset<USkeletalMesh>("/Game/Bench/SK_Body.SK_Body");
        USoundWave* Bang = FAssetRegistry::CreateAsset<USoundWave>("/Game/Bench/S_Bang.S_Bang");
        UParticleSystem* Sparks = FAssetRegistry::CreateAsset<UParticleSystem>("/Game/Bench/P_Sparks.P_Sparks");
        // One emitter, matching the single emitter state stored in each snapshot below.
        Sparks->AddEmitter(FName("Sparks"));

        // The fixed seed makes the random bones and particle bytes repeat from run to run, so
        // payload and file sizes can be compared between runs.
        FRandomStream Random(1234);
        FBusyTake B;
        FRBLTakeData& Take = B.Take;
        for (int F = 0; F < Frames; ++F)
        {
            Take.FrameTimes.push_back(static_cast<float>(F) / FramesPerSecond);
        }
        // Each key differs from its neighbour in time, yaw and X, so a moving track has no two
        // equal transforms in a row. Frame 90 with offset 30 gives time 1.0, yaw 45 and location
        // (120, 30, 50).
        auto KeyAt = [](int F, double Offset)
        {
            FRBLTakeKey Key;
            Key.Time = static_cast<float>(F) / FramesPerSecond;
            Key.Transform = FTransform3f(FTransform(FRotator(0.0, F * 0.5, 0.0), FVector(Offset + F, Offset, 50.0)));
            Key.bVisible = true;
            return Key;
        };
        for (int P = 0; P < 100; ++P)
        {
            FRBLTakeTrack& Track = Take.Tracks.emplace_back();
            Track.Asset = Cube;
            const bool bMoving = P % 3 == 0;
            // A still prop steps by the whole frame count and so gets a single key at time zero. P
            // % 3 == 0 holds for 34 of the 100 props, which makes 34 x 5400 + 66 = 183,666 keys.
            for (int F = 0; F < Frames; F += bMoving ? 1 : Frames)
            {
                FRBLTakeKey Key = KeyAt(F, P * 10.0);
                Key.Materials.push_back(
                    {Paint, {{FName("Opacity"), 1.f}}, {{FName("Color"), FLinearColor(1, 0, 0, 1)}}});
                Track.Keys.push_back(std::move(Key));
            }
        }
        for (int E = 0; E < 8; ++E)
        {
            FRBLTakeTrack& Track = Take.Tracks.emplace_back();
            Track.Asset = Body;
            Track.bEnemyBody = true;
            for (int F = 0; F < Frames; ++F)
            {
                FRBLTakeKey Key = KeyAt(F, 1000.0 + E * 50.0);
                // 8 bodies x 5400 frames x 40 bones come to 1,728,000 bone transforms. The random
                // pitch keeps a bone's pose from repeating between frames.
                for (int Bone = 0; Bone < 40; ++Bone)
                {
                    Key.Bones.push_back(
                        FTransform3f(FTransform(FRotator(Random.FRandRange(-30.f, 30.f), Bone * 9.0, 0.0),
                                                FVector(Bone * 2.5, 0.0, 10.0 + Bone * 4.0))));
                }
                Key.BoneVisibility.resize(40, 0);
                Track.Keys.push_back(std::move(Key));
            }
        }
        {
            FRBLTakeTrack& Track = Take.Tracks.emplace_back();
            Track.Asset = Cube;
            Track.bInstanced = true;
            // 540 keys, each holding 64 copies of one transform that moves with the frame number,
            // so instances repeat within a key but not between keys.
            for (int F = 0; F < Frames; F += 10)
            {
                FRBLTakeKey Key = KeyAt(F, 0.0);
                Key.Instances.resize(64, FTransform3f(FTransform(FVector(F, 0.0, 0.0))));
                Track.Keys.push_back(std::move(Key));
            }
        }
        for (int S = 0; S < 4; ++S)
        {
            FRBLTakeTrack& Track = Take.Tracks.emplace_back();
            Track.Asset = Sparks;
            // 90 / 30 gives a step of 3 frames, so each system gets 1800 snapshots. The integer
            // division is exact only while the frame rate is a multiple of 30.
            for (int F = 0; F < Frames; F += FramesPerSecond / 30)
            {
                FRBLEmitterState State;
                State.ActiveParticles = 100;
                State.ParticleStride = 112;
                State.MaxActiveParticles = 128;
                // Particle floats change in every bit from snapshot to snapshot.
                State.ParticleData.resize(112 * 128);
                for (size_t At = 0; At + 4 <= State.ParticleData.size(); At += 4)
                {
                    const float Value = Random.FRandRange(-500.f, 500.f);
                    // Copying the bytes puts a float into a byte buffer without an aliasing cast.
                    std::memcpy(State.ParticleData.data() + At, &Value, 4);
                }
                for (int I = 0; I < 128; ++I)
                {
                    State.ParticleIndices.push_back(static_cast<std::uint16_t>(I));
                }
                FRBLTakeKey Key = KeyAt(F, 500.0);
                // The key refers to its snapshot by index, so the size must be read before the
                // push_back on the next line; the first key gets 0.
                Key.ParticleState = static_cast<std::int32_t>(Track.ParticleSnapshots.size());
                Track.ParticleSnapshots.push_back({{std::move(State)}});
                Track.Keys.push_back(std::move(Key));
            }
        }
        // One sound every 0.3 s puts the last at 59.7 s, inside the film. The 300 events below,
        // 0.2 s apart, end at 59.8 s.
        for (int S = 0; S < 200; ++S)
        {
            Take.Sounds.push_back({S * 0.3f, Bang, FVector(S, 0.0, 0.0), 1.f, 1.f});
        }
        FRBLTakeFilmState& Film = B.Film;
        Film.Log.FilmLength = FilmSeconds;
        for (int F = 0; F < Frames; ++F)
        {
            FRBLLeadSample Sample;
            Sample.FilmTime = Take.FrameTimes[static_cast<size_t>(F)];
            Sample.Head = FVector(0.0, F * 0.1, 170.0);
            Film.Log.LeadTrack.push_back(Sample);
        }
        for (int E = 0; E < 300; ++E)
        {
            Film.Log.Events.push_back(
                {static_cast<std::uint8_t>(E % 5), E * 0.2f, FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0), 0, 0, {}});
        }
        // The four cuts use the indices 0 to 3, which is why the camera list is given four
        // entries.
        Film.Edit.Cuts = {{0.f, 0}, {10.f, 1}, {20.f, 2}, {30.f, 3}};
        // Quarter speed from 15 s to 18 s, then back to full speed.
        Film.Edit.SpeedChanges = {{15.f, 0.25f}, {18.f, 1.f}};
        Film.Cameras.resize(4);

        FRBLTakeArchive Writer(B.Payload);
        FRBLTakeObjectTable Table(Writer);
        std::int32_t Version = 0;
        // A failure aborts, since the benchmarks here need this payload and no benchmark state is
        // at hand to report a skip.
        if (!RBLSerializeTakePayload(Writer, Table, Context(), B.Take, B.Film, Version))
        {
            std::abort();
        }
        return B;
    }();
    return Busy;
}

// A folder of its own for the take file, removed when the benchmark ends.
struct FBenchFolder
{
    std::string Path;
    FBenchFolder()
    {
        // A writable array and not a string literal, because mkdtemp replaces the X characters in
        // place. It returns null on failure, which leaves Path empty.
        char Template[] = "/tmp/rbl-takebench-XXXXXX";
        const char* Dir = mkdtemp(Template);
        Path = Dir ? Dir : "";
    }
    ~FBenchFolder()
    {
        // An empty Path means no folder was made, so there is nothing to delete. The struct can be
        // copied, and a copy would delete the folder too, so keep it to the one static instance.
        if (!Path.empty())
        {
            FFileUtil::DeleteDirectory(Path);
        }
    }
};

std::string TakePath()
{
    // The folder is made on the first call and removed when statics are destroyed at exit, so the
    // benchmarks in one run share one file. Without a folder a fixed name in /tmp is used.
    static const FBenchFolder Folder;
    return Folder.Path.empty() ? std::string("/tmp/rbl-takebench.rbltake") : Folder.Path + "/Scene01.rbltake";
}

// Writing the payload of the busy take (what SaveTakeToBytes does after gathering).
void BM_SerializeBusyTake(benchmark::State& State)
{
    const FBusyTake& Busy = BusyTake();
    // The same serialize function also fills these records when reading, so it needs them mutable
    // while the shared take is const. The copies are made before the clock starts.
    FRBLTakeData Take = Busy.Take;
    FRBLTakeFilmState Film = Busy.Film;
    for (auto _ : State)
    {
        std::vector<std::uint8_t> Payload;
        // Reserving the known final size keeps the cost of growing the vector out of the
        // measurement.
        Payload.reserve(Busy.Payload.size());
        FRBLTakeArchive Writer(Payload);
        FRBLTakeObjectTable Table(Writer);
        std::int32_t Version = 0;
        benchmark::DoNotOptimize(RBLSerializeTakePayload(Writer, Table, Context(), Take, Film, Version));
    }
    // Bytes over all iterations, from which the library derives a throughput; the counters below
    // describe one payload.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Busy.Payload.size()));
    State.counters["payload_bytes_per_film_second"] = static_cast<double>(Busy.Payload.size()) / FilmSeconds;
    State.counters["payload_MiB"] = static_cast<double>(Busy.Payload.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SerializeBusyTake)->Unit(benchmark::kMillisecond);

// Saving a 60 s take file: payload compressed in parallel slices, header, slice index, temporary
// file flushed to disk, move.
void BM_WriteTakeFile(benchmark::State& State)
{
    const FBusyTake& Busy = BusyTake();
    for (auto _ : State)
    {
        // Each iteration saves to the same path, so after the first one the save replaces an
        // existing file.
        benchmark::DoNotOptimize(RBLWriteTakeFile(TakePath(), Busy.Payload));
    }
    // Read after the loop, when the file is on disk. Set against the payload counters, it shows
    // how far compression shrinks the take.
    const int64_t FileBytes = FFileUtil::FileSize(TakePath());
    State.counters["file_bytes_per_film_second"] = static_cast<double>(FileBytes) / FilmSeconds;
    State.counters["file_MiB"] = static_cast<double>(FileBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_WriteTakeFile)->Unit(benchmark::kMillisecond);

// Reading a 60 s take file's bytes: loaded, its slices inflated in parallel, checked.
void BM_ReadTakeFileBytes(benchmark::State& State)
{
    const FBusyTake& Busy = BusyTake();
    // Written here, outside the clock, so this benchmark also works when a filter leaves out the
    // write benchmark.
    RBLWriteTakeFile(TakePath(), Busy.Payload);
    for (auto _ : State)
    {
        std::vector<std::uint8_t> Bytes;
        if (!RBLReadTakeFile(TakePath(), Bytes))
        {
            State.SkipWithError("the take file does not read");
            // SkipWithError does not leave the loop by itself; the break has to do it.
            break;
        }
        benchmark::DoNotOptimize(Bytes.data());
    }
}
BENCHMARK(BM_ReadTakeFileBytes)->Unit(benchmark::kMillisecond);

// Reading a 60 s take's payload, already in memory, into fresh records (the part of reading the
// file that comes after its bytes).
void BM_ReadTakePayload(benchmark::State& State)
{
    const FBusyTake& Busy = BusyTake();
    for (auto _ : State)
    {
        // Constructed from a pointer and a size the archive reads, while constructed from a vector
        // it writes. The serialize call is the same in both directions.
        FRBLTakeArchive Reader(Busy.Payload.data(), Busy.Payload.size());
        FRBLTakeObjectTable Table(Reader);
        // Declared inside the loop so that each pass fills empty records; freeing them at the end
        // of the pass is part of the measured time.
        FRBLTakeData Take;
        FRBLTakeFilmState Film;
        std::int32_t Version = 0;
        if (!RBLSerializeTakePayload(Reader, Table, Context(), Take, Film, Version))
        {
            State.SkipWithError("the payload does not read");
            break;
        }
        benchmark::DoNotOptimize(Take.Tracks.data());
    }
}
BENCHMARK(BM_ReadTakePayload)->Unit(benchmark::kMillisecond);

// Reading a 60 s take file back: checked, inflated, and its payload read into fresh records.
void BM_ReadTakeFile(benchmark::State& State)
{
    const FBusyTake& Busy = BusyTake();
    RBLWriteTakeFile(TakePath(), Busy.Payload);
    for (auto _ : State)
    {
        // Declared before the reader that points into it, so it is destroyed after the reader.
        std::vector<std::uint8_t> Bytes;
        if (!RBLReadTakeFile(TakePath(), Bytes))
        {
            State.SkipWithError("the take file does not read");
            break;
        }
        FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
        FRBLTakeObjectTable Table(Reader);
        FRBLTakeData Take;
        FRBLTakeFilmState Film;
        std::int32_t Version = 0;
        // Covers both stages measured separately above, so its time should be near the sum of the
        // file-bytes and payload benchmarks.
        if (!RBLSerializeTakePayload(Reader, Table, Context(), Take, Film, Version))
        {
            State.SkipWithError("the payload does not read");
            break;
        }
        benchmark::DoNotOptimize(Take.Tracks.data());
    }
}
BENCHMARK(BM_ReadTakeFile)->Unit(benchmark::kMillisecond);
} // namespace
