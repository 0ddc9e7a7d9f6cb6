#pragma once

// The input module's start-up: makes the input application (with the platform's events, or only
// injected ones for tests and headless runs) and hooks its frame poll into the engine's begin of
// frame. A window-close request from the platform asks the engine to quit.
struct FInputModule
{
    // Safe to call again: a running module keeps its application.
    static void Startup(bool bUsePlatform = true);
    static void Shutdown();
};
