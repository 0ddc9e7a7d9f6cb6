// rbl-plan: the location generator from the command line.
//   rbl-plan generate [--seed N] [--location L] [--theme T] [--depth D] [--heat H] [--unlocks U]
//                     [--run R] [--shape S]     prints the plan's JSON
//   rbl-plan validate FILE                      prints one line per broken rule
//   rbl-plan --help | --version
// Exit codes: 0 done (a valid plan, a playable file), 1 rules broken (generate: no attempt gave a
// valid plan, the last one is printed all the same), 2 bad arguments or a file that is no plan.

#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanJson.h"
#include "Locations/RBLPlanValidator.h"
#include "Locations/RBLPlanVocabulary.h"

#include "World/EngineVersion.h"

#include "Core/FileUtil.h"
#include "Core/StringUtil.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr const char* Usage =
    "usage: rbl-plan generate [--seed N] [--location L] [--theme T] [--depth D] [--heat H]\n"
    "                         [--unlocks U] [--run R] [--shape S]\n"
    "       rbl-plan validate FILE\n"
    "       rbl-plan --help\n"
    "       rbl-plan --version\n"
    "\n"
    "generate  prints the JSON of the location plan for these generator parameters:\n"
    "          --seed N      run seed (default 1)\n"
    "          --location L  location of the run, 0..4 (default 0)\n"
    "          --theme T     Warehouse, Office, Highway, Hospital, Mall, Military, House or 0..6\n"
    "                        (default Warehouse)\n"
    "          --depth D     difficulty, 1..5 (default 1)\n"
    "          --heat H      heat bits, 0..63 (default 0)\n"
    "          --unlocks U   studio unlock bits, 0..7 (default 0)\n"
    "          --run R       run level, 0..6 (default 0)\n"
    "          --shape S     Room, Atrium, Street, Towers, Rooftops or 0..4 forced on every setup\n"
    "                        (default none)\n"
    "          Exits 1, printing the plan all the same, when no attempt gave a valid plan.\n"
    "validate  prints one line per broken rule of the plan in FILE; exits 0 when the plan is\n"
    "          playable, 1 when a rule is broken, 2 when FILE cannot be read as a plan.\n";

// Returns 2, so a caller can return its result straight as the exit code. The text goes to stderr
// and keeps stdout free for the plan or the list of broken rules.
int BadArguments(const std::string& Why)
{
    std::fprintf(stderr, "rbl-plan: %s\n%s", Why.c_str(), Usage);
    return 2;
}

// Both bounds are inclusive. Out is written only after the text has parsed and the range has
// passed, so a rejected value leaves the parameter as it was.
bool ParseRanged(const std::string& Text, std::int32_t Lo, std::int32_t Hi, std::int32_t& Out)
{
    std::int32_t Value = 0;
    if (!FStringUtil::ParseInt32(Text, Value) || Value < Lo || Value > Hi)
    {
        return false;
    }
    Out = Value;
    return true;
}

// Tries the shape names first, ignoring case, and reads the text as a number only when none of the
// five match.
bool ParseShape(const std::string& Text, std::int32_t& Out)
{
    for (std::int32_t Shape = 0; Shape <= 4; ++Shape)
    {
        if (FStringUtil::EqualsIgnoreCase(Text, RBLSetShapeName(Shape)))
        {
            Out = Shape;
            return true;
        }
    }
    // Numbers from -1 to 4 pass; -1 lies below the named shapes that the loop tries.
    return ParseRanged(Text, -1, 4, Out);
}

int Generate(const std::vector<std::string>& Args)
{
    // An option that is not given keeps the initial value from FRBLGenParams. The defaults listed
    // in Usage are plain text, so a change to one must be made in the other by hand.
    FRBLGenParams Params;
    // Arguments are read in pairs, an option and its value. A repeated option overwrites the
    // earlier one: "--depth 2 --depth 4" leaves depth at 4.
    for (std::size_t I = 0; I < Args.size(); I += 2)
    {
        const std::string& Option = Args[I];
        // Catches an odd number of arguments before Args[I + 1] is read. It runs before the option
        // is recognised, so a lone unknown option is also told that it needs a value.
        if (I + 1 >= Args.size())
        {
            return BadArguments(Option + " needs a value");
        }
        const std::string& Value = Args[I + 1];
        bool bGood = true;
        if (Option == "--seed")
        {
            // The seed has no range of its own: what ParseInt32 accepts is taken.
            bGood = FStringUtil::ParseInt32(Value, Params.seed);
        }
        else if (Option == "--location")
        {
            bGood = ParseRanged(Value, 0, 4, Params.location);
        }
        else if (Option == "--theme")
        {
            bGood = RBLParseTheme(Value, Params.theme);
        }
        else if (Option == "--depth")
        {
            bGood = ParseRanged(Value, 1, 5, Params.depth);
        }
        else if (Option == "--heat")
        {
            bGood = ParseRanged(Value, 0, 63, Params.heat);
        }
        else if (Option == "--unlocks")
        {
            bGood = ParseRanged(Value, 0, 7, Params.unlocks);
        }
        else if (Option == "--run")
        {
            bGood = ParseRanged(Value, 0, 6, Params.runLevel);
        }
        else if (Option == "--shape")
        {
            bGood = ParseShape(Value, Params.shape);
        }
        else
        {
            return BadArguments("unknown option " + Option);
        }
        if (!bGood)
        {
            return BadArguments("bad value for " + Option + ": " + Value);
        }
    }

    FRBLLocationPlan Plan;
    std::vector<std::string> Errors;
    RBLGeneratePlan(Plan, Params, &Errors);
    const std::string Json = RBLPlanToJson(Plan);
    // The plan is printed before Errors is looked at, so stdout carries JSON for exit code 1 as
    // well as 0. The reasons follow on stderr and do not mix with it.
    std::fwrite(Json.data(), 1, Json.size(), stdout);
    std::fputc('\n', stdout);
    if (Errors.empty())
    {
        return 0;
    }
    std::fprintf(stderr, "rbl-plan: no attempt gave a valid plan; the last attempt's plan is printed. It breaks:\n");
    for (const std::string& Error : Errors)
    {
        std::fprintf(stderr, "%s\n", Error.c_str());
    }
    return 1;
}

int Validate(const std::vector<std::string>& Args)
{
    if (Args.size() != 1)
    {
        return BadArguments("validate takes one file");
    }
    std::string Text;
    // The load is capped at RBLPlanJsonMaxBytes. A failure here or in the parse below returns 2,
    // which lets a script tell an unreadable file from a plan that breaks rules.
    if (!FFileUtil::LoadFileToString(Args[0], Text, RBLPlanJsonMaxBytes))
    {
        std::fprintf(stderr, "rbl-plan: cannot read %s\n", Args[0].c_str());
        return 2;
    }
    FRBLLocationPlan Plan;
    if (!RBLPlanFromJson(Plan, Text))
    {
        std::fprintf(stderr, "rbl-plan: %s is not a location plan\n", Args[0].c_str());
        return 2;
    }
    std::vector<std::string> Errors;
    // Broken rules are this command's result and go to stdout, unlike in Generate, where stdout
    // belongs to the JSON.
    RBLValidatePlan(Plan, Errors);
    for (const std::string& Error : Errors)
    {
        std::printf("%s\n", Error.c_str());
    }
    return Errors.empty() ? 0 : 1;
}
} // namespace

int main(int Argc, char** Argv)
{
    // Skips the program name; with no further arguments the range is empty and the check below
    // catches it before Args[0] is read.
    std::vector<std::string> Args(Argv + 1, Argv + Argc);
    if (Args.empty())
    {
        return BadArguments("no command");
    }
    const std::string Command = Args[0];
    // Drops the command so that Generate finds its option pairs from index 0 and Validate finds
    // its file at Args[0]. Command is a copy and outlives the erase.
    Args.erase(Args.begin());
    if (Command == "--help" || Command == "-h" || Command == "help")
    {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (Command == "--version")
    {
        std::printf("rbl-plan %s\n", FEngineVersion::Current().ToString().c_str());
        return 0;
    }
    if (Command == "generate")
    {
        return Generate(Args);
    }
    if (Command == "validate")
    {
        return Validate(Args);
    }
    return BadArguments("unknown command " + Command);
}
