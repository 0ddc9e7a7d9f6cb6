/*
 * Reads the data kits' JSON files and turns the values in them into forms the set code can use:
 * surface numbers, bounded whole numbers and asset names. The functions keep no state between
 * calls and report failure through the return value or a default.
 */
#include "Locations/RBLKitFiles.h"

#include "World/SoftObjectPath.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int64_t MaxKitBytes = int64_t(4) << 20;
} // namespace

bool RBLReadKitFile(std::string_view RelativePath, FJson& Out)
{
    // Cleared first, so a failed load does not leave the caller's earlier data in Out.
    Out = nullptr;
    std::string Text;
    if (!FFileUtil::LoadFileToString(FPaths::Combine(FPaths::ProjectContentDir(), RelativePath), Text, MaxKitBytes))
    {
        return false;
    }
    return FJsonUtil::ParseObject(Text, Out);
}

int32_t RBLSurfaceFromName(std::string_view Name, int32_t Default)
{
    static constexpr const char* Names[] = {"Metal", "Wood", "Plastic", "Concrete", "Glass"};
    for (int32_t I = 0; I < 5; ++I)
    {
        if (FStringUtil::EqualsIgnoreCase(Name, Names[I]))
        {
            return I;
        }
    }
    return Default;
}

int32_t RBLRoundHalfUpClamped(double Value)
{
    // NaN would fail both limit tests below, and converting it to an integer is undefined, so it
    // leaves here.
    if (std::isnan(Value))
    {
        return 0;
    }
    // Ties go upward: 2.5 gives 3 and -2.5 gives -2.
    const double R = std::floor(Value + 0.5);
    if (R >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (R <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(R);
}

bool RBLIsKitAssetPath(std::string_view Path)
{
    return (FStringUtil::StartsWith(Path, "/Game/") || FStringUtil::StartsWith(Path, "/Engine/")) &&
           FAssetRegistry::IsValidPath(Path);
}

std::string RBLAssetName(std::string_view ObjectPath)
{
    return FSoftObjectPath(std::string(ObjectPath)).GetAssetName();
}

bool RBLHasBreakableTwin(std::string_view MeshPath)
{
    const std::string Name = RBLAssetName(MeshPath);
    // A mesh named SM_Crate looks for BM_SM_Crate; an empty name stops before the lookup.
    return !Name.empty() && FAssetRegistry::Exists("/Game/RBL/Blast/BM_" + Name + ".BM_" + Name);
}
