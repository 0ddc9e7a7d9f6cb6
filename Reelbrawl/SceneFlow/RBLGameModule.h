#pragma once

// Start-up of the game module: registers the game's classes with the class registry (so maps and
// subsystem creation find them), the names of its enums, its console variables and the stand-in
// assets of the scene flow. Programs and the test fixture call it after the engine modules' start-ups
// and before the engine makes its first world; later calls only register the assets again.
struct FReelbrawlModule
{
    static void Startup();
};
