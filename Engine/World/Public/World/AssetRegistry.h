#pragma once

#include "World/Class.h"
#include "World/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Assets by object path: "/Game/RBL/Materials/M_RBL_Sky.M_RBL_Sky", "/Engine/BasicShapes/Cube.Cube".
// A path without ".Name" names the asset of its last component ("/Engine/BasicShapes/Cube" is
// "/Engine/BasicShapes/Cube.Cube"). Paths must begin with "/" and a mount ("/Game", "/Engine", ...);
// a component that is empty, "." or "..", or holds "\" or ":" is refused. Assets are registered by
// code (generated stand-ins) or made on first lookup by a provider registered for a path prefix; the
// registry owns them for the rest of the process (replacing an asset, or a test reset, keeps the old
// one alive with its path, so pointers handed out stay valid and are written by path). Game thread
// only.
struct FAssetRegistry
{
    using FProvider = std::function<UObject*(UObject* Outer, const std::string& ObjectPath)>;

    // The full object path ("/Pkg/Name.Name"); false when the path is refused.
    static bool ResolveObjectPath(std::string_view Path, std::string& OutObjectPath);
    // The full object path, empty when refused.
    static std::string GetResolvedPath(std::string_view Path);
    static bool IsValidPath(std::string_view Path);

    // Makes an asset of class T owned by the registry under Path (replacing any). Null when refused.
    template <class T> static T* CreateAsset(std::string_view Path);
    static UObject* CreateAsset(UClass* Class, std::string_view Path);
    // Registers a provider asked for unknown paths that begin with Prefix ("/Game/RBL/Audio/"). It makes
    // the asset with NewObject<T>(Outer, ...) and returns it, or returns null when it has none.
    static void RegisterProvider(std::string_view Prefix, FProvider Provider);

    // The asset, made by a provider if needed; null (quietly) when missing or refused.
    static UObject* Find(std::string_view Path);
    template <class T> static T* Find(std::string_view Path) { return dynamic_cast<T*>(Find(Path)); }
    static bool Exists(std::string_view Path) { return Find(Path) != nullptr; }
    // A registered asset's object path; empty for objects that are not assets.
    static std::string GetAssetPath(const UObject* Asset);
    // True when an asset of the package exists or the package is a map.
    static bool DoesPackageExist(std::string_view PackagePath);

    // Test support: removes providers and assets registered by tests (the engine's shapes stay).
    static void ResetForTests();
};

template <class T> T* FAssetRegistry::CreateAsset(std::string_view Path)
{
    return static_cast<T*>(CreateAsset(StaticClass<T>(), Path));
}

// The engine's loaders: typed quiet lookups by object path.
template <class T> T* LoadObject(UObject* Outer, std::string_view Path)
{
    (void)Outer;
    return FAssetRegistry::Find<T>(Path);
}
template <class T> T* FindObject(UObject* Outer, std::string_view Path)
{
    (void)Outer;
    return FAssetRegistry::Find<T>(Path);
}

struct FPackageName
{
    static bool DoesPackageExist(std::string_view PackagePath) { return FAssetRegistry::DoesPackageExist(PackagePath); }
    // "/Game/A/B.B" -> "/Game/A/B".
    static std::string ObjectPathToPackageName(std::string_view ObjectPath);
    // "/Game/A/B" -> "B".
    static std::string GetShortName(std::string_view PackagePath);
};

// Constructor-time lookups (callers usually keep them in a function-local static so the lookup
// runs once per process).
namespace ConstructorHelpers
{
template <class T> struct FObjectFinder
{
    T* Object = nullptr;
    explicit FObjectFinder(std::string_view Path) : Object(FAssetRegistry::Find<T>(Path)) {}
    bool Succeeded() const { return Object != nullptr; }
};
template <class T> struct FObjectFinderOptional
{
    std::string Path;
    explicit FObjectFinderOptional(std::string_view InPath) : Path(InPath) {}
    T* Get() const { return FAssetRegistry::Find<T>(Path); }
};
} // namespace ConstructorHelpers
