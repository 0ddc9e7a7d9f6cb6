// Runs the take fuzz target without libFuzzer: the built-in seeds and every file of a corpus
// folder, then a bounded number of seeded mutations of them (bit flips, bytes and 32-bit counts
// set to edge values, inserts, deletes, copies, splices, cuts), so that a build with any compiler
// runs the target briefly under CTest. Reproducible from the seed.
//   driver CORPUS_DIR [ITERATIONS] [SEED]
//   driver --write-corpus DIR    (writes the built-in seeds as files, for a libFuzzer run)

#include "TakeFileFuzz.h"

#include "../FuzzMix.h"

#include "Core/FileUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using FBytes = std::vector<std::uint8_t>;

// Counts and sizes at and around the readers' limits.
const std::int32_t EdgeValues[] = {
    0,      1,      2,       3,       -1,       -2,       64,         65,         256,        257,
    1024,   1025,   2048,    2049,    10000,    10001,    20000,      20001,      30000,      30001,
    100000, 100001, 2000000, 2000001, 16777216, 16777217, 0x18000000, 0x18000001, 0x7FFFFFFF, -0x7FFFFFFF - 1};

// Applies one to four edits to Bytes in place. Each edit works on the result of the one before, so
// the position is drawn again every round against the current size.
void Mutate(FBytes& Bytes, const std::vector<FBytes>& Inputs, FFuzzMix& Mix)
{
    const std::size_t Count = 1 + Mix.Below(4);
    for (std::size_t K = 0; K < Count; ++K)
    {
        // Keep the mode byte most of the time, so the mutation lands in the chosen reader.
        const std::size_t Lowest = Bytes.size() > 1 && Mix.Below(16) != 0 ? 1 : 0;
        // At may equal Bytes.size(): a valid place to insert or cut, but not to read, so the cases
        // that touch an existing byte check it first. With 5 bytes and Lowest 1 the draw is 0 to 4
        // and At is 1 to 5; an empty input always gives 0.
        const std::size_t At = Lowest + Mix.Below(Bytes.size() + 1 - Lowest);
        switch (Mix.Below(8))
        {
        case 0:
            if (At < Bytes.size())
            {
                Bytes[At] ^= static_cast<std::uint8_t>(1u << Mix.Below(8));
            }
            break;
        case 1:
            if (At < Bytes.size())
            {
                const std::uint8_t Values[] = {0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF};
                Bytes[At] = Values[Mix.Below(sizeof(Values))];
            }
            break;
        case 2:
            // All four bytes must fit: in a 10-byte input the last usable position is 6.
            if (At + 4 <= Bytes.size())
            {
                const std::int32_t Value = EdgeValues[Mix.Below(sizeof(EdgeValues) / sizeof(EdgeValues[0]))];
                // At need not be aligned for a 32-bit value, so the bytes are copied rather than
                // written through a cast pointer.
                std::memcpy(Bytes.data() + At, &Value, 4);
            }
            break;
        case 3:
            Bytes.insert(Bytes.begin() + static_cast<std::ptrdiff_t>(At), 1 + Mix.Below(8),
                         static_cast<std::uint8_t>(Mix.Below(256)));
            break;
        case 4:
            if (At < Bytes.size())
            {
                // Removes 1 to 16 bytes, clipped at the end: with 10 bytes, At 8 and a draw of 5,
                // the end is min(10, 14) and two bytes go.
                Bytes.erase(Bytes.begin() + static_cast<std::ptrdiff_t>(At),
                            Bytes.begin() +
                                static_cast<std::ptrdiff_t>(std::min(Bytes.size(), At + 1 + Mix.Below(16))));
            }
            break;
        case 5:
            if (!Bytes.empty())
            {
                const std::size_t From = Mix.Below(Bytes.size());
                const std::size_t Length = std::min(Bytes.size() - From, 1 + Mix.Below(64));
                // The range is copied out first, because a vector must not insert from iterators
                // into itself.
                const FBytes Copy(Bytes.begin() + static_cast<std::ptrdiff_t>(From),
                                  Bytes.begin() + static_cast<std::ptrdiff_t>(From + Length));
                Bytes.insert(Bytes.begin() + static_cast<std::ptrdiff_t>(At), Copy.begin(), Copy.end());
            }
            break;
        case 6:
        {
            // Keeps the first At bytes and appends a tail of another input: At 3 and From 6 of 10
            // bytes give 7 bytes. From may be the other's size, which leaves a plain cut.
            const FBytes& Other = Inputs[Mix.Below(Inputs.size())];
            const std::size_t From = Mix.Below(Other.size() + 1);
            Bytes.resize(At);
            Bytes.insert(Bytes.end(), Other.begin() + static_cast<std::ptrdiff_t>(From), Other.end());
            break;
        }
        default:
            Bytes.resize(At);
            break;
        }
    }
}

void Run(const FBytes& Bytes)
{
    LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
}
} // namespace

// Exits with 0 when done, 1 when a seed cannot be written and 2 for wrong arguments.
int main(int Argc, char** Argv)
{
    if (Argc == 3 && std::string(Argv[1]) == "--write-corpus")
    {
        const std::string Dir = Argv[2];
        FFileUtil::MakeDirectory(Dir, true);
        int Index = 0;
        for (const FBytes& Seed : RBLTakeFuzzSeeds())
        {
            char Name[64];
            std::snprintf(Name, sizeof(Name), "/seed_%02d.bin", Index++);
            if (!FFileUtil::SaveBytesToFile(Dir + Name, Seed))
            {
                std::fprintf(stderr, "%s: cannot write %s\n", Argv[0], (Dir + Name).c_str());
                return 1;
            }
        }
        std::printf("%d seeds written to %s\n", Index, Dir.c_str());
        return 0;
    }
    if (Argc < 2)
    {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [ITERATIONS] [SEED] | --write-corpus DIR\n", Argv[0]);
        return 2;
    }
    std::int64_t Iterations = 2000;
    std::uint64_t Seed = 1;
    // A missing argument keeps its default, as the count is tested before the parse. Zero or
    // negative iterations still run the unmutated inputs.
    if ((Argc > 2 && !FStringUtil::ParseInt64(Argv[2], Iterations)) ||
        (Argc > 3 && !FStringUtil::ParseUInt64(Argv[3], Seed)))
    {
        std::fprintf(stderr, "%s: iterations and seed are whole numbers\n", Argv[0]);
        return 2;
    }
    std::vector<FBytes> Inputs = RBLTakeFuzzSeeds();
    // Taken before the corpus is appended, so the summary can tell the two apart.
    const std::size_t BuiltIn = Inputs.size();
    const std::string Dir = Argv[1];
    for (const std::string& File : FFileUtil::ListFiles(Dir))
    {
        FBytes Bytes;
        // A file that cannot be loaded is left out of the run and of the count.
        if (FFileUtil::LoadFileToBytes(Dir + "/" + File, Bytes))
        {
            Inputs.push_back(std::move(Bytes));
        }
    }
    for (const FBytes& Input : Inputs)
    {
        Run(Input);
    }
    // One generator picks the inputs and their edits, so a replay needs the same inputs in the
    // same order as well as the same seed.
    FFuzzMix Mix{Seed};
    for (std::int64_t I = 0; I < Iterations; ++I)
    {
        // A copy, so edits do not pile up across iterations and Inputs stays intact as the source
        // for splices.
        FBytes Bytes = Inputs[Mix.Below(Inputs.size())];
        Mutate(Bytes, Inputs, Mix);
        Run(Bytes);
    }
    // Read last, so the totals cover the unmutated inputs as well as the mutations.
    const FRBLTakeFuzzStats Stats = RBLTakeFuzzGetStats();
    std::printf("%zu built-in seeds, %zu corpus files and %lld mutations run: take files %zu read of %zu, "
                "payloads %zu read of %zu\n",
                BuiltIn, Inputs.size() - BuiltIn, static_cast<long long>(Iterations), Stats.FilesRead, Stats.Files,
                Stats.PayloadsRead, Stats.Payloads);
    return 0;
}
