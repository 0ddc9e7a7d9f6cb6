/*
 * Keeps the process-wide command line under a lock, joins argument arrays into one line and runs a
 * startup filter at most once until reset.
 */
#include "Core/CommandLine.h"

#include <atomic>
#include <mutex>

#include "Core/StringUtil.h"

namespace
{
struct FState
{
    std::mutex Lock;
    std::string Line;
    std::atomic<FCommandLine::FFilter> Filter{nullptr};
    std::atomic<bool> bFilterRan{false};
};

FState& GetState()
{
    static FState State;
    return State;
}

bool HasWhitespace(std::string_view Text)
{
    for (char C : Text)
    {
        if (FStringUtil::IsWhitespace(C))
            return true;
    }
    return false;
}
} // namespace

std::string FCommandLine::Get()
{
    FState& State = GetState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    return State.Line;
}

void FCommandLine::Set(std::string_view Line)
{
    FState& State = GetState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    State.Line.assign(Line);
}

// Joins the arguments from index 1 on, skipping the program name and null entries, and puts back
// quotes round those with whitespace.
std::string FCommandLine::BuildFromArgs(int Argc, const char* const* Argv)
{
    std::string Line;
    for (int I = 1; I < Argc; ++I)
    {
        if (!Argv || !Argv[I])
            continue;
        const std::string_view Arg = Argv[I];
        if (!Line.empty())
            Line.push_back(' ');
        // Text that already holds a quote goes in unchanged, as nothing here escapes quotes.
        if (!HasWhitespace(Arg) || Arg.find('"') != std::string_view::npos)
        {
            Line.append(Arg);
            continue;
        }
        const size_t Equals = Arg.find('=');
        if (!Arg.empty() && Arg[0] == '-' && Equals != std::string_view::npos && !HasWhitespace(Arg.substr(0, Equals)))
        {
            // Quotes the value alone: -Name=My Map becomes -Name="My Map", whereas a plain My Map
            // is quoted whole.
            Line.append(Arg.substr(0, Equals + 1));
            Line.push_back('"');
            Line.append(Arg.substr(Equals + 1));
            Line.push_back('"');
        }
        else
        {
            Line.push_back('"');
            Line.append(Arg);
            Line.push_back('"');
        }
    }
    return Line;
}

void FCommandLine::SetStartupFilter(FFilter Filter)
{
    GetState().Filter.store(Filter);
}

bool FCommandLine::RunStartupFilter()
{
    FState& State = GetState();
    // The exchange lets one of several threads through. The run counts even when no filter is set.
    if (State.bFilterRan.exchange(true))
        return false;
    const FFilter Filter = State.Filter.load();
    if (!Filter)
        return false;
    // Called without holding Lock, so the filter may itself use Get and Set.
    Filter();
    return true;
}

void FCommandLine::ResetStartupFilterRun()
{
    GetState().bFilterRan.store(false);
}
