#pragma once

// A statically linked module the engine starts and shuts down (see FModuleManager). Modules that
// must run before the engine's own start-up steps register for an early loading phase.
class IModuleInterface
{
public:
    virtual ~IModuleInterface() = default;

    // After the module is created, in its loading phase.
    virtual void StartupModule() {}
    // Before the module is freed at shut-down.
    virtual void ShutdownModule() {}
    // True for the module that holds the game itself.
    virtual bool IsGameModule() const { return false; }
};
