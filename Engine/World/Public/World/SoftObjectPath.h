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

    // "/Game/A/B.B" -> "B"; without ".", the last path component.
    std::string GetAssetName() const;
};
