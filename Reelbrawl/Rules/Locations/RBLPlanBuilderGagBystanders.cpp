/*
 * Builds a scene in which a civilian stands between a gunman and the mark, with more civilians
 * scattered about. Up to eight gunman spots are tried until one leaves room for the shield; if
 * none does, the setup becomes the Heavy gag. The two answers reopen the line by walking either
 * man sideways, in opposite directions.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"
#include "Locations/RBLPlacement.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns an actor into an unarmed civilian who cannot be cut, facing a direction picked by Fraction
// in steps of 5 degrees. From 0 to 1 the yaw runs from -180 to 180: 0.25 gives 72 * 0.25 - 36 =
// -18, so -90.
void MakeBystander(FRBLPlanActor& Actor, float Fraction)
{
    Actor.weapon = ERBLWeapon::None;
    Actor.civilian = true;
    Actor.cuttable = false;
    Actor.health = 1;
    Actor.yaw = 5 * FMath::RoundToInt(72.0f * Fraction - 36.0f);
}
} // namespace

// A gunman uses a bystander as a shield; more bystanders stand about.
void FRBLPlanBuilder::BuildBystanders(std::vector<FRBLPlanSolution>& Answers)
{
    FVector G;
    FVector S;
    bool bShield = false;
    for (int Try = 0; Try < 8 && !bShield; ++Try)
    {
        // A failed search ends the loop at once. Only a found spot with no room for the shield
        // leads to another try.
        if (!FindSpot(static_cast<float>(mark.X + 620.0), static_cast<float>(std::min(maxX - 200.0, mark.X + 950.0)),
                      -200.0f, 200.0f, 75.0f, G, nullptr, 0.0f))
        {
            break;
        }
        const FVector Towards = FVector(mark.X - G.X, mark.Y - G.Y, 0.0).GetSafeNormal2D();
        S = RBLSnapVector(G + Towards * 130.0);
        // This point is computed, not returned by FindSpot, so it has to be tested here: 60 units
        // inside the set's edges and 45 clear of each blocker circle, unless the circle is 150 or
        // more away in height.
        bShield = S.X >= minX + 60 && S.X <= maxX - 60 && std::abs(S.Y) <= halfWidth - 60;
        for (const FRBLBlockerCircle& Circle : blockers)
        {
            bShield = bShield && !(std::abs(Circle.center.Z - S.Z) < 150.0 &&
                                   FVector::Dist2D(S, Circle.center) < Circle.radius + 45.0f);
        }
        // Floor boxes and lanes count only for a low point. The lane margin comes on top of the
        // lane's width, so a width of 60 keeps him 118 from its line.
        if (bShield && S.Z < 100.0)
        {
            for (const FRBLFloorBox& Box : solidBoxes)
            {
                bShield = bShield && RBLFloorBoxDistance(S, Box) >= 45.0f;
            }
            for (const FRBLLane& Lane : lanes)
            {
                bShield = bShield && RBLDistanceToSegment(S, Lane.a, Lane.b) >= Lane.width + 58.0f;
            }
        }
    }
    if (!bShield)
    {
        CurrentSetup().gag = ERBLGag::Heavy;
        BuildHeavy(Answers, false);
        return;
    }

    const std::string Gunman = AddCast("Goon", "Gunman", "He is using a bystander as cover", "threat", G).name;
    FRBLPlanActor& ShieldMan =
        AddCast("Bystander", "Bystander", "Hit one and the take is over - walk them clear", "threat", S);
    MakeBystander(ShieldMan, setupStream.GetFraction());
    const std::string Shield = ShieldMan.name;

    const std::int32_t Crowd = 2 + (depth > 2 ? 1 : 0);
    for (std::int32_t J = 0; J < Crowd; ++J)
    {
        FVector P;
        keepFireLines = true;
        const bool bFound =
            FindSpot(static_cast<float>(mark.X + 330.0), static_cast<float>(maxX - 250),
                     static_cast<float>(130 - halfWidth), static_cast<float>(halfWidth - 130), 70.0f, P, nullptr, 0.0f);
        // The flag is a member and outlives the search, so it must be cleared before the guards
        // are added.
        keepFireLines = false;
        if (bFound)
        {
            FRBLPlanActor& Bystander =
                AddCast("Bystander", "Bystander", "Hit one and the take is over - walk them clear", "crowd", P);
            MakeBystander(Bystander, setupStream.GetFraction());
            occluders.push_back(P);
        }
    }
    AddGoon("guard", false);
    AddGoon("guard", true);

    // The shield moves by Away and the gunman against it. For a gunman at Y -50 the bystander goes
    // 240 towards positive Y and the gunman to Y -290, before clamping.
    const double Away = G.Y <= 0.0 ? 240.0 : -240.0;
    AddAnswer(Answers, FRBLGagAnswer("Walk the bystander out of the line of fire")
                           .Move(Shield, ClampInSet(FVector(S.X, S.Y + Away, S.Z), 110.0f))
                           .Answer);
    AddAnswer(Answers, FRBLGagAnswer("Walk the gunman out from behind him")
                           .Move(Gunman, ClampInSet(FVector(G.X - 30.0, G.Y - Away, G.Z), 110.0f))
                           .Answer);
}
