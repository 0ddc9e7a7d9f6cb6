/*
 * Works out where the menu panel belongs in front of the head, when it is far enough off to move,
 * and how its buttons stack, keeping no state between calls.
 */
#include "Runs/RBLMenuPage.h"

#include "Core/MathUtil.h"

#include <cmath>

FVector RBLMenuFollowTarget(const FVector& Head, float ViewYawDegrees)
{
    const double Yaw = FMath::DegreesToRadians(static_cast<double>(ViewYawDegrees));
    return Head + FVector(std::cos(Yaw), std::sin(Yaw), 0.0) * 74.0 - FVector(0.0, 0.0, 30.0);
}

bool RBLMenuPanelShouldMove(const FVector& Panel, const FVector& Target)
{
    // 2304 is 48 squared, which saves the square root; at exactly 48 cm the panel stays.
    return FVector::DistSquared(Panel, Target) > 2304.0;
}

std::vector<float> RBLStackMenuButtons(const std::vector<float>& Heights, bool bByHeights)
{
    constexpr float Gap = 3.5f;
    constexpr float Spacing = 19.f;
    std::vector<float> Out;
    Out.reserve(Heights.size());
    // Must come before size() - 1, which would wrap around at zero, and before front().
    if (Heights.empty())
    {
        return Out;
    }
    if (!bByHeights)
    {
        // Three buttons give Top = 2 * 9.5 = 19, so centres at 19, 0 and -19.
        const float Top = static_cast<float>(Heights.size() - 1) * (Spacing * 0.5f);
        for (size_t Index = 0; Index < Heights.size(); ++Index)
        {
            Out.push_back(Top - static_cast<float>(Index) * Spacing);
        }
        return Out;
    }
    float Total = Gap * static_cast<float>(Heights.size() - 1);
    for (float Height : Heights)
    {
        Total += Height;
    }
    // Heights 10 and 20 total 33.5: the first centre is 16.75 - 5 = 11.75, the next 11.75 - 18.5 =
    // -6.75.
    float Center = Total * 0.5f - Heights.front() * 0.5f;
    for (size_t Index = 0; Index < Heights.size(); ++Index)
    {
        if (Index > 0)
        {
            Center -= Heights[Index - 1] * 0.5f + Gap + Heights[Index] * 0.5f;
        }
        Out.push_back(Center);
    }
    return Out;
}
