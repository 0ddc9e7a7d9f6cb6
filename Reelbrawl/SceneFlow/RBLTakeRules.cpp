/*
 * Decides edit cost, wind-down, film left, pointer picking, hover text and carry motion purely
 * from the values passed in, keeping nothing between calls. Picking runs one segment test twice,
 * first on slightly grown bounds and then on bounds grown with distance. Carrying moves a piece in
 * two stages, an eased target and a home that chases it. Both live in the caller's frame struct,
 * so they must be handed back unchanged for the next step.
 */
#include "SceneFlow/RBLTakeRules.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float WindDownLongest = 5.f;
constexpr float WindDownShortest = 1.2f;
constexpr float WindDownQuiet = 0.5f;

constexpr double PickRayLength = 14000.0;
constexpr double PickGrowth = 6.0;       // cm on every side
constexpr double NearMissShare = 0.01;   // of the distance along the ray
constexpr double CarryFarthest = 2500.0; // cm along the ray
constexpr float CarryDownward = -0.03f;  // the ray must point below this
constexpr float CarryEaseSpeed = 5.f;
constexpr double CarryFollowRate = 2.2; // 1/s of the horizontal distance
constexpr float TurnDeadZone = 0.45f;
constexpr float TurnAxisMost = 1.5f;
constexpr float TurnDegreesPerSecond = 55.f;
} // namespace

int32_t RBLPieceEditCost(bool bTracked, bool bCut, bool bStartsCut, bool bMoved, bool bFreeMove)
{
    if (!bTracked)
    {
        return 0;
    }
    return (bCut != bStartsCut ? 1 : 0) + (bMoved && !bFreeMove ? 1 : 0);
}

bool RBLWindDownGoesOn(float WrapUpTime, float QuietTime, bool bSkip)
{
    if (bSkip)
    {
        return false;
    }
    // At 2 s with 0.3 s of quiet this test fails and the wind-down goes on; 0.5 s of quiet would
    // end it. The 5 s limit below ends it even when quiet never comes.
    if (WrapUpTime >= WindDownShortest && QuietTime >= WindDownQuiet)
    {
        return false;
    }
    return WrapUpTime < WindDownLongest;
}

int32_t RBLFilmSecondsLeft(float FilmSeconds, float FilmTime)
{
    // Rounding up makes 0.8 s left read 1, so 0 appears only once the film has fully run out.
    return FMath::Max(FMath::CeilToInt(FilmSeconds - FilmTime), 0);
}

bool RBLSegmentMeetsBox(const FVector& Start, const FVector& End, const FBox& Box)
{
    return Box.IntersectsSegment(Start, End, 1e-12);
}

ERBLPickResult RBLPickTest(const FVector& Origin, const FVector& Dir, const FBox& Bounds, double& OutDistance)
{
    OutDistance = FVector::DotProduct(Bounds.GetCenter() - Origin, Dir);
    // Negating the comparison sends a NaN distance to Behind as well.
    if (!(OutDistance > 0.0))
    {
        return ERBLPickResult::Behind;
    }
    const FVector End = Origin + Dir * PickRayLength;
    if (RBLSegmentMeetsBox(Origin, End, Bounds.ExpandBy(PickGrowth)))
    {
        return ERBLPickResult::Hit;
    }
    // At 2000 cm the margin is 20 cm. Up to 600 cm it stays at 6 cm, the same box as the Hit test,
    // so NearMiss can only come up farther away.
    if (RBLSegmentMeetsBox(Origin, End, Bounds.ExpandBy(std::max(NearMissShare * OutDistance, PickGrowth))))
    {
        return ERBLPickResult::NearMiss;
    }
    return ERBLPickResult::Miss;
}

std::string RBLComposeHoverLabel(const std::string& DisplayName, const std::string& EditHint, bool bCut, bool bMovable,
                                 bool bCuttable, const std::string& ToolTitle, bool bLastKiller, bool bVRPlay)
{
    const char* Trigger = bVRPlay ? "Trigger:" : "LMB:";
    const char* Grip = bVRPlay ? "Grip:" : "RMB:";
    std::string Label = DisplayName;
    if (bCut)
    {
        // A cut piece offers nothing but restore, whatever bMovable and bCuttable say.
        Label += FStringUtil::Printf("  [CUT]\n%s restore", Grip);
    }
    else
    {
        if (bMovable)
        {
            Label += FStringUtil::Printf("\n%s grab + move", Trigger);
        }
        if (bCuttable)
        {
            Label += FStringUtil::Printf("\n%s cut", Grip);
        }
    }
    if (!EditHint.empty())
    {
        Label += "\n" + EditHint;
    }
    if (!ToolTitle.empty())
    {
        Label += FStringUtil::Printf("\n%s %s", Grip, ToolTitle.c_str());
    }
    if (bLastKiller)
    {
        Label += "\n(shot you last take)";
    }
    return Label;
}

void RBLCarryStep(FRBLCarryFrame& Frame)
{
    const float Dt = Frame.DeltaSeconds;
    if (Frame.Dir.Z < CarryDownward)
    {
        // The test above keeps Dir.Z away from zero, so the division is sound. A plane 100 cm
        // below the origin with Dir.Z at -0.5 lies 200 cm along the ray.
        const double Along = std::min((Frame.CarryHeight - Frame.Origin.Z) / Frame.Dir.Z, CarryFarthest);
        FVector Target = Frame.Origin + Frame.Dir * Along;
        Target.X = FMath::Clamp(Target.X + Frame.GrabOffset.X, Frame.BoundsMin.X, Frame.BoundsMax.X);
        Target.Y = FMath::Clamp(Target.Y + Frame.GrabOffset.Y, Frame.BoundsMin.Y, Frame.BoundsMax.Y);
        Target.Z = Frame.HomeLocation.Z;
        Frame.CarryPosition = FMath::VInterpTo(Frame.CarryPosition, Target, Dt, CarryEaseSpeed);

        const FVector Flat(Frame.CarryPosition.X - Frame.HomeLocation.X, Frame.CarryPosition.Y - Frame.HomeLocation.Y,
                           0.0);
        const double Distance = Flat.Size2D();
        if (Distance > 0.0)
        {
            // 50 cm away the home moves at 110 cm/s; at 100 cm the 220 cm/s is held to 150. The
            // outer minimum stops a long frame from carrying it past the target.
            const double Step = std::min(
                FMath::Clamp(CarryFollowRate * Distance, 0.0, static_cast<double>(RBLMaxCarrySpeed)) * Dt, Distance);
            Frame.HomeLocation += Flat * (Step / Distance);
        }
    }
    if (std::abs(Frame.Turn) > TurnDeadZone)
    {
        // The whole axis value counts, not just the part beyond the dead zone, so turning starts
        // at about 25 degrees per second. It works even while the ray does not point downward.
        Frame.HomeYaw += FMath::Clamp(Frame.Turn, -TurnAxisMost, TurnAxisMost) * TurnDegreesPerSecond * Dt;
    }
}
