/*
 * Answers which key names belong to motion controllers and which of them are axes, using the
 * OpenXR key table as the single source.
 */
#include "XR/MotionControllerKeys.h"

#include "OpenXRKeyTable.h"

#include <algorithm>
#include <array>

namespace
{
const std::array<std::string_view, std::size(GOpenXRKeyTable)>& KeyNames()
{
    // Filled once on first call; the views and the returned span stay usable because the array is
    // static.
    static const auto Names = []
    {
        std::array<std::string_view, std::size(GOpenXRKeyTable)> N{};
        for (size_t i = 0; i < N.size(); ++i)
        {
            N[i] = GOpenXRKeyTable[i].KeyName;
        }
        return N;
    }();
    return Names;
}
} // namespace

std::span<const std::string_view> FMotionControllerKeys::GetKeyNames()
{
    return KeyNames();
}

bool FMotionControllerKeys::IsMotionControllerKey(std::string_view KeyName)
{
    return FindOpenXRKey(KeyName) != nullptr;
}

bool FMotionControllerKeys::IsAxisKey(std::string_view KeyName)
{
    const FOpenXRKey* Key = FindOpenXRKey(KeyName);
    return Key != nullptr && Key->bAxis;
}
