#pragma once

#include "World/Object.h"

#include <memory>

// Construction and ownership plumbing shared by the world's sources.
struct FObjectInternals
{
    // Constructs an object of Class with Outer, Name and Flags set before its constructor body runs.
    // The caller owns the result (not added to Outer's owned objects).
    static std::unique_ptr<UObject> Construct(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);
    // Adds Object to Outer's owned objects (or the transient package's).
    static UObject* Adopt(UObject* Outer, std::unique_ptr<UObject> Object);
    // Frees an object owned by its outer now. False when the outer does not own it.
    static bool FreeOwned(UObject* Object);
    static void SetFlag(UObject* Object, EObjectFlags Flag) { Object->Flags = Object->Flags | Flag; }
    static void SetGarbageIndex(UObject* Object, int32_t Index) { Object->GarbageIndex = Index; }
    static UObject* GetAssetPackage();
    // A strong reference's count; the last release of an object that outlived its outer marks it
    // as garbage.
    static void AddStrongReference(UObject* Object);
    static void ReleaseStrongReference(UObject* Object);
    // Frees every object of the transient package.
    static void ResetTransientPackage();
    // A name for a new object in Outer: Requested when free there, else Requested_N; unnamed ones
    // become <ClassName>_N.
    static FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName Requested);
    // Test support: unnamed objects are numbered from 0 again, as in a fresh process.
    static void ResetNameCounters();
};
