/*
 * Works out generator parameters from text. Switches and URL options are read one after another
 * into the same fields, so the later read wins, and the limits are applied once the values they
 * act on are complete. ReadSwitch and ReadOption report whether text was found, and ReadNumber
 * changes its target only then, which keeps the defaults.
 */
#include "Locations/RBLGeneratedLevel.h"

#include "Locations/RBLBackdropScenes.h"
#include "Locations/RBLPlanVocabulary.h"

#include "World/Url.h"

#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <string>

namespace
{
bool ReadSwitch(std::string_view CommandLine, const char* Name, std::string& Out)
{
    return FParse::Value(CommandLine, Name, Out);
}

bool ReadOption(std::string_view Options, const char* Key, std::string& Out)
{
    if (!RBLUrlOptions::HasOption(Options, Key))
    {
        return false;
    }
    Out = RBLUrlOptions::ParseOption(Options, Key);
    return true;
}

void ReadNumber(bool bFound, const std::string& Text, int32_t& Out)
{
    if (bFound)
    {
        Out = FStringUtil::AtoI(Text);
    }
}
} // namespace

FRBLGenParams RBLGenParamsFromCommandLine(std::string_view CommandLine, std::string_view UrlOptions)
{
    FRBLGenParams P;
    std::string Text;
    // Text is passed by reference, so ReadNumber sees what ReadSwitch has just stored in it,
    // whichever argument is evaluated first.
    ReadNumber(ReadSwitch(CommandLine, "RBLGenSeed=", Text), Text, P.seed);
    ReadNumber(ReadSwitch(CommandLine, "RBLGenDepth=", Text), Text, P.depth);
    ReadNumber(ReadSwitch(CommandLine, "RBLGenHeat=", Text), Text, P.heat);
    ReadNumber(ReadSwitch(CommandLine, "RBLGenUnlocks=", Text), Text, P.unlocks);
    int32_t Run = 1;
    ReadNumber(ReadSwitch(CommandLine, "RBLGenRun=", Text), Text, Run);
    ReadNumber(ReadOption(UrlOptions, "Run", Text), Text, Run);
    // Run 3 gives level 2; run 1 and run 0 both give level 0.
    P.runLevel = std::max(Run - 1, 0);
    ReadNumber(ReadOption(UrlOptions, "Unlocks", Text), Text, P.unlocks);
    P.unlocks &= 7;
    if (ReadSwitch(CommandLine, "RBLGenShape=", Text))
    {
        P.shape = RBLSetShapeFromName(Text);
    }
    std::string Theme;
    ReadSwitch(CommandLine, "RBLGenTheme=", Theme);
    ReadNumber(ReadOption(UrlOptions, "Seed", Text), Text, P.seed);
    ReadNumber(ReadOption(UrlOptions, "Depth", Text), Text, P.depth);
    ReadNumber(ReadOption(UrlOptions, "Heat", Text), Text, P.heat);
    ReadOption(UrlOptions, "Theme", Theme);
    // Parsed once, after the URL option has had its chance to replace the switch's text.
    RBLParseTheme(Theme, P.theme);
    P.seed = std::max(P.seed, 1);
    P.depth = std::clamp(P.depth, 1, 5);
    // Needs the clamped depth and must come before the explicit location is read: a depth of 9
    // becomes 5 and gives location 4.
    P.location = P.depth - 1;
    ReadNumber(ReadSwitch(CommandLine, "RBLGenLocation=", Text), Text, P.location);
    ReadNumber(ReadOption(UrlOptions, "Location", Text), Text, P.location);
    P.heat &= 63;
    P.location = std::clamp(P.location, 0, 4);
    return P;
}
