#pragma once

#include <string>
#include <string_view>

class UObject;
class UClass;

// An asset reference kept as its object path ("/Game/RBL/Meshes/SM_Crate.SM_Crate"), resolved
// through the asset registry when asked. An empty path refers to nothing.
struct FSoftObjectPath
{
    std::string Path;

    FSoftObjectPath() = default;
    FSoftObjectPath(std::string_view InPath) : Path(InPath) {}
    FSoftObjectPath(const char* InPath) : Path(InPath ? InPath : "") {}

    bool IsNull() const { return Path.empty(); }
    const std::string& ToString() const { return Path; }
    // "/Game/A/B.B" -> "B"; without ".", the last path component.
    std::string GetAssetName() const;
    // The registered asset, loaded quietly; null when missing.
    UObject* TryLoad() const;

    bool operator==(const FSoftObjectPath& O) const { return Path == O.Path; }
    bool operator!=(const FSoftObjectPath& O) const { return Path != O.Path; }
};

// A typed asset reference by path.
template <class T> struct TSoftObjectPtr
{
    FSoftObjectPath ObjectPath;

    TSoftObjectPtr() = default;
    TSoftObjectPtr(const FSoftObjectPath& P) : ObjectPath(P) {}
    TSoftObjectPtr(std::string_view P) : ObjectPath(P) {}

    // The asset as T; null when missing or of another type.
    T* LoadSynchronous() const;
};
