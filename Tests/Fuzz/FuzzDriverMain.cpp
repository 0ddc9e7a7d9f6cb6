// Runs a fuzz target without libFuzzer: every file of the given folders (the corpus and the
// regression inputs kept from earlier crashes), then a bounded number of seeded mutations of them
// (bit flips, edge bytes and 32-bit edge values, inserts, deletes, copies, splices, and the
// target's own tokens), so a build with any compiler runs the target briefly under CTest.
// Reproducible from the seed.
//   driver [--iterations N] [--seed S] FOLDER...

#include "FuzzMix.h"

#include "Core/FileUtil.h"
#include "Core/StringUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);
// A target may name tokens its format is made of (JSON punctuation, section headers, tags).
extern "C" __attribute__((weak)) const char* const* RBLFuzzTokens(std::size_t* OutCount);

namespace
{
// The last entry is the lowest 32-bit value, written as a subtraction because the literal
// 0x80000000 does not fit a signed int.
const std::int32_t EdgeValues[] = {0,     1,     2,     -1,     255,     256,        65535,          65536,
                                   32000, 44100, 48000, 384000, 0x10000, 0x7FFFFFFF, -0x7FFFFFFF - 1};

// Applies one to four edits, each to the result of the one before. Corpus must not be empty, as
// the splice picks from it. The draws from Mix are the whole source of chance, so adding, dropping
// or reordering one changes what a given seed produces.
void Mutate(std::string& Text, const std::vector<std::string>& Corpus, FFuzzMix& Mix)
{
    std::size_t TokenCount = 0;
    // The function is a weak symbol: its address is null when the target defines no tokens, so it
    // is tested before the call.
    const char* const* Tokens = RBLFuzzTokens ? RBLFuzzTokens(&TokenCount) : nullptr;
    const std::size_t Count = 1 + Mix.Below(4);
    for (std::size_t K = 0; K < Count; ++K)
    {
        // At may equal the length, which lets inserts append; the cases that overwrite bytes check
        // the range themselves.
        const std::size_t At = Mix.Below(Text.size() + 1);
        switch (Mix.Below(8))
        {
        case 0:
            if (At < Text.size())
            {
                Text[At] ^= static_cast<char>(1u << Mix.Below(8));
            }
            break;
        case 1:
        {
            const char Values[] = {0, 1, '\n', '"', '[', ']', '=', 0x7F, static_cast<char>(0xFF)};
            Text.insert(At, 1, Values[Mix.Below(sizeof(Values))]);
            break;
        }
        case 2:
            // All four bytes must fit, so the text never grows here: in 10 bytes, 6 is the last
            // position written.
            if (At + 4 <= Text.size())
            {
                const std::int32_t Value = EdgeValues[Mix.Below(sizeof(EdgeValues) / sizeof(EdgeValues[0]))];
                std::memcpy(Text.data() + At, &Value, 4);
            }
            break;
        case 3:
            // Removes 1 to 16 bytes, cut short at the end of the text; at the very end it removes
            // nothing.
            Text.erase(At, Mix.Below(16) + 1);
            break;
        case 4:
            if (!Text.empty())
            {
                const std::size_t From = Mix.Below(Text.size());
                // substr makes a separate copy first, so the text can be inserted into itself.
                Text.insert(At, Text.substr(From, Mix.Below(64) + 1));
            }
            break;
        case 5:
        {
            const std::string& Other = Corpus[Mix.Below(Corpus.size())];
            // Joins the head of this text to a tail of another input; either part may be empty.
            Text = Text.substr(0, At) + Other.substr(Mix.Below(Other.size() + 1));
            break;
        }
        // Covers 6 and 7, giving tokens two of the eight draws, or a random byte when the target
        // has none.
        default:
            if (TokenCount > 0)
            {
                Text.insert(At, Tokens[Mix.Below(TokenCount)]);
            }
            else
            {
                Text.insert(At, 1, static_cast<char>(Mix.Below(256)));
            }
            break;
        }
    }
}

void Run(const std::string& Text)
{
    // The result is ignored: a target reports a failure by aborting, which ends the driver as
    // well.
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}
} // namespace

int main(int Argc, char** Argv)
{
    std::int64_t Iterations = 2000;
    std::uint64_t Seed = 1;
    std::vector<std::string> Folders;
    for (int I = 1; I < Argc; ++I)
    {
        const std::string Arg = Argv[I];
        if (Arg == "--help")
        {
            std::printf("usage: %s [--iterations N] [--seed S] FOLDER...\n"
                        "Replays every file of the folders, then N seeded mutations of them.\n",
                        Argv[0]);
            return 0;
        }
        if ((Arg == "--iterations" || Arg == "--seed") && I + 1 < Argc)
        {
            // The increment takes the value along with the option, so the loop does not read it as
            // a folder.
            const bool bOk = Arg == "--iterations" ? FStringUtil::ParseInt64(Argv[++I], Iterations)
                                                   : FStringUtil::ParseUInt64(Argv[++I], Seed);
            if (!bOk)
            {
                std::fprintf(stderr, "%s: %s takes a whole number\n", Argv[0], Arg.c_str());
                return 2;
            }
            continue;
        }
        Folders.push_back(Arg);
    }
    std::vector<std::string> Corpus;
    for (const std::string& Folder : Folders)
    {
        for (const std::string& File : FFileUtil::ListFiles(Folder))
        {
            std::string Text;
            if (FFileUtil::LoadFileToString(Folder + "/" + File, Text))
            {
                Corpus.push_back(std::move(Text));
            }
        }
    }
    // An empty corpus is an error, as there would be nothing to replay or mutate.
    if (Corpus.empty())
    {
        std::fprintf(stderr, "%s: no input files in the folders given\n", Argv[0]);
        return 2;
    }
    // The unchanged inputs run first, so kept regressions are replayed whatever the iteration
    // count, even with 0.
    for (const std::string& Text : Corpus)
    {
        Run(Text);
    }
    // One generator serves all iterations, so repeating a run takes the same seed and the same
    // files in the same order.
    FFuzzMix Mix{Seed};
    for (std::int64_t I = 0; I < Iterations; ++I)
    {
        // Works on a fresh copy, so edits do not pile up from one iteration to the next.
        std::string Text = Corpus[Mix.Below(Corpus.size())];
        Mutate(Text, Corpus, Mix);
        Run(Text);
    }
    std::printf("%zu inputs and %lld mutations run\n", Corpus.size(), static_cast<long long>(Iterations));
    return 0;
}
