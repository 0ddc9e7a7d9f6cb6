/*
 * Rounds plan coordinates, turns yaws into directions, and answers questions about finished plan
 * data: which actor a step names, where an entrance leads, how many fighters stand in a setup and
 * what an answer costs. The functions keep no state and read only their arguments. Step
 * destinations go through the snapping when a step is constructed, the entrance geometry builds on
 * the yaw direction, and the cost count relies on the same name lookup that other callers use.
 */
#include "Locations/RBLLocationPlan.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <cmath>
#include <set>

float RBLSnapToGrid(float V, float Grid)
{
    // Halves go up, not away from zero: on a 10 cm grid 25 becomes 30, but -25 becomes -20.
    return FMath::FloorToFloat(V / Grid + 0.5f) * Grid;
}

FVector RBLSnapVector(const FVector& V, float Grid)
{
    return FVector(RBLSnapToGrid(static_cast<float>(V.X), Grid), RBLSnapToGrid(static_cast<float>(V.Y), Grid),
                   RBLSnapToGrid(static_cast<float>(V.Z), Grid));
}

FVector RBLYawDirection(std::int32_t YawDegrees)
{
    // The remainder keeps the sign of a negative yaw, so a turn is added before the second one:
    // -90 gives 270.
    const std::int32_t Yaw = ((YawDegrees % 360) + 360) % 360;
    // Right angles skip cos and sin, whose tiny residues (cos of 90 degrees is not exactly 0)
    // would leak into door boxes and entrance points.
    switch (Yaw)
    {
    case 0:
        return FVector(1.0, 0.0, 0.0);
    case 90:
        return FVector(0.0, 1.0, 0.0);
    case 180:
        return FVector(-1.0, 0.0, 0.0);
    case 270:
        return FVector(0.0, -1.0, 0.0);
    default:
    {
        const double Radians = static_cast<double>(Yaw) * (FMath::PI / 180.0);
        return FVector(std::cos(Radians), std::sin(Radians), 0.0);
    }
    }
}

FRBLPlanStep::FRBLPlanStep(ERBLEditVerb InVerb, const std::string& InActor, const FVector& InTo, std::int32_t InToYaw,
                           std::int32_t InEntrance)
    : verb(InVerb), actor(InActor), to(RBLSnapVector(InTo)), toYaw(InToYaw), entrance(InEntrance)
{
}

const FRBLPlanActor* RBLFindStepActor(const std::vector<FRBLPlanActor>& Actors, const FRBLPlanStep& Step)
{
    for (const FRBLPlanActor& Actor : Actors)
    {
        if (FStringUtil::EqualsIgnoreCase(Actor.name, Step.actor))
        {
            return &Actor;
        }
    }
    return nullptr;
}

FRBLPlanActor* RBLFindStepActor(std::vector<FRBLPlanActor>& Actors, const FRBLPlanStep& Step)
{
    const std::vector<FRBLPlanActor>& ConstActors = Actors;
    // The cast only gives back the write access the caller's own vector already had, so the
    // matching rule lives in one place.
    return const_cast<FRBLPlanActor*>(RBLFindStepActor(ConstActors, Step));
}

FVector RBLEntrancePoint(const FRBLPlanEntrance& Entrance, double Distance)
{
    return Entrance.at + RBLYawDirection(Entrance.yaw) * Distance;
}

FRBLFloorBox RBLEntranceDoorwayBox(const FRBLPlanEntrance& Entrance, float Margin)
{
    const FVector Dir = RBLYawDirection(Entrance.yaw);
    const double HalfDoor = Entrance.width / 2.0 - 10.0;
    // The centre lies 55 cm inside and the half depth is also 55, so without margin the box runs
    // from the doorway to 110 cm into the set. A 170 cm door at yaw 90 gives 75 cm either side in
    // x.
    const FVector Center = Entrance.at + Dir * 55.0;
    const double HalfX = std::abs(Dir.Y) * HalfDoor + std::abs(Dir.X) * 55.0 + Margin;
    const double HalfY = std::abs(Dir.X) * HalfDoor + std::abs(Dir.Y) * 55.0 + Margin;
    return {static_cast<float>(Center.X - HalfX), static_cast<float>(Center.Y - HalfY),
            static_cast<float>(Center.X + HalfX), static_cast<float>(Center.Y + HalfY)};
}

std::int32_t RBLSetupCastCount(const FRBLPlanSetup& Setup, bool bWithChallenge)
{
    std::int32_t Count = 0;
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        if (Actor.type == ERBLPlanActorType::Cast && !Actor.civilian && (bWithChallenge || !Actor.challenge))
        {
            ++Count;
        }
    }
    return Count;
}

std::int32_t RBLPlanCastCount(const FRBLLocationPlan& Plan)
{
    std::int32_t Count = 0;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        Count += RBLSetupCastCount(Setup, true);
    }
    return Count;
}

std::int32_t RBLAnswerCost(const FRBLPlanSetup& Setup, const FRBLPlanSolution& Answer)
{
    std::int32_t Cost = 0;
    std::set<std::string> Moved; // lower-cased names
    for (const FRBLPlanStep& Step : Answer.steps)
    {
        switch (Step.verb)
        {
        case ERBLEditVerb::Cut:
        case ERBLEditVerb::Restore:
            ++Cost;
            break;
        case ERBLEditVerb::Move:
        case ERBLEditVerb::Block:
        {
            const FRBLPlanActor* Actor = RBLFindStepActor(Setup.actors, Step);
            // The name is inserted last, so unknown actors and barrels are never recorded. Moving
            // one crate twice costs 1, cutting it and then moving it costs 2, and restoring a
            // barrel and moving it costs 1.
            if (Actor && Actor->type != ERBLPlanActorType::Barrel &&
                Moved.insert(FStringUtil::ToLower(Step.actor)).second)
            {
                ++Cost;
            }
            break;
        }
        default:
            break;
        }
    }
    return Cost;
}
