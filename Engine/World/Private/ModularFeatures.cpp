/*
 * Keeps one process-wide list of type-and-pointer pairs, through which code finds the
 * implementations of a feature by its type name. Registering appends to the list, unregistering
 * erases from it, and the queries scan it linearly, so implementations come back in registration
 * order. The list holds raw pointers and does not delete them, so an implementation must be
 * unregistered before it is destroyed.
 */
#include "World/ModularFeatures.h"

#include <algorithm>

IModularFeatures& IModularFeatures::Get()
{
    static IModularFeatures Features;
    return Features;
}

void IModularFeatures::RegisterModularFeature(const FName& Type, IModularFeature* Implementation)
{
    if (Implementation == nullptr)
    {
        return;
    }
    // A repeated pair is dropped, so a single unregister call is enough, but one object may still
    // stand under several types.
    const bool bKnown =
        std::any_of(Entries.begin(), Entries.end(),
                    [&](const FEntry& E) { return E.Type == Type && E.Implementation == Implementation; });
    if (!bKnown)
    {
        Entries.push_back({Type, Implementation});
    }
}

void IModularFeatures::UnregisterModularFeature(const FName& Type, IModularFeature* Implementation)
{
    std::erase_if(Entries, [&](const FEntry& E) { return E.Type == Type && E.Implementation == Implementation; });
}

int32_t IModularFeatures::GetModularFeatureImplementationCount(const FName& Type) const
{
    return static_cast<int32_t>(
        std::count_if(Entries.begin(), Entries.end(), [&](const FEntry& E) { return E.Type == Type; }));
}

std::vector<IModularFeature*> IModularFeatures::GetModularFeatureImplementations(const FName& Type) const
{
    std::vector<IModularFeature*> Result;
    for (const FEntry& E : Entries)
    {
        if (E.Type == Type)
        {
            Result.push_back(E.Implementation);
        }
    }
    return Result;
}
