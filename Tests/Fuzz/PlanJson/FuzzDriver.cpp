// Runs a fuzz target without libFuzzer: every file of a corpus folder, then a bounded number of
// seeded mutations of them (byte flips, inserts, deletes, copies, splices, tokens and numbers),
// so a build with any compiler can run the target briefly under CTest. Reproducible from the seed.
//   driver CORPUS_DIR [ITERATIONS] [SEED]

#include "../FuzzMix.h"

#include "Core/FileUtil.h"
#include "Core/StringUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Loads the corpus into memory, runs each text unchanged, then runs mutated copies of randomly
// picked texts. Each mutation starts from an original corpus text, so changes do not pile up from
// one iteration to the next. A single FFuzzMix feeds the picks and the edits, which makes the
// order and number of draws part of what a seed means. The target's return value is not used; a
// failure shows by the target ending the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace
{
const char* const Tokens[] = {"{",
                              "}",
                              "[",
                              "]",
                              ",",
                              ":",
                              "\"",
                              "null",
                              "true",
                              "false",
                              "0",
                              "-1",
                              "1",
                              "2",
                              "16",
                              "255",
                              "1e308",
                              "-1e308",
                              "4294967296",
                              "2147483648",
                              "0.5",
                              "-0.5",
                              "[1,2,3]",
                              "{}",
                              "[]",
                              "\"version\":1",
                              "\"theme\":\"3\"",
                              "\"setups\":[{}]",
                              "\\u0000",
                              "\"actors\":[{\"type\":0}]",
                              "\"entrance\":99",
                              "\"path\":[1,2,3,4]"};

// Applies 1 to 4 edits, each to the result of the one before. Corpus must not be empty, because
// the splice indexes it; main checks that.
void Mutate(std::string& Text, const std::vector<std::string>& Corpus, FFuzzMix& Mix)
{
    const std::size_t Count = 1 + Mix.Below(4);
    for (std::size_t K = 0; K < Count; ++K)
    {
        // Can equal the size, which means the end of the text. It is drawn even for the bit flip,
        // which does not use it; skipping the draw there would shift all later ones.
        const std::size_t At = Mix.Below(Text.size() + 1);
        switch (Mix.Below(7))
        {
        case 0:
            if (!Text.empty())
            {
                // Flips one bit: '0' (0x30) with bit 0 flipped becomes '1' (0x31).
                Text[Mix.Below(Text.size())] ^= static_cast<char>(1u << Mix.Below(8));
            }
            break;
        case 1:
            Text.insert(At, 1, static_cast<char>(Mix.Below(256)));
            break;
        case 2:
            // Takes out up to 16 bytes. erase stops at the end of the text and accepts At equal to
            // the size.
            Text.erase(At, Mix.Below(16) + 1);
            break;
        case 3:
            if (!Text.empty())
            {
                const std::size_t From = Mix.Below(Text.size());
                Text.insert(At, Text.substr(From, Mix.Below(32) + 1));
            }
            break;
        case 4:
        {
            const std::string& Other = Corpus[Mix.Below(Corpus.size())];
            const std::size_t From = Mix.Below(Other.size() + 1);
            // Keeps the head of this text and adds the tail of another: "abcdef" cut at 3 and
            // "wxyz" from 2 give "abcyz".
            Text = Text.substr(0, At) + Other.substr(From);
            break;
        }
        case 5:
            Text.insert(At, Tokens[Mix.Below(sizeof(Tokens) / sizeof(Tokens[0]))]);
            break;
        default:
        {
            // Replace the digits at a number with another number.
            const std::size_t Digit = Text.find_first_of("0123456789", At);
            // The search goes forward from At; with no digit from there on, this round changes
            // nothing.
            if (Digit != std::string::npos)
            {
                const std::size_t End = Text.find_first_not_of("0123456789.eE+-", Digit);
                // In "a:12.5}" the run "12.5" goes and the brace stays. The replacement is one of
                // entries 10 to 23 of Tokens, so adding or moving entries there changes what can
                // land here.
                Text.replace(Digit, (End == std::string::npos ? Text.size() : End) - Digit, Tokens[10 + Mix.Below(14)]);
            }
            break;
        }
        }
    }
}

void Run(const std::string& Text)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}
} // namespace

int main(int Argc, char** Argv)
{
    if (Argc < 2)
    {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [ITERATIONS] [SEED]\n", Argv[0]);
        return 2;
    }
    const std::string Dir = Argv[1];
    std::int64_t Iterations = 2000;
    std::uint64_t Seed = 1;
    // An argument is parsed only when given; otherwise the defaults above stand. An iteration
    // count of 0 runs just the corpus files.
    if ((Argc > 2 && !FStringUtil::ParseInt64(Argv[2], Iterations)) ||
        (Argc > 3 && !FStringUtil::ParseUInt64(Argv[3], Seed)))
    {
        std::fprintf(stderr, "%s: iterations and seed are whole numbers\n", Argv[0]);
        return 2;
    }
    std::vector<std::string> Corpus;
    // The listing order sets the corpus indices that the seeded picks use, so a seed repeats a run
    // only with the same files in the same order. Files that cannot be loaded are left out.
    for (const std::string& File : FFileUtil::ListFiles(Dir))
    {
        std::string Text;
        if (FFileUtil::LoadFileToString(Dir + "/" + File, Text))
        {
            Corpus.push_back(std::move(Text));
        }
    }
    if (Corpus.empty())
    {
        std::fprintf(stderr, "%s: no corpus files in %s\n", Argv[0], Dir.c_str());
        return 2;
    }
    for (const std::string& Text : Corpus)
    {
        Run(Text);
    }
    FFuzzMix Mix{Seed};
    for (std::int64_t I = 0; I < Iterations; ++I)
    {
        std::string Text = Corpus[Mix.Below(Corpus.size())];
        Mutate(Text, Corpus, Mix);
        Run(Text);
    }
    std::printf("%zu corpus files and %lld mutations run\n", Corpus.size(), static_cast<long long>(Iterations));
    return 0;
}
