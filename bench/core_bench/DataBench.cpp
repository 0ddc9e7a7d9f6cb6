/*
 * Times JSON writing and parsing, zlib packing and unpacking, and CRC-32 on generated data. The
 * JSON writer is run beside nlohmann's own dump on the same document, so the two can be compared
 * pair by pair. The large inputs are built on first use, kept in function-local statics and shared
 * read-only; the parsers' texts are built ahead of their loops. In both cases the cost of making
 * the input stays out of the timing. Generators start from fixed seeds, so runs on different days
 * work on the same bytes.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Compression.h"
#include "Core/Crc.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"

#include "Support/CollidingJsonKeys.h"

namespace
{
// About 1 MB of pretty JSON shaped like the game's manifests: objects with whole numbers,
// fractions, bools, strings and small arrays.
const FJson& GetDocument()
{
    // The lambda runs once, on the first call; callers fetch the reference before their timed
    // loop, so building the tree isn't measured.
    static const FJson Doc = []
    {
        FJson Root = FJson::object();
        Root["schema"] = 3;
        Root["kind"] = "run";
        FJson Clips = FJson::array();
        uint32_t State = 1;
        for (int I = 0; I < 3800; ++I)
        {
            // A linear congruential step that wraps at 32 bits. From 1 it gives 1103947680, so the
            // first clip has take 3, kills 14 and gameSeconds 7.68.
            State = State * 196314165u + 907633515u;
            FJson Clip = FJson::object();
            Clip["scene"] = I + 1;
            Clip["take"] = static_cast<int>(State % 9);
            Clip["gameSeconds"] = static_cast<double>(State % 60000) / 1000.0;
            Clip["kills"] = static_cast<int>(State % 17);
            // Widened to 64 bits because State can exceed the largest 32-bit signed value, which
            // would turn negative as an int.
            Clip["seed"] = static_cast<int64_t>(State);
            // The inner quotes make the writers take their escaping path, and the empty array
            // below covers a container with no elements.
            Clip["theme"] = "Warehouse \"night\"";
            // Multiplier and increment are both odd, so the low bit flips on each step and the
            // clips alternate false, true.
            Clip["challenge"] = (State & 1) != 0;
            Clip["table"] = FJson::array({1, 2, 3, static_cast<int>(State % 100)});
            Clip["file"] = "Scene" + std::to_string(I) + ".mp4";
            Clip["empty"] = FJson::array();
            Clips.push_back(std::move(Clip));
        }
        Root["clips"] = std::move(Clips);
        return Root;
    }();
    return Doc;
}

void BM_JsonWritePretty(benchmark::State& State)
{
    const FJson& Doc = GetDocument();
    size_t Bytes = 0;
    for (auto _ : State)
    {
        // The string is made and freed inside the loop, so its allocations are part of the time,
        // as they are for nlohmann's dump below.
        std::string Text = FJsonWriter::WritePretty(Doc);
        Bytes = Text.size();
        benchmark::DoNotOptimize(Text.data());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes));
    State.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_JsonWritePretty)->Unit(benchmark::kMillisecond);

void BM_NlohmannDumpPretty(benchmark::State& State)
{
    const FJson& Doc = GetDocument();
    size_t Bytes = 0;
    for (auto _ : State)
    {
        // An indent of 1 with a tab as the fill character gives one tab per nesting level. The
        // bytes counter shows whether both writers produce the same size.
        std::string Text = Doc.dump(1, '\t');
        Bytes = Text.size();
        benchmark::DoNotOptimize(Text.data());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes));
    State.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_NlohmannDumpPretty)->Unit(benchmark::kMillisecond);

void BM_JsonWriteCompact(benchmark::State& State)
{
    const FJson& Doc = GetDocument();
    for (auto _ : State)
    {
        std::string Text = FJsonWriter::WriteCompact(Doc);
        benchmark::DoNotOptimize(Text.data());
    }
}
BENCHMARK(BM_JsonWriteCompact)->Unit(benchmark::kMillisecond);

void BM_NlohmannDumpCompact(benchmark::State& State)
{
    const FJson& Doc = GetDocument();
    for (auto _ : State)
    {
        std::string Text = Doc.dump();
        benchmark::DoNotOptimize(Text.data());
    }
}
BENCHMARK(BM_NlohmannDumpCompact)->Unit(benchmark::kMillisecond);

// A studio profile's shape with Arg best keys ("seed/heat" -> score), parsed whole.
void BM_JsonParseManyKeys(benchmark::State& State)
{
    std::string Text = "{\"version\": 1, \"bests\": {";
    for (int64_t I = 0; I < State.range(0); ++I)
    {
        // The comma goes before each entry but the first. I = 0 gives "100000/0": 0 and I = 1
        // gives "100001/0": 1; offsetting by 100000 keeps the numbers at six digits up to Arg =
        // 100000.
        Text += (I ? ", \"" : "\"") + std::to_string(100000 + I) + "/0\": " + std::to_string(I % 9000);
    }
    Text += "}}";
    for (auto _ : State)
    {
        // A fresh root per pass, so no parse starts from an earlier tree; destroying the tree is
        // timed too.
        FJson Root;
        benchmark::DoNotOptimize(FJsonUtil::ParseObject(Text, Root));
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
    State.counters["keys"] = static_cast<double>(State.range(0));
}
// Sizes ten times apart expose the growth: time should rise about tenfold per step if the cost per
// key stays flat.
BENCHMARK(BM_JsonParseManyKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// An object of Arg distinct keys made to share one std::hash value, as a hostile profile, map or
// reply would hold them (goal: 20000 such keys parsed in under 0.2 s, as fast as ordinary keys).
void BM_JsonParseCollidingKeys(benchmark::State& State)
{
    const std::string Text =
        RBLCollidingJsonKeys::MakeObjectText(RBLCollidingJsonKeys::Make(static_cast<size_t>(State.range(0))));
    for (auto _ : State)
    {
        FJson Root;
        benchmark::DoNotOptimize(FJsonUtil::ParseObject(Text, Root));
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
    State.counters["keys"] = static_cast<double>(State.range(0));
}
// Doubling the keys tells linear cost from quadratic: the time doubles in the first case and
// quadruples in the second.
BENCHMARK(BM_JsonParseCollidingKeys)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// 16 MB shaped like a serialised take: 64-byte frame records of slowly moving floats, flags and
// counters, with a little noise.
const std::vector<uint8_t>& GetTakeBytes()
{
    static const std::vector<uint8_t> Data = []
    {
        std::vector<uint8_t> Bytes(16u << 20);
        uint32_t State = 7;
        // Carried over from record to record, so each value is a random walk and neighbouring
        // records resemble each other.
        float Pose[12] = {};
        for (size_t Frame = 0; Frame * 64 < Bytes.size(); ++Frame)
        {
            uint8_t* Record = &Bytes[Frame * 64];
            for (int I = 0; I < 12; ++I)
            {
                State = State * 196314165u + 907633515u;
                // The top four bits give 0 to 15, so a step lies between -2 and 1.75; a draw of 3
                // moves the value by -1.25. The cast to signed comes before the subtraction, which
                // would otherwise wrap below 8.
                Pose[I] += static_cast<float>(static_cast<int32_t>(State >> 28) - 8) * 0.25f;
                std::memcpy(Record + I * 4, &Pose[I], 4);
            }
            const uint32_t Counter = static_cast<uint32_t>(Frame);
            std::memcpy(Record + 48, &Counter, 4);
            // Completes the 64-byte record: 48 bytes of floats, 4 of counter, then 12 flag bytes
            // that are all 0xFF or all 0 by the generator's top bit.
            std::memset(Record + 52, (State >> 31) ? 0xFF : 0, 12);
        }
        return Bytes;
    }();
    return Data;
}

// Argument: the zlib level (-1 is zlib's default, 6).
void BM_ZlibCompress16MB(benchmark::State& State)
{
    const std::vector<uint8_t>& Data = GetTakeBytes();
    std::vector<uint8_t> Packed;
    for (auto _ : State)
    {
        FCompression::Compress(Data.data(), Data.size(), Packed, static_cast<int>(State.range(0)));
        benchmark::DoNotOptimize(Packed.data());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Data.size()));
    // Packed size over original size, so lower is better: 0.25 means a quarter of the input.
    State.counters["ratio"] = static_cast<double>(Packed.size()) / static_cast<double>(Data.size());
}
BENCHMARK(BM_ZlibCompress16MB)->Arg(-1)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress16MB(benchmark::State& State)
{
    const std::vector<uint8_t>& Data = GetTakeBytes();
    std::vector<uint8_t> Packed;
    FCompression::Compress(Data.data(), Data.size(), Packed);
    std::vector<uint8_t> Out;
    for (auto _ : State)
    {
        const bool bOk = FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Data.size(), Out);
        benchmark::DoNotOptimize(bOk);
    }
    // Counts unpacked bytes, which makes the rate comparable with the compression benchmark's.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Data.size()));
}
BENCHMARK(BM_ZlibUncompress16MB)->Unit(benchmark::kMillisecond);

void BM_Crc32_16MB(benchmark::State& State)
{
    const std::vector<uint8_t>& Data = GetTakeBytes();
    for (auto _ : State)
        benchmark::DoNotOptimize(FCrc::Crc32(Data.data(), Data.size()));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Data.size()));
}
BENCHMARK(BM_Crc32_16MB)->Unit(benchmark::kMillisecond);
} // namespace
