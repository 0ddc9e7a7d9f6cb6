#pragma once

#include <string>
#include <string_view>

// The process command line as one string (switches separated by white space), as every reader
// sees it. Thread-safe. Read switches and options with FParse (Core/Parse.h).
//
// Start-up: the program calls Set (or SetFromArgs) with its arguments, then RunStartupFilter,
// which runs the filter an early module installed with SetStartupFilter (once per process).
struct FCommandLine
{
    using FFilter = void (*)();

    static std::string Get();
    static void Set(std::string_view Line);
    // Joins argv[1..] with single spaces. An argument holding white space is quoted: "-Key=a b"
    // becomes -Key="a b", anything else "a b" becomes "a b" in quotes.
    static std::string BuildFromArgs(int Argc, const char* const* Argv);
    static void SetFromArgs(int Argc, const char* const* Argv) { Set(BuildFromArgs(Argc, Argv)); }

    // The filter to run at start-up (null clears it). The early module sets it in its start-up.
    static void SetStartupFilter(FFilter Filter);
    // Runs the installed filter the first time it is called; later calls do nothing.
    // True when a filter ran now.
    static bool RunStartupFilter();
    // Test support: lets RunStartupFilter run again.
    static void ResetStartupFilterRun();
};
