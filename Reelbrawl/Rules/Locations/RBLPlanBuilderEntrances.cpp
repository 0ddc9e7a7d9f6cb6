/*
 * Finds or creates the entrance on one side of the current setup and returns its index in
 * plan->entrances. A request first passes the redirects and the cache, takes its kind and label
 * from the template and the shape, and gets a position by the rules of its side. It is then stored
 * with a blocker circle and, near the floor, two fire-line points. Repeating a side and variant
 * returns the same entrance, so callers can share it. Positions depend on setupStream and on what
 * is already placed, so the order of requests matters.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLPlacement.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

std::int32_t FRBLPlanBuilder::AddEntrance(ERBLSide Side, std::uint8_t Variant)
{
    if (carLane && (Side == ERBLSide::Left || Side == ERBLSide::Right))
    {
        Side = ERBLSide::Front; // a street with a car lane has no side doors
    }
    const std::int32_t SideIndex = static_cast<std::int32_t>(Side);
    // Keys stay distinct while Variant is below 4. The key is built after the car-lane redirect,
    // so a side request there shares the front door.
    const std::int32_t Key = Variant + 4 * SideIndex;
    if (const auto Found = entranceCache.find(Key); Found != entranceCache.end())
    {
        return Found->second;
    }
    // The replacement is cached under the front key and not under Above, so a later request for
    // Above asks EnsurePlatform again.
    if (Side == ERBLSide::Above && !EnsurePlatform())
    {
        return AddEntrance(ERBLSide::Front, Variant);
    }

    FRBLPlanEntrance Entrance;
    Entrance.index = static_cast<std::int32_t>(plan->entrances.size());
    Entrance.setup = setupIndex;
    Entrance.side = Side;
    Entrance.kind = tmpl.doorKits[std::min(SideIndex, 4)];
    std::string LabelBase = tmpl.doorLabels[std::min(SideIndex, 4)];
    const bool bLeftOrRight = Side == ERBLSide::Left || Side == ERBLSide::Right;
    if (shape == ERBLSetShape::Atrium && bLeftOrRight)
    {
        Entrance.kind = "Stairs";
        LabelBase = "STAIRS";
    }
    else if (shape == ERBLSetShape::Towers && Side == ERBLSide::Front)
    {
        Entrance.kind = "Gangway";
        LabelBase = "GANGWAY";
    }
    else if (shape == ERBLSetShape::Rooftops && Side == ERBLSide::Front)
    {
        Entrance.kind = "Ladder";
        LabelBase = "FIRE ESCAPE";
    }
    else if ((shape == ERBLSetShape::Towers || shape == ERBLSetShape::Rooftops) &&
             (bLeftOrRight || Side == ERBLSide::Behind))
    {
        Entrance.kind = "Stairwell";
        LabelBase = "ROOF DOOR";
    }
    else if (shape == ERBLSetShape::Street && Side == ERBLSide::Front)
    {
        Entrance.kind = "Door_Double";
        LabelBase = "STREET DOOR";
    }
    // Read after the shape has had its say, because the size must match the final kind.
    Entrance.width = RBLDoorWidth(Entrance.kind);
    Entrance.height = RBLDoorHeight(Entrance.kind);
    // Letters start over at A after 26 entrances; cached answers use none up.
    const char Letter = static_cast<char>('A' + (entranceLetter % 26));
    Entrance.label = FStringUtil::Printf("%s %c", LabelBase.c_str(), Letter);
    ++entranceLetter;

    switch (Side)
    {
    case ERBLSide::Front:
    {
        Entrance.yaw = 180;
        const float Span = FrontDoorSpan(Entrance.width);
        // Slots 0, 1 and 2 lie at -Span, 0 and +Span. The middle one joins the draw when
        // neighbours keep 44 between them, so a width of 112 needs a span of 156.
        const bool bThreeSlots = Span >= static_cast<float>(Entrance.width + 44);
        if (frontSlot < 0)
        {
            frontSlot = setupStream.RandRange(0, 2);
            if (!bThreeSlots && frontSlot == 1)
            {
                frontSlot = 2 * setupStream.RandRange(0, 1);
            }
        }
        std::int32_t Slot = frontSlot;
        if (Variant == 1)
        {
            // Adding 1 or 2 modulo 3 starts variant 1 on another slot: from slot 2 it goes to 0 or
            // 1. Without a middle slot, 0 and 2 trade places.
            Slot = bThreeSlots ? (Slot + setupStream.RandRange(0, 1) + 1) % 3 : 2 - Slot;
        }
        for (int Try = 0; Try < 3; ++Try)
        {
            Entrance.at = FVector(maxX - 10, RBLRound10((Slot - 1) * Span), 0.0);
            bool bTaken = Variant == 1 && Slot == frontSlot;
            for (const FRBLPlanEntrance& Other : plan->entrances)
            {
                if (Other.setup == setupIndex && Other.side == ERBLSide::Front && Other.path.empty() &&
                    Other.at.Z < 50.0 &&
                    std::abs(Other.at.Y - Entrance.at.Y) < (Other.width + Entrance.width) / 2.0 + 44.0)
                {
                    bTaken = true;
                }
            }
            if (!bTaken && EntranceFits(Entrance))
            {
                break;
            }
            // No step after the last try, so Slot still matches Entrance.at. If no slot fits, that
            // last one stands.
            if (Try < 2)
            {
                Slot = (Slot + 1) % 3;
            }
        }
        // Saves where the door ended up, which may differ from the draw, so a later variant 1
        // keeps away from the real position.
        if (Variant == 0)
        {
            frontSlot = Slot;
        }
        break;
    }
    case ERBLSide::Behind:
    {
        Entrance.yaw = 0;
        // Halfway out, unless that brings the edge of the door within 60 of the side limit: a
        // halfWidth of 200 and a width of 160 give min(100, 60) = 60.
        const float Offset = RBLRound10(std::min(halfWidth / 2.0, halfWidth - Entrance.width / 2.0 - 60.0));
        const float Sign = setupStream.RandRange(0, 1) == 1 ? 1.0f : -1.0f;
        Entrance.at = FVector(minX + 10, Sign * Offset, 0.0);
        if (!EntranceFits(Entrance))
        {
            Entrance.at.Y = -Entrance.at.Y;
            if (!EntranceFits(Entrance))
            {
                Entrance.at.Y = 0.0;
            }
        }
        break;
    }
    case ERBLSide::Above:
    {
        if (shape == ERBLSetShape::Atrium)
        {
            // A door onto the balcony, clear of what stands on it.
            Entrance.kind = "Stairwell";
            // The kind has just changed, so the size is read again. The label keeps the letter
            // already taken.
            Entrance.width = RBLDoorWidth(Entrance.kind);
            Entrance.height = RBLDoorHeight(Entrance.kind);
            Entrance.label = FStringUtil::Printf("BALCONY DOOR %c", Letter);
            Entrance.yaw = platformSide < 1 ? 90 : -90;
            const double Y = static_cast<double>(halfWidth - 10) * platformSide;
            double X = platformMinX + 200.0;
            auto Blocked = [this, Y](double AtX)
            {
                const FVector Probe(AtX, Y - 70.0 * platformSide, 0.0);
                for (const FRBLBlockerCircle& Circle : blockers)
                {
                    if (std::abs(Circle.center.Z - platformZ) < 150.0 &&
                        FVector::Dist2D(Circle.center, Probe) < Circle.radius + 110.0f)
                    {
                        return true;
                    }
                }
                return false;
            };
            // Slides along in steps of 80. A platform from 0 to 600 offers 200, 280, 360 and 440,
            // and 440 is kept even when blocked.
            while (Blocked(X) && X + 80.0 < platformMaxX - 100.0)
            {
                X += 80.0;
            }
            Entrance.at = FVector(RBLRound10(std::min(X, platformMaxX - 100.0)), Y, platformZ);
        }
        else
        {
            Entrance.yaw = 180;
            Entrance.at =
                FVector(platformMaxX - 30, RBLRound10(static_cast<double>(halfWidth - 100) * platformSide), platformZ);
        }
        break;
    }
    case ERBLSide::Left:
    case ERBLSide::Right:
    {
        const double T = Side == ERBLSide::Left ? -1.0 : 1.0;
        if (shape == ERBLSetShape::Atrium)
        {
            // The balcony stairs: they come down the far end and along the side.
            Entrance.yaw = 180;
            Entrance.at = FVector(balconyStartX - 300.0f, (halfWidth - 85) * T, 0.0);
            // Ordered from head to foot: in at the far wall, along the balcony, then down to the
            // floor 10 before Entrance.at.
            Entrance.path = {FVector(maxX - 10, (halfWidth - 110) * T, platformZ),
                             FVector(maxX - 150, (halfWidth - 85) * T, platformZ),
                             FVector(balconyStartX, (halfWidth - 85) * T, platformZ),
                             FVector(balconyStartX - 290.0f, (halfWidth - 85) * T, 0.0)};
            Entrance.headYaw = 180;
            Entrance.headRecess = -1;
            AddCircle(FVector(maxX - 80, (halfWidth - 110) * T, platformZ), 100.0f);
        }
        else
        {
            Entrance.yaw = Side == ERBLSide::Left ? 90 : -90;
            const float Y = static_cast<float>((halfWidth - 10) * T);
            const float Lo = static_cast<float>(mark.X + 380.0);
            // On a short setup the upper limit would drop below Lo. Raising it makes each draw
            // give Lo instead of using a reversed range.
            const float Hi = std::max(static_cast<float>(maxX - 320), Lo);
            float X = RBLSnapToGrid(Lo + setupStream.GetFraction() * (Hi - Lo), 10.0f);
            bool bGood = IsGoodSideDoorSpot(X, Y);
            for (int Redraw = 0; Redraw < 12 && !bGood; ++Redraw)
            {
                X = RBLSnapToGrid(Lo + setupStream.GetFraction() * (Hi - Lo), 10.0f);
                bGood = IsGoodSideDoorSpot(X, Y);
            }
            if (!bGood)
            {
                // After 13 failed draws the wall is walked in steps of 40. If that finds nothing
                // either, the last draw stands.
                for (float Sweep = Lo; Sweep <= Hi; Sweep += 40.0f)
                {
                    if (IsGoodSideDoorSpot(Sweep, Y))
                    {
                        X = RBLSnapToGrid(Sweep, 10.0f);
                        // Snapping can move the spot, so the snapped one has to pass too.
                        if (IsGoodSideDoorSpot(X, Y))
                        {
                            break;
                        }
                    }
                }
            }
            Entrance.at = FVector(X, Y, 0.0);
        }
        break;
    }
    }

    if (shape == ERBLSetShape::Towers && Side == ERBLSide::Front)
    {
        // The gangway across the gap from the opposite tower.
        const double Y = Entrance.at.Y;
        Entrance.path = {FVector(oppositeTowerX + 470.0f, Y, 0.0), FVector(oppositeTowerX + 220.0f, Y, 0.0),
                         FVector(oppositeTowerX - 10.0f, Y, 0.0)};
        Entrance.headYaw = 180;
        Entrance.headRecess = -1;
        // Fills the gap with its top level with the floor. With maxX = 1000 and the tower at 1430,
        // the centre is 1230 and the length 400.
        AddShellPiece("Bridge", "Bridge_Plank", FVector((oppositeTowerX + maxX + 30.0f) / 2.0f, Y, -10.0),
                      FVector(oppositeTowerX - (maxX + 30.0f), 150.0, 20.0), true, false, 0);
        for (const double Offset : {-72.0, 72.0})
        {
            AddRail(FVector(maxX + 30, Y + Offset, 0.0), FVector(oppositeTowerX, Y + Offset, 0.0), 0.0f);
        }
    }

    // Copied out first, because the move below leaves Entrance unfit to read.
    const FVector At = Entrance.at;
    const FVector Dir = RBLYawDirection(Entrance.yaw);
    plan->entrances.push_back(std::move(Entrance));
    const std::int32_t Index = static_cast<std::int32_t>(plan->entrances.size()) - 1;
    entranceCache[Key] = Index;
    AddCircle(At + Dir * 70.0, 120.0f);
    // Raised entrances add no fire lines. The others add points 190 and 30 in front of the door.
    if (At.Z < 100.0)
    {
        fireLines.push_back(At + Dir * 190.0);
        fireLines.push_back(At + Dir * 30.0);
    }
    return Index;
}
