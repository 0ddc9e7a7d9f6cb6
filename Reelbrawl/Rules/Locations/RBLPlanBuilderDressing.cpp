/*
 * Fills a setup with what surrounds the fight: blocks, decoys, modifier pieces, wall dressing, an
 * optional challenge, glass and shut doors. The furniture methods propose a spot, test it against
 * what already stands there, then record the accepted piece with a blocker circle or floor box so
 * that later pieces keep clear of it. Earlier calls therefore get first choice of the floor.
 * Blocks, decoys, modifier pieces and dressing draw from setupStream, while panels, screens and
 * shut doors share a stream of their own, so the order of draws decides the layout. A piece that
 * finds no room is left out.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLPlacement.h"
#include "Locations/RBLSeedHash.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::int32_t SurfaceWood = 1;
constexpr std::int32_t SurfacePlastic = 2;

// Index below N read from one draw.
std::int32_t DrawIndex(const FRandomStream& Stream, std::int32_t N)
{
    // Scaling and then truncating gives 0 to N - 1 as long as the fraction stays below 1: with N =
    // 3, a fraction of 0.7 becomes 2.1 and yields 2.
    return static_cast<std::int32_t>(static_cast<float>(N) * Stream.GetFraction());
}

// A glass pane waiting to be placed.
struct FPaneSpot
{
    FVector At;
    // 0 leaves the width of the pane along Y, 90 turns it along X.
    std::int32_t Yaw;
};

// Thickness, width and height at yaw 0. Panes are set 120 apart, so a width of 108 leaves 12
// between neighbours for the post.
const FVector PanelSize(4.0, 108.0, 234.0);

// One style feeds both the opening cut in the wall and the door actor that fills it, which keeps
// their sizes equal.
struct FDoorStyle
{
    // Becomes the kind of the opening and, with Shut_ in front, the slot of the actor.
    const char* Kit;
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t Surface;
    std::int32_t BreakHealth;
};

constexpr FDoorStyle SingleDoor = {"Stairwell", 112, 222, 1, 4};
constexpr FDoorStyle DoubleDoor = {"Door_Double", 160, 212, 0, 3};

// Themes outside the four named ones get one plain label for either width; AddShutDoors draws no
// double doors for them.
const char* DoorLabel(ERBLTheme Theme, bool bDouble)
{
    switch (Theme)
    {
    case ERBLTheme::Warehouse:
        return bDouble ? "Plant Room" : "Store Room";
    case ERBLTheme::Office:
        return bDouble ? "Meeting Room" : "Office Door";
    case ERBLTheme::Hospital:
        return bDouble ? "Ward Doors" : "Consulting Room";
    case ERBLTheme::Mall:
        return bDouble ? "Service Doors" : "Staff Door";
    default:
        return "Door";
    }
}
} // namespace

// Tries one to three large blocks. A failed try is not repeated, so the setup may end with fewer
// or none. A setup 1800 long counts 1 + 1 and then 0 or 1 more.
void FRBLPlanBuilder::AddBlocks()
{
    const std::int32_t Count = 1 + (maxX - minX > 1700 ? 1 : 0) + DrawIndex(setupStream, 2);
    const FVector Size = RBLKitPieceSize(tmpl.blockKit);
    for (std::int32_t I = 0; I < Count; ++I)
    {
        const float Radius = static_cast<float>(std::max(Size.X, Size.Y) / 2.0 + 50.0);
        const bool bTurned = DrawIndex(setupStream, 2) != 0;
        const std::int32_t Yaw = bTurned ? 90 : 0;
        // A quarter turn swaps the extents: a block of 200 by 100 turned by 90 takes Dx = 100 and
        // Dy = 200.
        const float Dx = static_cast<float>(bTurned ? Size.Y : Size.X);
        const float Dy = static_cast<float>(bTurned ? Size.X : Size.Y);
        // The limits are for the centre, so half the extent comes off at each end. The whole block
        // then stays 380 past the mark, 340 short of maxX and 260 in from the side limits.
        const float Lo = static_cast<float>(mark.X + 380.0) + Dx / 2.0f;
        const float Hi = static_cast<float>(maxX - 340) - Dx / 2.0f;
        const float Half = static_cast<float>(halfWidth - 260) - Dy / 2.0f;
        // A block too big for the setup gives a reversed range and is dropped before any search.
        if (Lo > Hi || Half < 0.0f)
        {
            continue;
        }
        // The footprint reaches the search through members and not arguments, so these must be set
        // before FindSpot is called.
        footprintYaw = Yaw;
        footprintSize = Size;
        footprintKeepsFireLines = Size.Z >= 125.0;
        FVector Spot;
        const bool bFound = FindSpot(Lo, Hi, -Half, Half, Radius, Spot, nullptr, 0.0f);
        // Cleared at once, so that later searches for other pieces are not held to the fire-line
        // rule of this block.
        footprintKeepsFireLines = false;
        // The grid fallback may answer outside the asked box: such a block is left out.
        if (!bFound || Spot.X < Lo - 1.0f || Spot.X > Hi + 1.0f || std::abs(Spot.Y) > Half + 1.0f)
        {
            continue;
        }
        AddShellPiece("Block", tmpl.blockKit, FVector(Spot.X, Spot.Y, Size.Z / 2.0), Size, true, true, Yaw);
        const FRBLFloorBox Footprint = {static_cast<float>(Spot.X - Dx / 2.0f), static_cast<float>(Spot.Y - Dy / 2.0f),
                                        static_cast<float>(Spot.X + Dx / 2.0f), static_cast<float>(Spot.Y + Dy / 2.0f)};
        // AddDressing tests against these boxes. From a height of 125 up the block is also listed
        // as tall.
        solidBoxes.push_back(Footprint);
        if (Size.Z >= 125.0)
        {
            tallBoxes.push_back(Footprint);
        }
        // The circle is 20 tighter than the search radius: a 200 by 100 block is searched with 150
        // and keeps 130.
        AddCircle(FVector(Spot.X, Spot.Y, 0.0), Radius - 20.0f);
    }
}

// Deals three kinds of decoy in turn, so Count = 4 gives crate, pickup, cover, crate. A turn whose
// search finds no room is lost and not handed to the next kind.
void FRBLPlanBuilder::AddDecoys(std::int32_t Count)
{
    for (std::int32_t K = 0; K < Count; ++K)
    {
        FVector Spot;
        switch (K % 3)
        {
        case 0:
            if (FindSpot(static_cast<float>(mark.X + 300.0), static_cast<float>(maxX - 250),
                         static_cast<float>(140 - halfWidth), static_cast<float>(halfWidth - 140), 80.0f, Spot, nullptr,
                         0.0f))
            {
                AddCoverPiece("Decoy", "Decoy_Crate", "Empty Crate", "Nothing in it", "decoy", Spot, 0, true, true,
                              SurfaceWood, 2);
            }
            break;
        case 1:
        {
            const ERBLWeapon Weapon = DrawIndex(setupStream, 2) != 0 ? ERBLWeapon::Bottle : ERBLWeapon::Knife;
            AddBenchPickup(Weapon, "A prop. Restore it if you like.", "decoy", true);
            break;
        }
        default:
            if (FindSpot(static_cast<float>(mark.X + 500.0), static_cast<float>(maxX - 250),
                         static_cast<float>(160 - halfWidth), static_cast<float>(halfWidth - 160), 110.0f, Spot,
                         nullptr, 0.0f))
            {
                // The yaw is drawn once a spot is found, so a failed search skips this draw and
                // changes what setupStream gives to later pieces.
                const std::int32_t Yaw = DrawIndex(setupStream, 2) != 0 ? 90 : 0;
                AddCoverPiece("Decoy", tmpl.coverKitA, tmpl.coverLabelA, "Cover, a long way from anywhere useful",
                              "decoy", Spot, Yaw, true, true, SurfacePlastic, 4);
            }
            break;
        }
    }
}

// Places the drums and displaced cover that the modifier asks for. Without a modifier it makes no
// draw at all, and each failed search costs one piece.
void FRBLPlanBuilder::AddModifierDressing()
{
    if (!modifier)
    {
        return;
    }
    for (std::int32_t I = 0; I < modifier->drums; ++I)
    {
        FVector Spot;
        if (!FindSpot(static_cast<float>(mark.X + 420.0), static_cast<float>(maxX - 220),
                      static_cast<float>(130 - halfWidth), static_cast<float>(halfWidth - 130), 80.0f, Spot, nullptr,
                      0.0f))
        {
            continue;
        }
        const std::int32_t Index =
            AddActor(ERBLPlanActorType::Barrel, "Drum", "Fuel Drum", modifier->drumHint, "modifier", Spot);
        // Looked up by index after the append, because a growing vector can move its actors. Do
        // not hold this reference across another AddActor.
        FRBLPlanActor& Drum = CurrentSetup().actors[Index];
        Drum.slot = "Barrel";
        Drum.size = RBLKitPieceSize("Barrel");
        Drum.cuttable = true;
        Drum.movable = true;
        AddCircle(Spot, 45.0f);
    }
    for (std::int32_t I = 0; I < modifier->movedCover; ++I)
    {
        FVector Spot;
        // The strip asked for runs from 260 to 760 past the mark and does not depend on maxX, so a
        // long setup does not carry the cover far away.
        if (!FindSpot(static_cast<float>(mark.X + 260.0), static_cast<float>(mark.X + 760.0),
                      static_cast<float>(150 - halfWidth), static_cast<float>(halfWidth - 150), 110.0f, Spot, nullptr,
                      0.0f))
        {
            continue;
        }
        const std::int32_t Yaw = DrawIndex(setupStream, 2) != 0 ? 90 : 0;
        AddCoverPiece("Cover", tmpl.coverKitA, tmpl.coverLabelA, "Not where it usually is - drag it where you want it",
                      "modifier", Spot, Yaw, true, true, SurfacePlastic, 4);
    }
}

// Lines both side walls with up to three pieces each. Kit and jitter are drawn before any test, so
// each slot uses two draws whether or not its piece is kept, and a rejected piece does not shift
// the draws of the next.
void FRBLPlanBuilder::AddDressing()
{
    for (const float Side : {-1.0f, 1.0f})
    {
        for (std::int32_t J = 0; J < 3; ++J)
        {
            // The clamp holds the index to the three kits even if the product should round up to
            // 3.
            const char* Kit = tmpl.dressingKits[std::min(DrawIndex(setupStream, 3), 2)];
            const FVector Size = RBLKitPieceSize(Kit);
            const float F = setupStream.GetFraction();
            // Three even stations with up to 60 of jitter either way. With minX = 0 and maxX =
            // 1640 they stand at 220, 820 and 1420, and a fraction of 0.75 moves one by +30.
            const float X = RBLRound10(static_cast<float>(minX + 220) +
                                       static_cast<float>(maxX - minX - 440) * J / 2.0f + 120.0f * F - 60.0f);
            // Puts the back of the piece 4 short of the side limit, whatever its depth.
            const float Y = static_cast<float>(halfWidth - Size.Y / 2.0 - 4.0) * Side;
            const float Radius = static_cast<float>(std::max(Size.X, Size.Y) / 2.0 + 10.0);
            const FVector At(X, Y, 0.0);

            bool bFree = X >= minX + 60 && X <= maxX - 60 && std::abs(Y) <= halfWidth - 60;
            for (const FRBLBlockerCircle& Circle : blockers)
            {
                // Circles centred 150 or more above or below the floor do not count, so something
                // up on a balcony does not clear the wall beneath it.
                bFree = bFree && !(std::abs(Circle.center.Z) < 150.0 &&
                                   FVector::Dist2D(At, Circle.center) < Radius + Circle.radius);
            }
            for (const FRBLFloorBox& Box : solidBoxes)
            {
                bFree = bFree && RBLFloorBoxDistance(At, Box) >= Radius;
            }
            for (const FRBLLane& Lane : lanes)
            {
                // Lanes need more room than boxes do: with Radius 60 and a lane width of 40, the
                // centre must be at least 148 from the line of the lane.
                bFree = bFree && RBLDistanceToSegment(At, Lane.a, Lane.b) >= Radius + 48.0f + Lane.width;
            }
            const FRBLFloorBox Footprint = RBLFootprintBox(At, Size, 0);
            // Pieces lower than 125 skip this test and may stand across a line of fire.
            if (bFree && Size.Z >= 125.0)
            {
                bFree = KeepsFireLinesClear(Footprint);
            }
            if (!bFree)
            {
                continue;
            }
            AddShellPiece("Dressing", Kit, FVector(X, Y, Size.Z / 2.0), Size, true, true, 0);
            solidBoxes.push_back(Footprint);
            if (Size.Z >= 125.0)
            {
                tallBoxes.push_back(Footprint);
            }
            AddCircle(At, static_cast<float>(std::max(Size.X, Size.Y) / 2.0));
        }
    }
}

// Adds extra opposition to suit the gag of the setup and marks it as the challenge. The note is
// written after something was really added, so a failed placement leaves it untouched.
void FRBLPlanBuilder::AddChallenge()
{
    FRBLPlanSetup& Setup = CurrentSetup();
    const ERBLGag Gag = Setup.gag;
    if (Gag == ERBLGag::SniperDuel)
    {
        std::int32_t Snipers = 0;
        // Rifles already present are counted first because AddRooftopSniper takes that number:
        // with two in the setup it is passed 2.
        for (const FRBLPlanActor& Actor : Setup.actors)
        {
            Snipers += (Actor.type == ERBLPlanActorType::Cast && Actor.weapon == ERBLWeapon::Sniper) ? 1 : 0;
        }
        const std::string Name = AddRooftopSniper(Snipers);
        if (FRBLPlanActor* Sniper = Name.empty() ? nullptr : FindActor(Name))
        {
            Sniper->challenge = true;
            Sniper->role = "challenge";
            CurrentSetup().challengeNote = "1 more rifle on the far roofs";
        }
        return;
    }
    if (Gag == ERBLGag::FistFight || Gag == ERBLGag::SwordFight)
    {
        const bool bBlade = Gag == ERBLGag::SwordFight;
        const std::int32_t Door = AddEntrance(PickWaveSide(true), 0);
        std::int32_t Placed = 0;
        // One fighter below depth 3, two from there on, with 90 and 120 as their second argument.
        const std::int32_t Last = depth >= 3 ? 1 : 0;
        for (std::int32_t J = 0; J <= Last; ++J)
        {
            const std::string Name = AddFighter(Door, 90 + 30 * J, 9, bBlade, "challenge");
            if (FRBLPlanActor* Fighter = Name.empty() ? nullptr : FindActor(Name))
            {
                Fighter->challenge = true;
                ++Placed;
            }
        }
        if (Placed > 0)
        {
            CurrentSetup().challengeNote =
                FStringUtil::Printf("%d more %s", Placed, bBlade ? "with a blade" : "with bare hands");
        }
        return;
    }

    // Remembers where the new actors will start. It must be read before the first add, since
    // everything from this index on is flagged below.
    const std::size_t Before = Setup.actors.size();
    const std::int32_t Door = AddEntrance(PickWaveSide(true), 0);
    AddRunner(Door, 26, 9, "challenge", false);
    if (depth == 1)
    {
        AddRunner(Door, 31, 9, "challenge", true);
    }
    else
    {
        const std::string Name = AddGoon("challenge", false);
        if (FRBLPlanActor* Goon = Name.empty() ? nullptr : FindActor(Name))
        {
            MakeArmored(*Goon);
        }
    }
    std::int32_t Cast = 0;
    std::vector<FRBLPlanActor>& Actors = CurrentSetup().actors;
    for (std::size_t I = Before; I < Actors.size(); ++I)
    {
        Actors[I].challenge = true;
        // An actor that is not cast is still flagged above, but it stays out of the number shown
        // in the note.
        Cast += Actors[I].type == ERBLPlanActorType::Cast ? 1 : 0;
    }
    if (Cast >= 1)
    {
        CurrentSetup().challengeNote =
            FStringUtil::Printf("%d more%s", Cast, depth == 1 ? " through the door" : ", one of them armored");
    }
}

// Chooses glass and doors by shape and theme. Panels come before screens and shut doors after
// both, so when room is short the panels have first pick.
void FRBLPlanBuilder::AddGlassAndDoors(std::int32_t InSetupIndex)
{
    // Seeded from the plan seed and the setup index, so the same plan gives the same glass. The
    // retries below draw from here and leave setupStream where it was.
    const FRandomStream Glass =
        RBLMakeStream(static_cast<std::uint32_t>(plan->seed), static_cast<std::uint32_t>(InSetupIndex + 8100), 0);
    // Both belong to a single setup; without clearing, positions from the previous one would carry
    // over.
    glassFootprints.clear();
    mullionKeys.clear();
    if (shape == ERBLSetShape::Street)
    {
        AddWindowPanes();
    }
    else if (shape == ERBLSetShape::Towers)
    {
        AddTowerGlass();
    }
    // Street and tower setups stop here with the glass they just got. The rest is for an enclosed
    // room or atrium.
    if (openAir || (shape != ERBLSetShape::Room && shape != ERBLSetShape::Atrium))
    {
        return;
    }
    const ERBLTheme Theme = tmpl.theme;
    const bool bOfficeLike = Theme == ERBLTheme::Office || Theme == ERBLTheme::Hospital || Theme == ERBLTheme::Mall;
    if (shape == ERBLSetShape::Atrium && bOfficeLike)
    {
        const float Rail = static_cast<float>(halfWidth - 220);
        const float Z = static_cast<float>(platformZ);
        for (const float S : {-1.0f, 1.0f})
        {
            // Two runs follow the balconies and a third crosses the far end. All three share the
            // corners at maxX - 240, so the line closes.
            AddGlassBalustrade(FVector(balconyStartX, Rail * S, Z), FVector(maxX - 240, Rail * S, Z));
        }
        AddGlassBalustrade(FVector(maxX - 240, -Rail, Z), FVector(maxX - 240, Rail, Z));
    }
    if (bOfficeLike || Theme == ERBLTheme::Warehouse)
    {
        // A run of four is tried first and a run of three when that fails. The second call
        // continues the stream where the first left it.
        if (!AddGlassPanels(Glass, 4))
        {
            AddGlassPanels(Glass, 3);
        }
    }
    const std::int32_t Screens = Theme == ERBLTheme::Office ? 2 : (bOfficeLike ? 1 : 0);
    for (std::int32_t I = 0; I < Screens; ++I)
    {
        if (!AddGlassScreen(Glass, 3))
        {
            AddGlassScreen(Glass, 2);
        }
    }
    AddShutDoors(Glass, Theme == ERBLTheme::Office ? 4 : (bOfficeLike ? 3 : 2));
    AddSkylightPanes();
}

// Splits the line into equal shares of about 180 and centres one pane in each. A line of 900 gives
// 6 posts and 5 panes, centred at 90, 270 and so on, each 180 - 16 = 164 wide.
void FRBLPlanBuilder::AddGlassBalustrade(const FVector& From, const FVector& To)
{
    const double Dx = To.X - From.X;
    const double Dy = To.Y - From.Y;
    const double Length = std::sqrt(Dx * Dx + Dy * Dy);
    if (Length < 80.0)
    {
        return;
    }
    // Never fewer than two posts: a line of 80 still makes one pane, and the division below cannot
    // meet zero.
    const std::int32_t Posts = std::max(2, FMath::RoundToInt(Length / 180.0) + 1);
    const double Step = 1.0 / (Posts - 1);
    const std::int32_t Yaw = std::abs(Dx) > std::abs(Dy) ? 90 : 0;
    for (std::int32_t K = 0; K + 1 < Posts; ++K)
    {
        const double T = (K + 0.5) * Step;
        AddGlassPane("Glass_Rail", "Glass Balustrade", FVector(From.X + T * Dx, From.Y + T * Dy, From.Z + 8.0),
                     FVector(4.0, Step * Length - 16.0, 86.0), Yaw);
    }
}

// Searches for the fullest glazed bay along a side wall: a run parallel to the wall, closed by end
// panes. Returns false with nothing placed when no try is good enough, which lets the caller ask
// for a shorter run.
bool FRBLPlanBuilder::AddGlassPanels(const FRandomStream& Glass, std::int32_t Count)
{
    const float Run = 120.0f * Count;
    const float Lo = static_cast<float>(mark.X + 400.0);
    const float Hi = static_cast<float>(maxX - 130) - Run;
    if (Lo > Hi)
    {
        return false;
    }
    const float Side = DrawIndex(Glass, 2) == 0 ? -1.0f : 1.0f;

    std::vector<FPaneSpot> Best;
    float BestStart = 0.0f;
    float BestSide = Side;
    // Ends early once a bay is complete, with Count run panes and three end panes, 7 for Count =
    // 4. Otherwise the best of 16 tries wins.
    for (int Try = 0; Try < 16 && static_cast<std::int32_t>(Best.size()) < Count + 3; ++Try)
    {
        const float Start = RBLRound10(Lo + Glass.GetFraction() * (Hi - Lo));
        const float End = Start + Run;
        // Even tries use the drawn side and odd ones the opposite, so one crowded wall does not
        // use up the whole search.
        const float O = (Try % 2 == 0) ? Side : -Side;
        bool bDoorOnWall = false;
        for (const FRBLPlanEntrance& Entrance : plan->entrances)
        {
            // Past halfWidth - 40 on side O, the entrance is in this wall. The margin of 150 at
            // both ends keeps the bay from closing off its doorway.
            if (Entrance.setup == setupIndex && Entrance.at.Z < 100.0 && O * Entrance.at.Y > halfWidth - 40 &&
                Entrance.at.X > Start - 150.0f && Entrance.at.X < End + 150.0f)
            {
                bDoorOnWall = true;
            }
        }
        if (bDoorOnWall)
        {
            continue;
        }
        std::vector<FPaneSpot> Kept;
        std::int32_t RunKept = 0;
        for (std::int32_t K = 0; K < Count; ++K)
        {
            const FPaneSpot Pane = {FVector(Start + 60.0f + 120.0f * K, (halfWidth - 250) * O, 0.0), 90};
            if (IsBoxFree(RBLFootprintBox(Pane.At, PanelSize, Pane.Yaw), true))
            {
                Kept.push_back(Pane);
                ++RunKept;
            }
        }
        // Two panes join the run to the wall at End but just one at Start. The stretch next to the
        // wall stays open there as the way in behind the glass.
        const FPaneSpot Ends[] = {{FVector(End, (halfWidth - 190) * O, 0.0), 0},
                                  {FVector(End, (halfWidth - 70) * O, 0.0), 0},
                                  {FVector(Start, (halfWidth - 190) * O, 0.0), 0}};
        for (const FPaneSpot& Pane : Ends)
        {
            if (IsBoxFree(RBLFootprintBox(Pane.At, PanelSize, Pane.Yaw), true))
            {
                Kept.push_back(Pane);
            }
        }
        const std::int32_t Total = static_cast<std::int32_t>(Kept.size());
        // One run pane may be missing: Count = 4 needs at least 3 in the run and 5 in all. A later
        // bay must beat the best, so a tie keeps the earlier one.
        if (RunKept >= Count - 1 && Total >= Count + 1 && Total > static_cast<std::int32_t>(Best.size()))
        {
            Best = std::move(Kept);
            BestStart = Start;
            BestSide = O;
        }
    }
    if (Best.empty())
    {
        return false;
    }

    // Placed after the search is over, so rejected tries leave no glass behind.
    for (const FPaneSpot& Pane : Best)
    {
        AddFramedPane(RBLGlassName(tmpl.theme), Pane.At, Pane.Yaw);
    }

    // A desk behind the glass.
    const char* Kit = tmpl.theme == ERBLTheme::Warehouse ? "Cover_Desk"
                      : tmpl.theme == ERBLTheme::Mall    ? "Cover_Bench"
                                                         : tmpl.blockKit;
    const FVector Size = RBLKitPieceSize(Kit);
    // Centred 130 in from the side limit, a piece 190 deep reaches from 35 to 225, which just fits
    // between the wall and the run at 250.
    if (Size.Z < 125.0 && Size.Y <= 190.0)
    {
        const FVector Center(BestStart + Run / 2.0f, (halfWidth - 130) * BestSide, 0.0);
        const FRBLFloorBox Clearance = RBLFootprintBox(Center, Size + FVector(48.0, 48.0, 0.0), 0);
        if (IsBoxFree(Clearance, false))
        {
            AddShellPiece("Dressing", Kit, FVector(Center.X, Center.Y, Size.Z / 2.0), Size, true, true, 0);
            solidBoxes.push_back(RBLFootprintBox(Center, Size, 0));
        }
    }
    return true;
}

void FRBLPlanBuilder::AddFramedPane(std::string_view Label, const FVector& At, std::int32_t Yaw)
{
    AddGlassPane("Glass_Panel", Label, At, PanelSize, Yaw);
    const float X = static_cast<float>(At.X);
    const float Y = static_cast<float>(At.Y);
    if (Yaw == 90)
    {
        // Posts stand half a spacing out, so neighbours meet at one: panes at X = 60 and X = 180
        // both ask for a post at 120.
        AddMullion(X - 60.0f, Y);
        AddMullion(X + 60.0f, Y);
    }
    else
    {
        AddMullion(X, Y - 60.0f);
        AddMullion(X, Y + 60.0f);
    }
    // The size is already swapped to suit the pane, so the piece itself keeps yaw 0.
    AddShellPiece("Mullion", "Rail_Steel", FVector(X, Y, 240.0),
                  Yaw == 90 ? FVector(120.0, 10.0, 10.0) : FVector(10.0, 120.0, 10.0), false, false, 0);
}

// Stands a free row of panes across the room or along it. All Count panes must be free in the same
// try before the first is placed, so a screen is whole or absent.
bool FRBLPlanBuilder::AddGlassScreen(const FRandomStream& Glass, std::int32_t Count)
{
    for (int Try = 0; Try < 20; ++Try)
    {
        const bool bAcross = Glass.GetFraction() < 0.6f;
        // Distance the centre must keep from the side limits. Across with Count = 3 it is 180 +
        // 190 = 370, which a halfWidth of 300 rules out, while a screen along the room still has
        // 110 to either side.
        const float Offset = bAcross ? 60.0f * Count + 190.0f : 190.0f;
        const float Room = static_cast<float>(halfWidth) - Offset;
        const float Length = bAcross ? 0.0f : 120.0f * Count;
        const float Lo = static_cast<float>(mark.X + 380.0);
        const float Hi = static_cast<float>(maxX - 220) - Length;
        // The next try draws the direction again, so a room too narrow for one direction can still
        // take the other.
        if (Room < 0.0f || Lo > Hi)
        {
            continue;
        }
        const float Low = Offset - static_cast<float>(halfWidth);
        const float Y0 = RBLRound10(Low + Glass.GetFraction() * (Room - Low));
        const float X0 = RBLRound10(Lo + Glass.GetFraction() * (Hi - Lo));
        std::vector<FPaneSpot> Panes;
        for (std::int32_t J = 0; J < Count; ++J)
        {
            // Across, the row is centred on Y0: three panes sit at -120, 0 and +120, two at -60
            // and +60. Along, it starts at X0.
            const FPaneSpot Pane = bAcross ? FPaneSpot{FVector(X0, Y0 + (J + 0.5f - Count / 2.0f) * 120.0f, 0.0), 0}
                                           : FPaneSpot{FVector(X0 + 60.0f + 120.0f * J, Y0, 0.0), 90};
            if (IsBoxFree(RBLFootprintBox(Pane.At, PanelSize, Pane.Yaw), true))
            {
                Panes.push_back(Pane);
            }
        }
        if (static_cast<std::int32_t>(Panes.size()) != Count)
        {
            continue;
        }
        for (const FPaneSpot& Pane : Panes)
        {
            AddFramedPane("Glass Screen", Pane.At, Pane.Yaw);
        }
        return true;
    }
    return false;
}

// Cuts up to Count closed doors into the side walls. Positions 40 apart on both walls are shuffled
// and each gets one chance, so crowded walls end up with fewer doors.
void FRBLPlanBuilder::AddShutDoors(const FRandomStream& Glass, std::int32_t Count)
{
    const ERBLTheme Theme = tmpl.theme;
    const bool bThemed = Theme == ERBLTheme::Warehouse || Theme == ERBLTheme::Office || Theme == ERBLTheme::Hospital ||
                         Theme == ERBLTheme::Mall;
    const std::string FloorKit = GetFloorKit();

    std::vector<std::pair<std::int32_t, float>> Candidates; // side, x
    for (const std::int32_t S : {-1, 1})
    {
        for (float X = static_cast<float>(mark.X + 320.0); X <= maxX - 200; X += 40.0f)
        {
            Candidates.emplace_back(S, RBLRound10(X));
        }
    }
    RBLShuffle(Glass, Candidates);

    // Rounded up, so 3 doors allow two on a wall and 2 doors allow one on each.
    const std::int32_t PerSide = (Count + 1) / 2;
    std::int32_t Placed = 0;
    std::int32_t SideCount[2] = {0, 0};
    std::vector<float> SideDoors[2];
    for (const auto& [S, X] : Candidates)
    {
        if (Placed >= Count)
        {
            break;
        }
        // Drawn before the spacing tests because they depend on the width of the style.
        const bool bDouble = bThemed && DrawIndex(Glass, 3) == 0;
        const FDoorStyle& Style = bDouble ? DoubleDoor : SingleDoor;
        const int SideIndex = S < 0 ? 0 : 1;
        if (SideCount[SideIndex] >= PerSide)
        {
            continue;
        }
        bool bSkip = false;
        for (const float Other : SideDoors[SideIndex])
        {
            bSkip = bSkip || std::abs(Other - X) < 340.0f;
        }
        const float WallY = static_cast<float>((halfWidth - 10) * S);
        for (const FRBLPlanEntrance& Entrance : plan->entrances)
        {
            if (bSkip || Entrance.setup != setupIndex)
            {
                continue;
            }
            // At least 150 of wall must remain between two openings: with widths of 112 each, the
            // centres need to be 262 apart.
            if (std::abs(Entrance.at.Y - WallY) < 60.0 &&
                std::abs(Entrance.at.X - X) < (Entrance.width + Style.Width) / 2.0 + 150.0)
            {
                bSkip = true;
            }
            if (!Entrance.path.empty() && std::abs(Entrance.path[0].Y - WallY) < 60.0 &&
                std::abs(Entrance.path[0].X - X) < (140.0 + Style.Width) / 2.0 + 150.0)
            {
                bSkip = true;
            }
        }
        if (bSkip)
        {
            continue;
        }
        const float NearY = static_cast<float>((halfWidth - 100) * S);
        const float FarY = static_cast<float>((halfWidth - 8) * S);
        const float HalfWidth = Style.Width / 2.0f + 34.0f;
        // On the negative side NearY is the greater value, -500 against -592 for a halfWidth of
        // 600, so min and max put the box corners in order.
        const FRBLFloorBox Threshold = {X - HalfWidth, std::min(NearY, FarY), X + HalfWidth, std::max(NearY, FarY)};
        if (!IsBoxFree(Threshold, true))
        {
            continue;
        }

        FRBLPlanEntrance Opening;
        Opening.setup = setupIndex;
        Opening.kind = Style.Kit;
        Opening.width = Style.Width;
        Opening.height = Style.Height;
        Opening.at = FVector(X, WallY, 0.0);
        Opening.yaw = S < 0 ? 90 : -90;
        // The wall is cut before the door is added. A refused cut drops the candidate, and no door
        // is left standing against solid wall.
        if (!CutEntrance(Opening, FloorKit, 90))
        {
            continue;
        }
        const std::int32_t Index =
            AddActor(ERBLPlanActorType::Prop, "ShutDoor", DoorLabel(Theme, bDouble), "", "door", Opening.at);
        FRBLPlanActor& Door = CurrentSetup().actors[Index];
        Door.slot = std::string("Shut_") + Style.Kit;
        Door.size = FVector(20.0, Style.Width, Style.Height);
        Door.yaw = Opening.yaw;
        Door.surface = Style.Surface;
        Door.breakHealth = Style.BreakHealth;
        ++SideCount[SideIndex];
        SideDoors[SideIndex].push_back(X);
        ++Placed;
    }
}
