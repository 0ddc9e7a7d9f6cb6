/*
 * Checks a generated location plan against the game's rules and reports each breach as a line of
 * text. RBLValidatePlan tests the plan-wide limits, then runs ValidateSetup on each setup with one
 * shared set of names, so a name used twice is caught across the shell and all setups.
 * ValidateSetup first narrows the shell to the pieces near its setup, then checks cast, props,
 * doors, the final stand, fights and planted answers with the lane, standing and sight tests above
 * it. Checks carry on after a failure, so one pass gathers the plan's errors. RBLClearLane and
 * RBLStandingIn offer two of those tests to other code, over the whole shell.
 */
#include "Locations/RBLPlanValidator.h"

#include "Locations/RBLPlacement.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLRunRules.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// Matches the glass value of an actor's surface; such props do not block sight.
constexpr std::int32_t SurfaceGlass = 4;

using FPieceList = std::vector<const FRBLPlanPiece*>;

// A piece's position is its centre, so half its height goes either way. An actor's position is its
// lowest point, which is why the actor tests below use at.Z and at.Z + size.Z instead.
double PieceBottom(const FRBLPlanPiece& Piece)
{
    return Piece.at.Z - Piece.size.Z / 2.0;
}

double PieceTop(const FRBLPlanPiece& Piece)
{
    return Piece.at.Z + Piece.size.Z / 2.0;
}

FRBLFloorBox PieceFootprint(const FRBLPlanPiece& Piece)
{
    return RBLFootprintBox(Piece.at, Piece.size, Piece.yaw);
}

FRBLFloorBox ActorFootprint(const FRBLPlanActor& Actor)
{
    return RBLFootprintBox(Actor.at, Actor.size, Actor.yaw);
}

bool IsSkip(const FRBLPlanActor& Actor)
{
    return FStringUtil::EqualsIgnoreCase(Actor.slot, "Cover_Skip");
}

bool IsCast(const FRBLPlanActor& Actor)
{
    return Actor.type == ERBLPlanActorType::Cast;
}

bool IsFightGag(ERBLGag Gag)
{
    return Gag == ERBLGag::FistFight || Gag == ERBLGag::SwordFight;
}

// A weapon kind added to the enum counts as no gun until it is listed here, and a fight setup
// would then accept it as a pickup.
bool IsGun(ERBLWeapon Weapon)
{
    switch (Weapon)
    {
    case ERBLWeapon::Pistol:
    case ERBLWeapon::Rifle:
    case ERBLWeapon::Uzi:
    case ERBLWeapon::Shotgun:
    case ERBLWeapon::Sniper:
    case ERBLWeapon::MP5:
    case ERBLWeapon::MissileLauncher:
    case ERBLWeapon::ScopedRifle:
        return true;
    default:
        return false;
    }
}

// Edges count as inside, height is ignored, and a positive Grow widens the rectangle on all four
// sides.
bool WithinXY(const FVector& P, const FVector& Min, const FVector& Max, double Grow)
{
    return P.X >= Min.X - Grow && P.X <= Max.X + Grow && P.Y >= Min.Y - Grow && P.Y <= Max.Y + Grow;
}

// A lane blocker's name as the messages print it: without the characters 0, 1 and 2.
std::string WithoutLowDigits(std::string Name)
{
    // "Gen_L1_S2_Crate13" becomes "Gen_L_S_Crate3".
    std::erase_if(Name, [](char C) { return C == '0' || C == '1' || C == '2'; });
    return Name;
}

// Tells whether someone can walk straight from From to To, seen from above. On failure OutBlocker
// names the first obstacle, with shell pieces looked at before actors; it stays empty when the
// lane fails on height alone.
bool ClearLane(const FPieceList& Pieces, const FRBLPlanSetup& Setup, const FVector& From, const FVector& To,
               std::string& OutBlocker)
{
    OutBlocker.clear();
    // Above 100 cm no obstacles are tested, and the lane is clear only when both ends are on one
    // level: 300 to 300 passes, 0 to 300 does not.
    if (From.Z > 100.0 || To.Z > 100.0)
    {
        return std::abs(From.Z - To.Z) < 5.0;
    }
    for (const FRBLPlanPiece* Piece : Pieces)
    {
        // The footprint grows by 38 cm to leave room for a body beside the line. Pieces whose
        // underside is above 150 cm are walked under.
        if (Piece->collide && Piece->lane && PieceBottom(*Piece) <= 150.0 &&
            RBLSegmentHitsBox(From, To, PieceFootprint(*Piece).Grown(38.0f)))
        {
            OutBlocker = Piece->name;
            return false;
        }
    }
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        // Props and barrels that start cut are not in the scene yet, so they do not block. Cars
        // are not considered.
        if ((Actor.type == ERBLPlanActorType::Prop || Actor.type == ERBLPlanActorType::Barrel) && !Actor.startsCut &&
            Actor.at.Z <= 150.0 && RBLSegmentHitsBox(From, To, ActorFootprint(Actor).Grown(30.0f)))
        {
            OutBlocker = Actor.name;
            return false;
        }
    }
    return true;
}

// Tests a man's body, taken as an upright cylinder, against the set and the solid actors around
// him. OutWhat is written only when something is found.
bool StandingIn(const FPieceList& Pieces, const FRBLPlanSetup& Setup, const FRBLPlanActor& Man, std::string& OutWhat)
{
    // At a scale of 100 the body spans 22 to 170 cm above his feet with a radius of 24 cm. The
    // lowest 22 cm are left out so that the floor he stands on, or a low step, does not count.
    const double Bottom = Man.at.Z + 22.0;
    const double Top = Man.at.Z + 1.7 * Man.scale;
    const double Radius = 0.24 * Man.scale;
    for (const FRBLPlanPiece* Piece : Pieces)
    {
        // The collide and lane flags are not asked here, so even a piece without collision counts.
        if (PieceBottom(*Piece) <= Top && PieceTop(*Piece) >= Bottom &&
            RBLFloorBoxDistance(Man.at, PieceFootprint(*Piece)) < Radius)
        {
            OutWhat = Piece->name + " (" + Piece->slot + ")";
            return true;
        }
    }
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        if (&Actor == &Man ||
            (Actor.type != ERBLPlanActorType::Prop && Actor.type != ERBLPlanActorType::Barrel &&
             Actor.type != ERBLPlanActorType::Car) ||
            Actor.startsCut || Actor.at.Z > Top || Actor.at.Z + Actor.size.Z < Bottom)
        {
            continue;
        }
        // A skip takes up 75 cm more on each side than its planned size, here and in the doorway
        // test.
        const FRBLFloorBox Footprint = IsSkip(Actor) ? ActorFootprint(Actor).Grown(75.0f) : ActorFootprint(Actor);
        if (RBLFloorBoxDistance(Man.at, Footprint) < Radius)
        {
            OutWhat = Actor.name + " (" + Actor.slot + ")";
            return true;
        }
    }
    return false;
}

// The first lane piece and then the first solid prop at least MinTop tall on the floor segment
// from the mark to P (the prop's name wins); empty when the mark can see P.
std::string SightBlocker(const FPieceList& Pieces, const FRBLPlanSetup& Setup, const FVector& Mark, const FVector& P,
                         double MinTop, float Grow)
{
    std::string Blocker;
    for (const FRBLPlanPiece* Piece : Pieces)
    {
        // A piece hides the target only if it reaches up to MinTop and starts at or below 100 cm,
        // so low cover and hanging pieces let the view pass.
        if (Piece->collide && Piece->lane && PieceTop(*Piece) >= MinTop && PieceBottom(*Piece) <= 100.0 &&
            RBLSegmentHitsBox(Mark, P, PieceFootprint(*Piece).Grown(Grow)))
        {
            Blocker = Piece->name;
            break;
        }
    }
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        // Props are judged by their own height, not by how high their top lies. Glass and props
        // that start cut are seen through, and barrels and cars are left out.
        if (Actor.type == ERBLPlanActorType::Prop && !Actor.startsCut && Actor.surface != SurfaceGlass &&
            Actor.size.Z >= MinTop && RBLSegmentHitsBox(Mark, P, ActorFootprint(Actor).Grown(Grow)))
        {
            Blocker = Actor.name;
            break;
        }
    }
    return Blocker;
}

// The shell pieces that can matter to a setup: those whose footprint comes near anything the
// rules look at there. Every piece when the region is not a finite box.
FPieceList PiecesNear(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, std::int32_t SetupIndex)
{
    FRBLFloorBox Region = {static_cast<float>(Setup.mark.X), static_cast<float>(Setup.mark.Y),
                           static_cast<float>(Setup.mark.X), static_cast<float>(Setup.mark.Y)};
    // The margin has to exceed the reach of the rules that use this list, such as the 38 cm growth
    // of a lane. A new rule that looks further out must widen it or include its own points, or it
    // will miss pieces.
    double Margin = 200.0;
    auto Include = [&Region](const FVector& P)
    {
        Region.MinX = std::min(Region.MinX, static_cast<float>(P.X));
        Region.MinY = std::min(Region.MinY, static_cast<float>(P.Y));
        Region.MaxX = std::max(Region.MaxX, static_cast<float>(P.X));
        Region.MaxY = std::max(Region.MaxY, static_cast<float>(P.Y));
    };
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        Include(Actor.at);
        if (IsCast(Actor))
        {
            // Large men reach further than the basic margin: a scale of 600 needs 0.24 * 600 + 100
            // = 244 cm, while a scale of 100 stays at 200.
            Margin = std::max(Margin, 0.24 * Actor.scale + 100.0);
            if (Actor.entrance >= 0 && Actor.entrance < static_cast<std::int32_t>(Plan.entrances.size()))
            {
                // The lane test starts from this point, so the region must contain it.
                Include(RBLEntrancePoint(Plan.entrances[Actor.entrance], 45.0));
            }
        }
    }
    for (const FRBLPlanEntrance& Entrance : Plan.entrances)
    {
        if (Entrance.setup == SetupIndex)
        {
            Include(Entrance.at);
            Include(RBLEntrancePoint(Entrance, 75.0));
        }
    }
    for (const FRBLPlanSolution& Answer : Setup.solutions)
    {
        for (const FRBLPlanStep& Step : Answer.steps)
        {
            // Sight to a moved barrel's destination is tested later, so destinations belong to the
            // region.
            Include(Step.to);
        }
    }
    FPieceList Pieces;
    Pieces.reserve(Plan.shell.size());
    // An infinite coordinate, a mark that is not a number or a huge margin makes the region
    // useless as a filter, and then the whole shell is kept.
    const bool bFinite = std::isfinite(Region.MinX) && std::isfinite(Region.MinY) && std::isfinite(Region.MaxX) &&
                         std::isfinite(Region.MaxY) && std::isfinite(Margin) && Margin < 1.0e7;
    const FRBLFloorBox Grown = Region.Grown(static_cast<float>(Margin));
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        const FRBLFloorBox Footprint = PieceFootprint(Piece);
        const bool bNear = Footprint.MaxX >= Grown.MinX && Footprint.MinX <= Grown.MaxX &&
                           Footprint.MaxY >= Grown.MinY && Footprint.MinY <= Grown.MaxY;
        // Comparisons with NaN are false, so a piece with a broken footprint would look far away
        // and be dropped; it is kept explicitly.
        if (!bFinite || bNear || !std::isfinite(Footprint.MinX) || !std::isfinite(Footprint.MaxX) ||
            !std::isfinite(Footprint.MinY) || !std::isfinite(Footprint.MaxY))
        {
            // The list points into the plan and keeps the shell's order, so the first blocker
            // named does not depend on the filter. The plan must outlive the list and stay
            // unchanged.
            Pieces.push_back(&Piece);
        }
    }
    return Pieces;
}

FPieceList AllPieces(const FRBLLocationPlan& Plan)
{
    FPieceList Pieces;
    Pieces.reserve(Plan.shell.size());
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        Pieces.push_back(&Piece);
    }
    return Pieces;
}

// One setup's rules; Names is the plan-wide set of names seen so far (lower case).
void ValidateSetup(const FRBLLocationPlan& Plan, std::int32_t K, std::set<std::string>& Names,
                   std::vector<std::string>& Out)
{
    const FRBLPlanSetup& Setup = Plan.setups[K];
    // Messages count setups from 1, so K 0 prints as setup 1.
    const std::string Prefix = FStringUtil::Printf("setup %d (%s)", K + 1, RBLGagName(Setup.gag));
    // For messages about the setup as a whole; those about one actor mostly start with the actor's
    // name and go straight to Out.
    auto Fail = [&](const std::string& Text) { Out.push_back(Prefix + Text); };
    const std::int32_t SetupCount = static_cast<std::int32_t>(Plan.setups.size());
    const std::int32_t EntranceCount = static_cast<std::int32_t>(Plan.entrances.size());
    const FVector& Mark = Setup.mark;
    const FPieceList Pieces = PiecesNear(Plan, Setup, K);

    // Doors are matched to setups by index, here through the position K and in the ceiling dresser
    // through Setup.index, so the two must agree.
    if (Setup.index != K)
    {
        Fail(": wrong index");
    }
    // One comparison catches both a last setup that is not the final stand and an earlier one that
    // claims to be.
    if (Setup.finalStand != (K == SetupCount - 1))
    {
        Fail(": the final stand must be last, and only last");
    }
    if (Setup.film < 30)
    {
        Fail(": less than 30 s of film");
    }
    // Wants the mark more than 100 cm from each wall. Written as a negated "inside" test, so a
    // coordinate that is not a number fails as well.
    if (!(Mark.X > Setup.boundsMin.X + 100.0 && Mark.X < Setup.boundsMax.X - 100.0 &&
          Mark.Y > Setup.boundsMin.Y + 100.0 && Mark.Y < Setup.boundsMax.Y - 100.0))
    {
        Fail(": the mark is not inside the room");
    }
    const std::int32_t SetupCap = 20 + RBLRunLevelExtraCast(Plan.runLevel, true);
    const std::int32_t CastAll = RBLSetupCastCount(Setup, true);
    if (CastAll > SetupCap)
    {
        Fail(FStringUtil::Printf(": %d enemies (cap %d)", CastAll, SetupCap));
    }
    if (RBLSetupCastCount(Setup, false) < 2)
    {
        Fail(": fewer than two enemies");
    }
    // Three projectiles for each enemy: a cast of 20 needs a pool of 60.
    if (Plan.projectilePool < 3 * CastAll)
    {
        Fail(": projectile pool too small for the cast");
    }

    // Location 0 and the second setup give "Gen_L1_S2_", and each actor's name has to start with
    // that.
    const std::string StablePrefix = FStringUtil::Printf("Gen_L%d_S%d_", Plan.location + 1, K + 1);
    const bool bRoom = Setup.shape == ERBLSetShape::Room;
    std::set<ERBLSide> UsedSides;
    for (std::size_t I = 0; I < Setup.actors.size(); ++I)
    {
        const FRBLPlanActor& Actor = Setup.actors[I];
        // Insert reports false for a name already in the set; lower case makes names that differ
        // only in case collide.
        if (!Names.insert(FStringUtil::ToLower(Actor.name)).second)
        {
            Out.push_back("duplicate name " + Actor.name);
        }
        if (!FStringUtil::StartsWith(Actor.name, StablePrefix, true))
        {
            Out.push_back(Actor.name + ": name is not stable");
        }

        const bool bInBounds = WithinXY(Actor.at, Setup.boundsMin, Setup.boundsMax, 1.0);
        // Unlike the bounds test, the extent also limits height.
        const bool bInExtent = Actor.at.X >= Setup.extentMin.X && Actor.at.X <= Setup.extentMax.X &&
                               Actor.at.Y >= Setup.extentMin.Y && Actor.at.Y <= Setup.extentMax.Y &&
                               Actor.at.Z >= Setup.extentMin.Z && Actor.at.Z <= Setup.extentMax.Z;
        bool bInside = bInBounds;
        // In a set that is not a room, cast and cars may also stand beyond the bounds as long as
        // they stay in the extent. Other actors are held to the bounds.
        if (!bRoom && (IsCast(Actor) || Actor.type == ERBLPlanActorType::Car) && bInExtent)
        {
            bInside = true;
        }
        // Fixed panes and shut doors belong to the walls, so they may lie up to 80 cm past the
        // bounds, or anywhere over the extent of a set that is not a room.
        const bool bFixedPane =
            Actor.type == ERBLPlanActorType::Prop && Actor.surface == SurfaceGlass && !Actor.cuttable && !Actor.movable;
        const bool bShutDoor =
            Actor.type == ERBLPlanActorType::Prop && FStringUtil::StartsWith(Actor.slot, "Shut_", true);
        if ((bFixedPane || bShutDoor) && (WithinXY(Actor.at, Setup.boundsMin, Setup.boundsMax, 80.0) ||
                                          (!bRoom && WithinXY(Actor.at, Setup.extentMin, Setup.extentMax, 0.0))))
        {
            bInside = true;
        }

        // Men who are raised, sunk or out of bounds get a sight test in three dimensions, from the
        // eye at 165 cm to 130 cm above their feet. The flat test further down cannot tell whether
        // the line passes over or under a piece.
        if (IsCast(Actor) && !Actor.civilian && !(bInBounds && Actor.at.Z >= -100.0 && Actor.at.Z <= 100.0))
        {
            const FVector Eye = Mark + FVector(0.0, 0.0, 165.0);
            const FVector Head = Actor.at + FVector(0.0, 0.0, 130.0);
            for (const FRBLPlanPiece* Piece : Pieces)
            {
                if (Piece->collide && RBLSegmentHitsPieceBox(Eye, Head, Piece->at, Piece->size, Piece->yaw, 2.0f))
                {
                    Out.push_back(Actor.name + ": the mark cannot see him up there (behind " +
                                  (FStringUtil::Contains(Piece->name, "Facade", true) ? "the building's wall"
                                                                                      : "a piece of the set") +
                                  ")");
                    // One blocker is enough; without this a man behind several pieces would be
                    // reported once for each.
                    break;
                }
            }
        }
        if (!bInside)
        {
            Out.push_back(Actor.name + ": outside its room");
        }

        if (IsCast(Actor))
        {
            const double Distance = FVector::Dist2D(Actor.at, Mark);
            // Close attackers have to stand 60 to 170 cm from the mark and the others at least 200
            // cm. A boss falls under the second rule even when his near flag is set.
            if (Actor.near && !Actor.boss)
            {
                if (Distance < 60.0 || Distance > 170.0)
                {
                    Out.push_back(
                        FStringUtil::Printf("%s: the thug is %.0f cm from the mark", Actor.name.c_str(), Distance));
                }
            }
            else if (Distance < 200.0)
            {
                Out.push_back(FStringUtil::Printf("%s: only %.0f cm from the mark", Actor.name.c_str(), Distance));
            }
            // Zero counts as a seed that was not set.
            if (Actor.seed == 0)
            {
                Out.push_back(Actor.name + ": no decision seed");
            }
            if (!Actor.civilian && !Actor.seated)
            {
                // A blocker has to hide a raised man's body, not just his feet: at 300 cm it must
                // reach 400, while on the floor 125 is enough.
                const double MinTop = Actor.at.Z > 100.0 ? Actor.at.Z + 100.0 : 125.0;
                const std::string Blocker = SightBlocker(Pieces, Setup, Mark, Actor.at, MinTop, 20.0f);
                if (!Blocker.empty())
                {
                    // The first match decides, so a name holding both "Block" and "Wall" is
                    // reported as a block.
                    const char* What = FStringUtil::Contains(Blocker, "Block", true)      ? "block"
                                       : FStringUtil::Contains(Blocker, "Dressing", true) ? "piece of dressing"
                                       : FStringUtil::Contains(Blocker, "Wall", true)     ? "wall"
                                                                                          : "prop";
                    Out.push_back(Actor.name + ": the mark cannot see him (behind a " + What + ")");
                }
            }
            // Starting at I + 1 tests each pair once. Men at least 100 cm apart in height may
            // share a spot, as on a platform and below it.
            for (std::size_t J = I + 1; J < Setup.actors.size(); ++J)
            {
                const FRBLPlanActor& Other = Setup.actors[J];
                if (IsCast(Other) && !Actor.seated && !Other.seated && std::abs(Actor.at.Z - Other.at.Z) < 100.0 &&
                    FVector::Dist2D(Actor.at, Other.at) < 70.0)
                {
                    Out.push_back(Actor.name + " and " + Other.name + " stand on each other");
                }
            }
            // A man without a door is there from the start, so he must have free space and no
            // entrance cue. Men who come in later skip the standing test.
            if (Actor.entrance < 0)
            {
                std::string What;
                if (!Actor.seated && StandingIn(Pieces, Setup, Actor, What))
                {
                    Out.push_back(Actor.name + ": starts the scene standing in " + What);
                }
                if (Actor.enterAfter >= 0 || Actor.bossPhase > 0)
                {
                    Out.push_back(Actor.name + ": has a cue but no door");
                }
            }
            else if (Actor.entrance >= EntranceCount || Plan.entrances[Actor.entrance].setup != K)
            {
                // Reached for an index past the list or a door of another setup; the branch below
                // can therefore index the list.
                Out.push_back(Actor.name + ": entrance is not in his setup");
                continue;
            }
            else
            {
                const FRBLPlanEntrance& Door = Plan.entrances[Actor.entrance];
                // Either a time or a boss phase from 1 up counts as a cue.
                if (Actor.enterAfter < 0 && Actor.bossPhase < 1)
                {
                    Out.push_back(Actor.name + ": has a door but no cue");
                }
                std::string Blocker;
                // The walk starts 45 cm from the door, the same point SpawnCast uses for
                // EnterFrom.
                if (!ClearLane(Pieces, Setup, RBLEntrancePoint(Door, 45.0), Actor.at, Blocker))
                {
                    Out.push_back(Actor.name + ": no clear lane from " + Door.label + " (" + WithoutLowDigits(Blocker) +
                                  " is in the way)");
                }
                // Sides open up with depth, but the final stand and challenge actors may use any
                // side.
                if (!Actor.challenge && !Setup.finalStand && !RBLSideAllowedAtDepth(Door.side, Plan.depth))
                {
                    Out.push_back(FStringUtil::Printf("%s: comes in from %s at depth %d", Actor.name.c_str(),
                                                      RBLSideName(Door.side), Plan.depth));
                }
                // Challenge actors are not counted, so the final stand's need for attackers from
                // each side has to be met without them.
                if (!Actor.challenge)
                {
                    UsedSides.insert(Door.side);
                }
            }
        }
        else if ((Actor.type == ERBLPlanActorType::Prop || Actor.type == ERBLPlanActorType::Barrel) &&
                 !Actor.startsCut && Actor.at.Z < 250.0 && RBLFloorBoxDistance(Mark, ActorFootprint(Actor)) < 50.0f)
        {
            // Props and barrels that are present and lie below 250 cm need their footprint at
            // least 50 cm from the mark.
            Out.push_back(Actor.name + ": on top of the mark");
        }
    }

    for (const FRBLPlanActor& Bystander : Setup.actors)
    {
        if (!IsCast(Bystander) || !Bystander.civilian || !FStringUtil::EqualsIgnoreCase(Bystander.role, "crowd"))
        {
            continue;
        }
        const double Near = FVector::Dist2D(Bystander.at, Mark);
        for (const FRBLPlanActor& Man : Setup.actors)
        {
            // Only floor-level enemies farther from the mark than the bystander matter, since a
            // nearer one stands in front of him. With a bystander 300 cm out and an enemy 600 cm
            // out, the bystander must be at least 45 cm off the line between mark and enemy.
            if (IsCast(Man) && !Man.civilian && Man.at.Z <= 100.0 && FVector::Dist2D(Man.at, Mark) > Near &&
                RBLDistanceToSegment(Bystander.at, Mark, Man.at) < 45.0f)
            {
                Fail(": " + Bystander.name + " (a bystander in the crowd) stands in the line of fire to " + Man.name);
            }
        }
    }

    std::set<ERBLSide> DoorSides;
    for (const FRBLPlanEntrance& Door : Plan.entrances)
    {
        if (Door.setup != K)
        {
            continue;
        }
        // Recorded before the height check, so a raised door still counts for its side although it
        // skips the sight and clutter tests.
        DoorSides.insert(Door.side);
        if (Door.at.Z > 100.0)
        {
            continue;
        }
        const FVector Inside = RBLEntrancePoint(Door, 30.0);
        for (const FRBLPlanPiece* Piece : Pieces)
        {
            // Only pieces that reach 190 cm, about the height of a doorway, hide the door; lower
            // ones may stand in front of it.
            if (Piece->collide && Piece->lane && PieceTop(*Piece) >= 190.0 && PieceBottom(*Piece) <= 100.0 &&
                RBLSegmentHitsBox(Mark, Inside, PieceFootprint(*Piece).Grown(10.0f)))
            {
                Fail(": the mark cannot see " + Door.label + " (behind " +
                     (FStringUtil::Contains(Piece->name, "Block", true) ? "a block" : "a piece of the set") + ")");
                break;
            }
        }
        const FRBLFloorBox Doorway = RBLEntranceDoorwayBox(Door, 25.0f);
        for (const FRBLPlanActor& Prop : Setup.actors)
        {
            // Skips props too small to bar a door. One of 120 by 40 by 80 cm is tested because one
            // side reaches 100, while 90 by 90 by 200 is not.
            if (Prop.type != ERBLPlanActorType::Prop || Prop.startsCut || Prop.size.Z < 70.0 ||
                (Prop.size.X < 100.0 && Prop.size.Y < 100.0) || Prop.at.Z >= 100.0)
            {
                continue;
            }
            const FRBLFloorBox Footprint = IsSkip(Prop) ? ActorFootprint(Prop).Grown(75.0f) : ActorFootprint(Prop);
            if (Footprint.Overlaps(Doorway))
            {
                Fail(": " + Prop.name + " starts across " + Door.label);
            }
        }
    }

    if (Setup.finalStand)
    {
        if (Setup.waves < 4 || Setup.waves > 6)
        {
            Fail(FStringUtil::Printf(": %d waves (want 4-6)", Setup.waves));
        }
        // The four ground sides; the side above is asked for separately because it depends on
        // depth and theme.
        const ERBLSide Ground[4] = {ERBLSide::Front, ERBLSide::Left, ERBLSide::Right, ERBLSide::Behind};
        bool bAllDoors = true;
        for (const ERBLSide Side : Ground)
        {
            bAllDoors = bAllDoors && DoorSides.count(Side) != 0;
        }
        if (!bAllDoors)
        {
            Fail(": the final stand needs doors in front, on both sides and behind");
        }
        // A final stand with another gag needs the doors and the waves, but not attackers from
        // each side.
        if (Setup.gag == ERBLGag::FinalStand)
        {
            std::string Missing;
            for (const ERBLSide Side : Ground)
            {
                if (UsedSides.count(Side) == 0)
                {
                    Missing += std::string(" ") + RBLSideName(Side);
                }
            }
            if (!Missing.empty())
            {
                Fail(": nobody comes from" + Missing);
            }
            // An attack from above is required only from depth 4 on, and only if the theme names a
            // platform kit.
            if (Plan.depth >= 4 && RBLGetThemeTemplate(Plan.theme)->platformKit[0] != '\0' &&
                UsedSides.count(ERBLSide::Above) == 0)
            {
                Fail(": nobody comes from above at this depth");
            }
        }
    }

    if (IsFightGag(Setup.gag))
    {
        const bool bSword = Setup.gag == ERBLGag::SwordFight;
        if (!Setup.noTable)
        {
            Fail(": the props table (and the run's guns) is at the mark of a fight");
        }
        std::int32_t Fighters = 0;
        std::int32_t Blades = 0;
        for (const FRBLPlanActor& Actor : Setup.actors)
        {
            if (Actor.type == ERBLPlanActorType::Pickup)
            {
                if (IsGun(Actor.weapon))
                {
                    Fail(": " + Actor.name + " is a gun");
                }
                // A blade that starts cut is not at the mark yet and is not counted.
                if ((Actor.weapon == ERBLWeapon::Katana || Actor.weapon == ERBLWeapon::Bat) && !Actor.startsCut)
                {
                    ++Blades;
                }
            }
            if (!IsCast(Actor))
            {
                continue;
            }
            // Challenge actors do not count towards the three fighters, yet the weapon and lane
            // rules below still apply to them.
            Fighters += Actor.challenge ? 0 : 1;
            // A sword fight wants a katana or a bat in each hand, a fist fight no weapon at all.
            const bool bArmed = bSword ? (Actor.weapon == ERBLWeapon::Katana || Actor.weapon == ERBLWeapon::Bat)
                                       : Actor.weapon == ERBLWeapon::None;
            if (!Actor.closeCombat || !bArmed)
            {
                Fail(": " + Actor.name + " does not belong in this fight");
            }
            FVector Dir(Actor.at.X - Mark.X, Actor.at.Y - Mark.Y, 0.0);
            const double Length = Dir.Size2D();
            // A man standing on the mark has no direction; the zero vector avoids a division by
            // zero and makes the mark itself the goal.
            Dir = Length < 1e-4 ? FVector(0.0, 0.0, 0.0) : Dir / Length;
            std::string Blocker;
            // The lane ends 100 cm from the mark on the man's side. For a mark at (0, 0) and a man
            // at (300, 400), the direction is (0.6, 0.8) and the goal (60, 80).
            if (!ClearLane(Pieces, Setup, Actor.at, FVector(Mark.X + 100.0 * Dir.X, Mark.Y + 100.0 * Dir.Y, Mark.Z),
                           Blocker))
            {
                Out.push_back(Actor.name + ": cannot get to the lead (" + WithoutLowDigits(Blocker) +
                              " is in the way)");
            }
        }
        if (Fighters < 3)
        {
            Fail(FStringUtil::Printf(": %d in the fight (want at least three: it is a sequence)", Fighters));
        }
        // Exactly one blade for a sword fight and none for a fist fight; more than one fails as
        // well.
        if (Blades != (bSword ? 1 : 0))
        {
            Fail(FStringUtil::Printf(": %d blades at the mark", Blades));
        }
    }

    const std::int32_t AnswerCount = static_cast<std::int32_t>(Setup.solutions.size());
    if (AnswerCount < 2)
    {
        Fail(FStringUtil::Printf(": %d planted answers (want at least two)", AnswerCount));
    }
    std::set<std::string> Signatures;
    for (const FRBLPlanSolution& Answer : Setup.solutions)
    {
        if (Answer.steps.empty())
        {
            Fail(": an answer with no steps");
        }
        // The stored cost is recomputed from the steps, because the checks on the cheapest answer
        // further down rely on it.
        if (RBLAnswerCost(Setup, Answer) != Answer.cost)
        {
            Fail(": an answer's cost is wrong");
        }
        std::string Signature;
        for (const FRBLPlanStep& Step : Answer.steps)
        {
            // Only verb and actor go into the signature. Two answers that differ just in where a
            // prop is sent count as the same, while the same steps in another order count as
            // different.
            Signature += FStringUtil::Printf("%d:%s;", static_cast<int>(Step.verb), Step.actor.c_str());
            const FRBLPlanActor* Actor = RBLFindStepActor(Setup.actors, Step);
            if (!Actor)
            {
                Fail(": answer names " + Step.actor + ", who is not in the setup");
                // Without an actor the checks below have nothing to look at; the step is already
                // part of the signature.
                continue;
            }
            // Challenge actors are optional, so an answer may not need one.
            if (Actor->challenge)
            {
                Fail(": answer depends on challenge actor " + Actor->name);
            }
            const bool bInBounds = WithinXY(Step.to, Setup.boundsMin, Setup.boundsMax, 0.0);
            switch (Step.verb)
            {
            case ERBLEditVerb::Cut:
                // Cut and restore mirror each other: both need a cuttable actor, one present at
                // the start and the other already cut.
                if (!Actor->cuttable || Actor->startsCut)
                {
                    Fail(": " + Actor->name + " cannot be cut");
                }
                break;
            case ERBLEditVerb::Restore:
                if (!(Actor->cuttable && Actor->startsCut))
                {
                    Fail(": " + Actor->name + " cannot be restored");
                }
                break;
            case ERBLEditVerb::Move:
            {
                if (!Actor->movable)
                {
                    Fail(": " + Actor->name + " cannot be moved");
                }
                if (Actor->type == ERBLPlanActorType::Barrel)
                {
                    // Only props and shell pieces block here, so the barrel being moved cannot
                    // hide itself at its old place.
                    const std::string Blocker = SightBlocker(Pieces, Setup, Mark, Step.to, 125.0, 10.0f);
                    if (!Blocker.empty())
                    {
                        Fail(": " + Actor->name + " is sent where the mark cannot see it (behind " + Blocker + ")");
                    }
                }
                if (!bInBounds)
                {
                    Fail(": " + Actor->name + " is sent outside the room");
                }
                // The 90 cm are measured to the destination point, not to the edge of the
                // footprint.
                if (FVector::Dist2D(Step.to, Mark) < 90.0)
                {
                    Fail(": " + Actor->name + " is sent on to the mark");
                }
                break;
            }
            case ERBLEditVerb::Block:
            {
                if (!Actor->movable || Actor->type != ERBLPlanActorType::Prop)
                {
                    Fail(": " + Actor->name + " cannot block a door");
                }
                // One long side is enough: 120 by 30 by 90 cm passes, and 90 by 90 by 200 fails.
                if (std::max(Actor->size.X, Actor->size.Y) < 100.0 || Actor->size.Z < 80.0)
                {
                    Fail(": " + Actor->name + " is too small to block a door");
                }
                // The entrance index comes from the plan's data, so it is checked before the
                // lookup. The prop must then land within 120 cm of the point 75 cm in from the
                // door.
                if (Step.entrance >= 0 && Step.entrance < EntranceCount && Plan.entrances[Step.entrance].setup == K)
                {
                    if (FVector::Dist2D(Step.to, RBLEntrancePoint(Plan.entrances[Step.entrance], 75.0)) > 120.0)
                    {
                        Fail(": block spot is not on the threshold");
                    }
                }
                else
                {
                    Fail(": blocks a door that is not in the setup");
                }
                if (!bInBounds)
                {
                    Fail(": " + Actor->name + " is sent outside the room");
                }
                break;
            }
            // Other verbs have no rules of their own beyond an actor that exists and is not a
            // challenge one.
            default:
                break;
            }
        }
        if (!Signatures.insert(FStringUtil::ToLower(Signature)).second)
        {
            Fail(": two answers are the same");
        }
    }
    // Guards the access to the first answer; a setup without answers has already been reported.
    if (AnswerCount > 0)
    {
        std::int32_t Cheapest = Setup.solutions[0].cost;
        for (const FRBLPlanSolution& Answer : Setup.solutions)
        {
            Cheapest = std::min(Cheapest, Answer.cost);
        }
        // The declared minimum has to equal the cheapest recomputed choice, not merely bound it.
        if (Cheapest != Setup.minEdits)
        {
            Fail(FStringUtil::Printf(": cheapest answer costs %d, declared minimum %d", Cheapest, Setup.minEdits));
        }
        if (Setup.minEdits < 0 || Setup.minEdits > 4)
        {
            Fail(": minimum edits out of range");
        }
        std::int32_t Near = 0;
        for (const FRBLPlanSolution& Answer : Setup.solutions)
        {
            // Widened to 64 bits so that adding 1 to a huge minimum cannot overflow. With a
            // minimum of 1, costs of 1, 2 and 4 give two near answers and pass, while 1 and 3 give
            // one and fail.
            Near += Answer.cost <= static_cast<std::int64_t>(Setup.minEdits) + 1 ? 1 : 0;
        }
        if (Near < 2)
        {
            Fail(": no alternative within one edit of the minimum");
        }
    }
}
} // namespace

// Builds the list of the whole shell on each call, so checking many lanes this way costs more than
// the filtered list used in validation.
bool RBLClearLane(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FVector& From, const FVector& To,
                  std::string& OutBlocker)
{
    return ClearLane(AllPieces(Plan), Setup, From, To, OutBlocker);
}

bool RBLStandingIn(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FRBLPlanActor& Man,
                   std::string& OutWhat)
{
    return StandingIn(AllPieces(Plan), Setup, Man, OutWhat);
}

// Appends to OutErrors without clearing it. The result is true when this call added nothing, even
// if the list already held errors from before.
bool RBLValidatePlan(const FRBLLocationPlan& Plan, std::vector<std::string>& OutErrors)
{
    const std::size_t Before = OutErrors.size();
    const std::int32_t SetupCount = static_cast<std::int32_t>(Plan.setups.size());
    // Reported but not fatal: the setups that exist are still checked below.
    if (SetupCount < 4 || SetupCount > 5)
    {
        OutErrors.push_back(FStringUtil::Printf("%d setups (want 3-4 and a final stand)", SetupCount));
    }
    if (Plan.depth < 1 || Plan.depth > 5)
    {
        OutErrors.push_back("depth out of range");
    }
    if (Plan.projectilePool < 48 || Plan.projectilePool > 160)
    {
        OutErrors.push_back("projectile pool out of range");
    }
    for (std::size_t K = 0; K < Plan.entrances.size(); ++K)
    {
        const FRBLPlanEntrance& Entrance = Plan.entrances[K];
        // Actors and answer steps refer to a door by its position in the list, so the stored index
        // has to match it.
        if (Entrance.index != static_cast<std::int32_t>(K))
        {
            OutErrors.push_back(FStringUtil::Printf("entrance %d has index %d", static_cast<int>(K), Entrance.index));
        }
        if (Entrance.setup < 0 || Entrance.setup >= SetupCount)
        {
            OutErrors.push_back(FStringUtil::Printf("entrance %d belongs to no setup", static_cast<int>(K)));
        }
    }
    // The base of 60 grows with the run level: extras of 2 for an ordinary setup and 3 for the one
    // counted separately give 60 + 8 + 3 = 71.
    const std::int32_t Cap =
        4 * RBLRunLevelExtraCast(Plan.runLevel, false) + RBLRunLevelExtraCast(Plan.runLevel, true) + 60;
    const std::int32_t Cast = RBLPlanCastCount(Plan);
    if (Cast > Cap)
    {
        OutErrors.push_back(FStringUtil::Printf("%d enemies in the location (cap %d)", Cast, Cap));
    }
    // Shell names go in first, so an actor that reuses a piece's name is the one reported.
    std::set<std::string> Names;
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        if (!Names.insert(FStringUtil::ToLower(Piece.name)).second)
        {
            OutErrors.push_back("duplicate name " + Piece.name);
        }
        // The smallest side decides, so a single zero or negative side is enough to fail.
        if (!(std::min({Piece.size.X, Piece.size.Y, Piece.size.Z}) > 0.0))
        {
            OutErrors.push_back(Piece.name + " has no size");
        }
    }
    for (std::int32_t K = 0; K < SetupCount; ++K)
    {
        ValidateSetup(Plan, K, Names, OutErrors);
    }
    return OutErrors.size() == Before;
}
