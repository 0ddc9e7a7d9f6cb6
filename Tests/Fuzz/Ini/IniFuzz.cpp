// Fuzz target of the ini reader. Any text must be read or refused without a crash, and a text that
// reads must write a text that reads back to the same text: the written form is a fixed point.

#include "Core/ConfigFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" const char* const* RBLFuzzTokens(std::size_t* OutCount)
{
    static const char* const Tokens[] = {"[",
                                         "]",
                                         "=",
                                         "\n",
                                         "\r\n",
                                         "\"",
                                         "\\\"",
                                         "\\n",
                                         ";",
                                         "#",
                                         " ",
                                         "\t",
                                         "[Reelbrawl.Settings]\n",
                                         "Volume=3\n",
                                         "True",
                                         "\xEF\xBB\xBF"};
    *OutCount = sizeof(Tokens) / sizeof(Tokens[0]);
    return Tokens;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FConfigFile Config;
    if (!Config.Parse(std::string_view(reinterpret_cast<const char*>(Data), Size)))
    {
        return 0;
    }
    const std::string First = Config.ToString();
    FConfigFile Again;
    if (!Again.Parse(First) || Again.ToString() != First)
    {
        std::fprintf(stderr, "the written settings do not read back as written\n");
        std::abort();
    }
    return 0;
}
