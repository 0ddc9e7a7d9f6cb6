#pragma once

#include <functional>
#include <string>

// Process-wide state that outlives levels (game options, loaded kits, once-per-process flags)
// registers a reset here, so each test can start from a clean process. Production code never
// calls ResetForTests.
struct FProcessStatics
{
    // Adds (or, for the same name, replaces) a reset.
    static void RegisterTestReset(const std::string& Name, std::function<void()> Reset);
    // Runs every registered reset in registration order, then empties the engine's own process
    // state: the transient package, maps and assets registered by tests, application frame state.
    // The class registry, module hooks and the engine's shapes stay.
    static void ResetForTests();
};
