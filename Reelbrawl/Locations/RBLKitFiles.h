#pragma once

#include "World/AssetRegistry.h"

#include "Core/JsonFwd.h"

#include <cstdint>
#include <string>
#include <string_view>

// What every data kit of a generated set shares: reading its file from the content folder, the
// surface words, whole numbers rounded half up, and loading the assets it names. A kit may name
// assets of the game's content ("/Game/...") and the engine's basic content ("/Engine/..."), never
// another mount; the asset registry itself refuses "..", "." and empty components.

// The JSON object of the kit file at RelativePath under the content folder; false (Out null) when
// it is missing, larger than 4 MB, not JSON or not an object.
bool RBLReadKitFile(std::string_view RelativePath, FJson& Out);

// Metal, Wood, Plastic, Concrete, Glass (without case) as 0..4; Default for any other word.
int32_t RBLSurfaceFromName(std::string_view Name, int32_t Default);

// floor(Value + 0.5), kept inside the int32 range (0 for NaN).
int32_t RBLRoundHalfUpClamped(double Value);

// Whether a kit may load the asset at Path: under "/Game/" or "/Engine/" and a path the registry takes.
bool RBLIsKitAssetPath(std::string_view Path);

// The asset at Path when a kit may name it and it exists as a T; null (quietly) otherwise.
template <class T> T* RBLLoadKitAsset(std::string_view Path)
{
    return RBLIsKitAssetPath(Path) ? FAssetRegistry::Find<T>(Path) : nullptr;
}

// Whether the fractured twin "/Game/RBL/Blast/BM_<Name>.BM_<Name>" of the mesh at MeshPath exists.
bool RBLHasBreakableTwin(std::string_view MeshPath);
// The asset name of an object path ("/Game/A/SM_B.SM_B" -> "SM_B").
std::string RBLAssetName(std::string_view ObjectPath);
