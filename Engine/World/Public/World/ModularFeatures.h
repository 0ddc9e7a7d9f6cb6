#pragma once

#include "World/Name.h"

#include <vector>

// Named extension points: a module registers an implementation of an interface under a feature
// name, and the module that owns the feature asks for every implementation when it needs them
// (the OpenXR layer asks for its "OpenXRExtension" plug-ins when it creates its instance).
// Registration order is kept. Game thread only; implementations are not owned.
class IModularFeature
{
public:
    virtual ~IModularFeature() = default;
};

class IModularFeatures
{
public:
    static IModularFeatures& Get();

    // Registering the same implementation twice under one name keeps one entry.
    void RegisterModularFeature(const FName& Type, IModularFeature* Implementation);
    void UnregisterModularFeature(const FName& Type, IModularFeature* Implementation);

    int32_t GetModularFeatureImplementationCount(const FName& Type) const;
    // In registration order.
    std::vector<IModularFeature*> GetModularFeatureImplementations(const FName& Type) const;

    template <typename T> std::vector<T*> GetModularFeatureImplementationsOf(const FName& Type) const
    {
        std::vector<T*> Result;
        for (IModularFeature* Feature : GetModularFeatureImplementations(Type))
        {
            if (T* Typed = dynamic_cast<T*>(Feature))
            {
                Result.push_back(Typed);
            }
        }
        return Result;
    }

private:
    struct FEntry
    {
        FName Type;
        IModularFeature* Implementation = nullptr;
    };
    std::vector<FEntry> Entries;
};
