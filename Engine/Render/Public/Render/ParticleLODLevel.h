#pragma once

#include "Render/ParticleModules.h"

#include "World/Object.h"

#include <vector>

// One level of detail of an emitter: its required and spawn modules, the particle modules in
// order, and optional type data. Modules are owned by the level (made with AddModule).
class UParticleLODLevel : public UObject
{
public:
    using Super = UObject;

    UParticleLODLevel();

    // Makes a module owned by this level and adds it: Required, Spawn and type data take their
    // slot, every other module goes to Modules.
    template <class T> T* AddModule();
    // The first module of class T (Required, Spawn and type data included); null when none.
    template <class T> T* FindModule() const;

    int32_t Level = 0;
    bool bEnabled = true;
    UParticleModuleRequired* RequiredModule = nullptr;
    UParticleModuleSpawn* SpawnModule = nullptr;
    UParticleModuleTypeDataBase* TypeDataModule = nullptr;
    std::vector<UParticleModule*> Modules;
};

template <class T> T* UParticleLODLevel::AddModule()
{
    T* Module = NewObject<T>(this);
    if constexpr (std::is_base_of_v<UParticleModuleRequired, T>)
    {
        RequiredModule = Module;
    }
    else if constexpr (std::is_base_of_v<UParticleModuleSpawn, T>)
    {
        SpawnModule = Module;
    }
    else if constexpr (std::is_base_of_v<UParticleModuleTypeDataBase, T>)
    {
        TypeDataModule = Module;
    }
    else
    {
        Modules.push_back(Module);
    }
    return Module;
}

template <class T> T* UParticleLODLevel::FindModule() const
{
    if (T* Typed = dynamic_cast<T*>(RequiredModule))
    {
        return Typed;
    }
    if (T* Typed = dynamic_cast<T*>(SpawnModule))
    {
        return Typed;
    }
    if (T* Typed = dynamic_cast<T*>(TypeDataModule))
    {
        return Typed;
    }
    for (UParticleModule* Module : Modules)
    {
        if (T* Typed = dynamic_cast<T*>(Module))
        {
            return Typed;
        }
    }
    return nullptr;
}
