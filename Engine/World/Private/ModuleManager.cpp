/*
 * Holds a list of registered module factories and a list of live modules. Loading a phase walks
 * the registrations in order, builds what is not loaded yet and starts it; shutdown goes through
 * the live modules in reverse order. Registrations survive a plain shutdown, so a phase can be
 * loaded again.
 */
#include "World/ModuleManager.h"

#include "World/ModuleInterface.h"

#include <algorithm>

FModuleManager& FModuleManager::Get()
{
    static FModuleManager Manager;
    return Manager;
}

bool FModuleManager::RegisterStaticModule(const FName& Name, ELoadingPhase Phase, FInitializer Initializer)
{
    if (Name.IsNone() || !Initializer || IsModuleRegistered(Name))
    {
        return false;
    }
    Registered.push_back({Name, Phase, std::move(Initializer)});
    return true;
}

bool FModuleManager::IsModuleRegistered(const FName& Name) const
{
    return std::any_of(Registered.begin(), Registered.end(), [&](const FModuleEntry& E) { return E.Name == Name; });
}

void FModuleManager::LoadModulesForPhase(ELoadingPhase Phase)
{
    // Indexed: a module's start-up may register further modules.
    for (size_t i = 0; i < Registered.size(); ++i)
    {
        if (Registered[i].Phase != Phase || IsModuleLoaded(Registered[i].Name))
        {
            continue;
        }
        std::unique_ptr<IModuleInterface> Module = Registered[i].Initializer();
        if (!Module)
        {
            // A factory that returns null leaves its module unloaded, and loading the same phase
            // again retries it.
            continue;
        }
        IModuleInterface* Raw = Module.get();
        // Stored before start-up, so StartupModule can already find itself through GetModule, and
        // modules loaded from inside it are shut down before it.
        Loaded.push_back({Registered[i].Name, std::move(Module)});
        Raw->StartupModule();
    }
}

bool FModuleManager::IsModuleLoaded(const FName& Name) const
{
    return GetModule(Name) != nullptr;
}

IModuleInterface* FModuleManager::GetModule(const FName& Name) const
{
    for (const FLoadedModule& M : Loaded)
    {
        if (M.Name == Name)
        {
            return M.Module.get();
        }
    }
    return nullptr;
}

void FModuleManager::ShutdownModules()
{
    while (!Loaded.empty())
    {
        std::unique_ptr<IModuleInterface> Module = std::move(Loaded.back().Module);
        // Removed first, so lookups made during ShutdownModule no longer find this module.
        Loaded.pop_back();
        Module->ShutdownModule();
    }
}

void FModuleManager::ResetForTests()
{
    ShutdownModules();
    Registered.clear();
}
