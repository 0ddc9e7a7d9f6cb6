// Fuzz target of the score bank reader. Any file must be read or refused without a crash, as a
// freeze bank and as the tempo bank its header names; a bank that reads holds exactly its frames.

#include "Score/RBLScoreBank.h"

#include "Core/FileUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

extern "C" const char* const* RBLFuzzTokens(std::size_t* OutCount)
{
    static const char* const Tokens[] = {"RBLM",       "\x01\0\0\0", "\x00\x7D\0\0", "\x08\0\0\0",
                                         "\x02\0\0\0", "\x80\0\0\0", "\x90\0\0\0",   "\0\xFA\0\0"};
    *OutCount = sizeof(Tokens) / sizeof(Tokens[0]);
    return Tokens;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string Path = "/tmp/rbl-fuzz-bank-" + std::to_string(getpid()) + ".rblm";
    if (!FFileUtil::SaveBytesToFile(Path, Data, Size))
    {
        return 0;
    }
    int32_t HeaderBpm = 0;
    if (Size >= 28)
    {
        std::memcpy(&HeaderBpm, Data + 24, 4);
    }
    for (const int32_t Bpm : {0, HeaderBpm, 144})
    {
        const FRBLScoreBankPtr Bank = RBLReadScoreBank(Path, Bpm);
        if (Bank && Bank->Samples.size() != size_t(Bank->Frames) * RBLScoreStems * RBLScoreChannels)
        {
            std::fprintf(stderr, "a bank holds other than its frames\n");
            std::abort();
        }
    }
    return 0;
}
