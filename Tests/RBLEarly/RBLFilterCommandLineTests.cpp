/*
 * Checks the command-line filter twice: as a pure text function over a table of lines, and through
 * the call that rewrites the engine's command line in place. The table pins down the tokenizing,
 * quoting and exact name matching, and the second test shows that the same rules reach the global
 * line.
 */
#include "RBLFilterCommandLine.h"

#include "Core/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
struct FFilterCase
{
    const char* What;
    const char* Line;
    const char* Expected;
};

// Each kept token is written with one space before it, so a result is either empty or starts with
// a space. The name ends at the first equals sign: -vr=a=b has the name vr and keeps its whole
// value, while -vrx=1 has the name vrx and is dropped.
const FFilterCase GFilterCases[] = {
    {"map name, RBL switch and -log dropped", "L_MainMenu -windowed -ResX=1280 -ResY=720 -RBLAutoPlay -log",
     " -windowed -ResX=1280 -ResY=720"},
    {"case kept as written", "-VR -Vulkan", " -VR -Vulkan"},
    {"no prefix match", "-vrmode", ""},
    {"an option that is no switch", "-resolution=1280", ""},
    {"two leading dashes", "--windowed", ""},
    {"slash form", "/windowed", ""},
    {"lone dash", "-", ""},
    {"value kept", "-dx12=anything -D3D12=", " -dx12=anything -D3D12="},
    {"quoted switch loses its quotes", "\"-vr\"", " -vr"},
    {"empty quoted pair ends the scan", "-windowed \"\" -vr", " -windowed"},
    {"duplicates kept in order", "-nosound -vsync -nosound", " -nosound -vsync -nosound"},
    {"empty line", "", ""},
    {"white space only", " \t\r\n ", ""},
    {"nothing allowed", "L_Scene03 -RBLTestScope -RBLRunDir=abc -log", ""},
    {"every table name",
     "-windowed -fullscreen -resx=1 -resy=2 -winx=3 -winy=4 -nohmd -vr -vsync -novsync -nosound -nosplash -dx11 "
     "-d3d11 -dx12 -d3d12 -vulkan",
     " -windowed -fullscreen -resx=1 -resy=2 -winx=3 -winy=4 -nohmd -vr -vsync -novsync -nosound -nosplash -dx11 "
     "-d3d11 -dx12 -d3d12 -vulkan"},
    {"quotes inside a token are kept", "-ResX=\"12 80\" -log", " -ResX=\"12 80\""},
    {"quotes in the name do not match", "-\"vr\"", ""},
    {"a quoted token ends at its closing quote", "\"-vr\"-windowed", " -vr -windowed"},
    {"an unclosed quote runs to the end", "-windowed \"-vr", " -windowed -vr"},
    {"any white space separates", "\t-windowed\n-vr\r-nohmd  ", " -windowed -vr -nohmd"},
    {"only ASCII letters fold", "-w\xC4\xB1ndowed -WINDOWED", " -WINDOWED"},
    {"an equals sign cuts the name once", "-vr=a=b -vrx=1", " -vr=a=b"},
};
} // namespace

TEST(RBLFilterCommandLine, TableOfLines)
{
    for (const FFilterCase& Case : GFilterCases)
    {
        EXPECT_EQ(RBLFilterCommandLineText(Case.Line), Case.Expected) << Case.What << ": [" << Case.Line << "]";
    }
}

TEST(RBLFilterCommandLine, ReplacesTheEngineCommandLine)
{
    // There is no fixture here, so the test saves and restores the process-wide line itself.
    const std::string Saved = FCommandLine::Get();
    FCommandLine::Set("L_MainMenu -windowed -RBLAutoPlay -vr");
    RBLFilterCommandLine();
    EXPECT_EQ(FCommandLine::Get(), " -windowed -vr");

    // With nothing allowed the line becomes empty; the old text does not stay behind.
    FCommandLine::Set("L_MainMenu -RBLAutoPlay");
    RBLFilterCommandLine();
    EXPECT_EQ(FCommandLine::Get(), "");
    FCommandLine::Set(Saved);
}
