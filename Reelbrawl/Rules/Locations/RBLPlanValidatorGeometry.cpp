/*
 * Holds the capped problem list and the geometric tests the plan rules are built from. Walking and
 * sight are segments on the floor tested against footprints grown by a margin, while heights
 * decide beforehand which pieces and actors count at all. The tests take a list of piece pointers,
 * either the whole shell or the part near one setup, and that part is chosen generously so that
 * the shorter list does not hide an obstacle.
 */
#include "Locations/RBLPlanValidatorRules.h"

#include "Locations/RBLPlacement.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace RBLPlanRules
{
// A full list drops the sentence and remembers only that something was left out.
void FProblemList::Add(std::string Text)
{
    if (IsFull())
    {
        bLeftOut = true;
        return;
    }
    Out.push_back(std::move(Text));
}

// Pushes past the cap on purpose, so one call can give 100 sentences and this line. Clearing the
// flag keeps a second call from adding it again.
void FProblemList::Finish()
{
    if (bLeftOut)
    {
        Out.push_back(FStringUtil::Printf("more rules are broken (only the first %d are listed)",
                                          static_cast<int>(RBLPlanMaxProblems)));
        bLeftOut = false;
    }
}

// A piece's at is its centre in height: at.Z 50 with size.Z 100 spans 0 to 100. The tests below
// take an actor's at.Z as its underside instead.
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

// The edges count as inside, and Grow moves each of them outward.
bool WithinXY(const FVector& P, const FVector& Min, const FVector& Max, double Grow)
{
    return P.X >= Min.X - Grow && P.X <= Max.X + Grow && P.Y >= Min.Y - Grow && P.Y <= Max.Y + Grow;
}

// Removes these digits wherever they stand: "Wall_12" becomes "Wall_", but "Wall_13" becomes
// "Wall_3".
std::string WithoutLowDigits(std::string Name)
{
    std::erase_if(Name, [](char C) { return C == '0' || C == '1' || C == '2'; });
    return Name;
}

bool ClearLane(const FPieceList& Pieces, const FRBLPlanSetup& Setup, const FVector& From, const FVector& To,
               std::string& OutBlocker)
{
    OutBlocker.clear();
    // When either end is above 100 no obstacle is looked at and only the height difference counts:
    // 120 to 123 is clear, 120 to 0 is not, and the blocker stays empty.
    if (From.Z > 100.0 || To.Z > 100.0)
    {
        return std::abs(From.Z - To.Z) < 5.0;
    }
    for (const FRBLPlanPiece* Piece : Pieces)
    {
        // Growing the footprint by 38 allows for the walker's width, so the walk itself can be a
        // thin line. Pieces whose underside is above 150 do not hinder him.
        if (Piece->collide && Piece->lane && PieceBottom(*Piece) <= 150.0 &&
            RBLSegmentHitsBox(From, To, PieceFootprint(*Piece).Grown(38.0f)))
        {
            OutBlocker = Piece->name;
            return false;
        }
    }
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        // Only props and barrels block, and not those that start cut; cast, cars and pickups are
        // ignored.
        if ((Actor.type == ERBLPlanActorType::Prop || Actor.type == ERBLPlanActorType::Barrel) && !Actor.startsCut &&
            Actor.at.Z <= 150.0 && RBLSegmentHitsBox(From, To, ActorFootprint(Actor).Grown(30.0f)))
        {
            OutBlocker = Actor.name;
            return false;
        }
    }
    return true;
}

bool StandingIn(const FPieceList& Pieces, const FRBLPlanSetup& Setup, const FRBLPlanActor& Man, std::string& OutWhat)
{
    // The body is a column above the man's at.Z: with scale 100 at height 0 it reaches from 22 to
    // 170 with a radius of 24. Anything that ends below 22 does not count.
    const double Bottom = Man.at.Z + 22.0;
    const double Top = Man.at.Z + 1.7 * Man.scale;
    const double Radius = 0.24 * Man.scale;
    for (const FRBLPlanPiece* Piece : Pieces)
    {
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
        // An actor in the Cover_Skip slot keeps men further away: its footprint is grown by 75
        // before the distance is measured.
        const FRBLFloorBox Footprint = IsSkip(Actor) ? ActorFootprint(Actor).Grown(75.0f) : ActorFootprint(Actor);
        if (RBLFloorBoxDistance(Man.at, Footprint) < Radius)
        {
            OutWhat = Actor.name + " (" + Actor.slot + ")";
            return true;
        }
    }
    return false;
}

std::string SightBlocker(const FPieceList& Pieces, const FRBLPlanSetup& Setup, const FVector& Mark, const FVector& P,
                         double MinTop, float Grow)
{
    std::string Blocker;
    for (const FRBLPlanPiece* Piece : Pieces)
    {
        if (Piece->collide && Piece->lane && PieceTop(*Piece) >= MinTop && PieceBottom(*Piece) <= 100.0 &&
            RBLSegmentHitsBox(Mark, P, PieceFootprint(*Piece).Grown(Grow)))
        {
            Blocker = Piece->name;
            break;
        }
    }
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        // Glass does not block sight. A prop's own height is compared with MinTop, and a prop
        // found here replaces the piece named above, so the name is not necessarily that of the
        // nearest blocker.
        if (Actor.type == ERBLPlanActorType::Prop && !Actor.startsCut && Actor.surface != SurfaceGlass &&
            Actor.size.Z >= MinTop && RBLSegmentHitsBox(Mark, P, ActorFootprint(Actor).Grown(Grow)))
        {
            Blocker = Actor.name;
            break;
        }
    }
    return Blocker;
}

// Those whose footprint comes near anything the rules look at in the setup.
FPieceList PiecesNear(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, std::int32_t SetupIndex)
{
    // Starts as the single point of the mark and is stretched over each point included below.
    FRBLFloorBox Region = {static_cast<float>(Setup.mark.X), static_cast<float>(Setup.mark.Y),
                           static_cast<float>(Setup.mark.X), static_cast<float>(Setup.mark.Y)};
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
            // Covers a man's radius with 100 to spare: scale 100 gives 124, so 200 stays, while
            // scale 500 gives 220.
            Margin = std::max(Margin, 0.24 * Actor.scale + 100.0);
            // The index comes from the plan under test and may be out of range, so it is checked
            // before use.
            if (Actor.entrance >= 0 && Actor.entrance < static_cast<std::int32_t>(Plan.entrances.size()))
            {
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
            Include(Step.to);
        }
    }
    FPieceList Pieces;
    Pieces.reserve(Plan.shell.size());
    // A region that is not finite, or a huge margin, cannot rule anything out; every piece is then
    // kept.
    const bool bFinite = std::isfinite(Region.MinX) && std::isfinite(Region.MinY) && std::isfinite(Region.MaxX) &&
                         std::isfinite(Region.MaxY) && std::isfinite(Margin) && Margin < 1.0e7;
    const FRBLFloorBox Grown = Region.Grown(static_cast<float>(Margin));
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        const FRBLFloorBox Footprint = PieceFootprint(Piece);
        const bool bNear = Footprint.MaxX >= Grown.MinX && Footprint.MinX <= Grown.MaxX &&
                           Footprint.MaxY >= Grown.MinY && Footprint.MinY <= Grown.MaxY;
        // Doubt keeps the piece, also when its own footprint is not finite: one too many costs
        // only time, one too few could hide an obstacle.
        if (!bFinite || bNear || !std::isfinite(Footprint.MinX) || !std::isfinite(Footprint.MaxX) ||
            !std::isfinite(Footprint.MinY) || !std::isfinite(Footprint.MaxY))
        {
            Pieces.push_back(&Piece);
        }
    }
    return Pieces;
}

// The list holds pointers into Plan.shell, in shell order, and is valid only while that vector is
// unchanged.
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
} // namespace RBLPlanRules
