/*
 * Rebuilds the engine's command line from an allow-list of switches. RBLFilterCommandLine reads
 * the current line, passes it through RBLFilterCommandLineText and sets the result; the text
 * function touches no engine state, so it can be used on any string.
 */
#include "RBLFilterCommandLine.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"

#include <array>

namespace
{
// The switches that survive, without their leading "-".
constexpr std::array<std::string_view, 17> GRBLEarlySwitches = {
    "windowed", "fullscreen", "resx",     "resy", "winx",  "winy", "nohmd", "vr",     "vsync",
    "novsync",  "nosound",    "nosplash", "dx11", "d3d11", "dx12", "d3d12", "vulkan",
};

char LowerAscii(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

// Whole-name match ignoring the case of ASCII letters only.
bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (size_t i = 0; i < A.size(); ++i)
    {
        if (LowerAscii(A[i]) != LowerAscii(B[i]))
        {
            return false;
        }
    }
    return true;
}

bool IsEarlySwitch(std::string_view Token)
{
    if (Token.empty() || Token.front() != '-')
    {
        return false;
    }
    // The name ends at the first '=', so "-ResX=1280" is looked up as "ResX" and matches "resx".
    // Only one '-' is removed: "--windowed" becomes "-windowed" and fails.
    std::string_view Name = Token.substr(1);
    const size_t Equals = Name.find('=');
    if (Equals != std::string_view::npos)
    {
        Name = Name.substr(0, Equals);
    }
    for (std::string_view Switch : GRBLEarlySwitches)
    {
        if (EqualsIgnoringAsciiCase(Name, Switch))
        {
            return true;
        }
    }
    return false;
}
} // namespace

std::string RBLFilterCommandLineText(std::string_view Line)
{
    // "MapA -windowed -ResX=1280 -other" gives " -windowed -ResX=1280": the order is kept and the
    // result starts with a space.
    std::string Result;
    std::string Token;
    std::string_view Stream = Line;
    // The engine tokenizer without escapes; it stops at the first empty token (end or "").
    while (FParse::Token(Stream, Token, false))
    {
        if (IsEarlySwitch(Token))
        {
            Result += ' ';
            Result += Token;
        }
    }
    return Result;
}

void RBLFilterCommandLine()
{
    const std::string Filtered = RBLFilterCommandLineText(FCommandLine::Get());
    FCommandLine::Set(Filtered);
}
