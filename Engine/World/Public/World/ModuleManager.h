#pragma once

#include "World/Name.h"

#include <functional>
#include <memory>
#include <vector>

class IModuleInterface;

// When a registered module starts, relative to the engine's own start-up.
enum class ELoadingPhase : uint8_t
{
    // Before the headset layer creates its OpenXR instance, before the renderer is chosen and
    // before anything reads the command line.
    PostConfigInit,
    // With the engine's modules, before the first level.
    Default
};

// The statically linked modules by name. Static libraries drop objects nothing refers to, so a
// module registers itself from an explicit call the program makes; the program then loads each
// phase at its point in start-up. Game thread only.
class FModuleManager
{
public:
    using FInitializer = std::function<std::unique_ptr<IModuleInterface>()>;

    static FModuleManager& Get();

    // A second registration under the same name is ignored (false).
    bool RegisterStaticModule(const FName& Name, ELoadingPhase Phase, FInitializer Initializer);
    bool IsModuleRegistered(const FName& Name) const;

    // Creates and starts every registered module of Phase that is not loaded, in registration order.
    void LoadModulesForPhase(ELoadingPhase Phase);
    bool IsModuleLoaded(const FName& Name) const;
    // The loaded module; null when it is not loaded.
    IModuleInterface* GetModule(const FName& Name) const;

    // Shuts every loaded module down, last loaded first, and frees them; registrations stay.
    void ShutdownModules();
    // Test support: shuts down and forgets every registration.
    void ResetForTests();

private:
    struct FModuleEntry
    {
        FName Name;
        ELoadingPhase Phase = ELoadingPhase::Default;
        FInitializer Initializer;
    };
    struct FLoadedModule
    {
        FName Name;
        std::unique_ptr<IModuleInterface> Module;
    };

    std::vector<FModuleEntry> Registered;
    std::vector<FLoadedModule> Loaded;
};
