/*
 * Fills stages with decoys, blocks, side dressing, shut doors, glass and extra challenge cast,
 * then checks the rules that the random placement must keep. The usual path is to begin a stage,
 * add its entrances, call the Add method under test and read the results from the current setup's
 * actors and the plan's shell pieces. Entrances go in first because doors, glass and challenge
 * runners are placed in relation to them. Tests of random layouts repeat over many seeds and check
 * limits and spacing instead of exact positions, with a few totals to prove that something was
 * placed at all.
 */
#include "PlanBuilderFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
int CountLabel(const FRBLPlanSetup& Setup, const char* Label)
{
    int Count = 0;
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        Count += Actor.label == Label ? 1 : 0;
    }
    return Count;
}

// Counts by role, so panes with different labels and slots are all included.
int CountGlass(const FRBLPlanSetup& Setup)
{
    int Count = 0;
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        Count += Actor.role == "glass" ? 1 : 0;
    }
    return Count;
}

// Collects actors whose slot begins with "Shut_"; rfind with position 0 can match only at the
// start of the string. The pointers refer into Setup.actors, so call this after the last actor has
// been added.
std::vector<const FRBLPlanActor*> ShutDoors(const FRBLPlanSetup& Setup)
{
    std::vector<const FRBLPlanActor*> Doors;
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        if (Actor.slot.rfind("Shut_", 0) == 0)
        {
            Doors.push_back(&Actor);
        }
    }
    return Doors;
}

// A themed room stage of the template's largest size with its front and side doors.
void LayRoom(FStageBuilder& S, int Index = 0)
{
    const FRBLThemeTemplate& T = *S.B.templateRow;
    // Stages follow each other along x at 2400 cm steps, so index 1 starts at 2400. The template's
    // depth is the full width of the stage, half of it on either side of y = 0.
    S.BeginSetup(Index, ERBLSetShape::Room, Index * 2400, T.lengthMax, T.depthMax, T.height);
    S.B.AddEntrance(ERBLSide::Front, 0);
    S.B.AddEntrance(ERBLSide::Left, 0);
}
} // namespace

TEST(Dressing, DecoysComeInTurn)
{
    FStageBuilder S(ERBLTheme::Warehouse, 5);
    LayRoom(S);
    // Four are requested from a cycle of three, so the last one shows the cycle wrapping round to
    // the crate.
    S.B.AddDecoys(4);
    std::vector<const FRBLPlanActor*> Decoys;
    for (const FRBLPlanActor& Actor : S.Setup().actors)
    {
        if (Actor.role == "decoy")
        {
            Decoys.push_back(&Actor);
        }
    }
    ASSERT_EQ(Decoys.size(), 4u);
    EXPECT_EQ(Decoys[0]->label, "Empty Crate");
    EXPECT_EQ(Decoys[0]->slot, "Decoy_Crate");
    EXPECT_EQ(Decoys[1]->type, ERBLPlanActorType::Pickup);
    // Which of the two weapons appears is a random draw, so the test accepts both and does not
    // depend on the seed.
    EXPECT_TRUE(Decoys[1]->weapon == ERBLWeapon::Bottle || Decoys[1]->weapon == ERBLWeapon::Knife);
    EXPECT_TRUE(Decoys[1]->startsCut);
    EXPECT_EQ(Decoys[1]->hint, "A prop. Restore it if you like.");
    EXPECT_EQ(Decoys[2]->slot, "Cover_Barrier");
    EXPECT_EQ(Decoys[2]->hint, "Cover, a long way from anywhere useful");
    EXPECT_EQ(Decoys[3]->label, "Empty Crate");
}

TEST(Dressing, BlocksAndSideDressing)
{
    for (int Seed = 1; Seed <= 20; ++Seed)
    {
        FStageBuilder S(ERBLTheme::Warehouse, 3, Seed);
        LayRoom(S);
        // Taken after the entrances are in, because the check below must count only the boxes that
        // the blocks add.
        const size_t Solid = S.B.solidBoxes.size();
        S.B.AddBlocks();
        const int Blocks = S.CountPieces("_Block_");
        EXPECT_LE(Blocks, 3);
        for (const FRBLPlanPiece& Piece : S.Plan.shell)
        {
            if (Piece.name.find("_Block_") == std::string::npos)
            {
                continue;
            }
            EXPECT_EQ(Piece.slot, "Rack_Tall");
            EXPECT_TRUE(Piece.yaw == 0 || Piece.yaw == 90);
            // Blocks stay at least 380 cm beyond the mark and 340 cm short of the far end, which
            // leaves open floor at both. The limits apply to the piece's centre, not its edge.
            EXPECT_GE(Piece.at.X, S.B.mark.X + 380);
            EXPECT_LE(Piece.at.X, S.B.maxX - 340);
        }
        // A block must be entered as solid as well as drawn in the shell, or later placement could
        // put something inside it.
        EXPECT_EQ(S.B.solidBoxes.size(), Solid + Blocks);
        S.B.AddDressing();
        for (const FRBLPlanPiece& Piece : S.Plan.shell)
        {
            if (Piece.name.find("_Dressing_") == std::string::npos)
            {
                continue;
            }
            // Against a side wall, inside the stage.
            const FVector Size = RBLKitPieceSize(Piece.slot);
            // The tolerance of 5.1 allows for rounding to a 10 cm grid, which can move a piece by
            // up to 5. With a half width of 470 and a piece 60 deep, 436 would become 440.
            EXPECT_NEAR(std::abs(Piece.at.Y), S.B.halfWidth - Size.Y / 2 - 4, 5.1) << Piece.slot;
            EXPECT_GE(Piece.at.X, S.B.minX + 60);
            EXPECT_LE(Piece.at.X, S.B.maxX - 60);
        }
        EXPECT_LE(S.CountPieces("_Dressing_"), 6);
    }
}

TEST(Dressing, ModifierDrumsAndMovedCover)
{
    FStageBuilder S(ERBLTheme::Highway, 3);
    // The modifier has to be set before AddModifierDressing, which takes its cue from it. The
    // plain builder further down has none set and gets no modifier actors.
    S.B.modifier = RBLGetLocationModifier(ERBLTheme::Highway);
    LayRoom(S);
    S.B.AddModifierDressing();
    EXPECT_EQ(CountLabel(S.Setup(), "Fuel Drum"), 1);
    EXPECT_EQ(S.CountActors("modifier"), 3);
    for (const FRBLPlanActor& Actor : S.Setup().actors)
    {
        if (Actor.label == "Fuel Drum")
        {
            EXPECT_EQ(Actor.hint, "Fell off a truck - shoot it");
            EXPECT_EQ(Actor.type, ERBLPlanActorType::Barrel);
            // This drum is there from the start, unlike the barrel from AddBarrel, which begins
            // cut and has to be restored.
            EXPECT_FALSE(Actor.startsCut);
        }
    }
    FStageBuilder None;
    LayRoom(None);
    None.B.AddModifierDressing();
    EXPECT_EQ(None.CountActors("modifier"), 0);
}

TEST(Dressing, ShutDoorsSplitBetweenTheWalls)
{
    struct FCase
    {
        ERBLTheme Theme;
        int MaxDoors;
        bool bGlass;
    };
    // MaxDoors is the limit for the whole room, both walls together. With bGlass false no glass
    // may appear at all; with it true the glass is not counted, since a seed may leave no space
    // for it.
    const FCase Cases[] = {{ERBLTheme::Office, 4, true},   {ERBLTheme::Hospital, 3, true},
                           {ERBLTheme::Mall, 3, true},     {ERBLTheme::Warehouse, 2, true},
                           {ERBLTheme::House, 2, false},   {ERBLTheme::Highway, 0, false},
                           {ERBLTheme::Military, 0, false}};
    for (const FCase& Case : Cases)
    {
        // Summed over all seeds, because one seed may place no door. Without this total the upper
        // limits would also pass if doors were never placed.
        int AnyDoors = 0;
        for (int Seed = 1; Seed <= 12; ++Seed)
        {
            FStageBuilder S(Case.Theme, 3, Seed);
            LayRoom(S);
            S.B.AddGlassAndDoors(0);
            const auto Doors = ShutDoors(S.Setup());
            EXPECT_LE(static_cast<int>(Doors.size()), Case.MaxDoors) << static_cast<int>(Case.Theme);
            AnyDoors += static_cast<int>(Doors.size());
            int Sides[2] = {0, 0};
            for (const FRBLPlanActor* Door : Doors)
            {
                // Side 0 is the wall at negative y, side 1 the one at positive y. The yaw check
                // below uses the same sign, so both doors face into the room.
                ++Sides[Door->at.Y < 0 ? 0 : 1];
                EXPECT_EQ(Door->role, "door");
                EXPECT_EQ(Door->yaw, Door->at.Y < 0 ? 90 : -90);
                EXPECT_EQ(std::abs(Door->at.Y), S.B.halfWidth - 10);
                if (Case.Theme == ERBLTheme::House)
                {
                    EXPECT_EQ(Door->label, "Door");
                    EXPECT_EQ(Door->slot, "Shut_Stairwell");
                    EXPECT_EQ(Door->size, FVector(20, 112, 222));
                }
                for (const FRBLPlanActor* Other : Doors)
                {
                    if (Other != Door && (Other->at.Y < 0) == (Door->at.Y < 0))
                    {
                        // Doors on one wall keep their centres at least 340 cm apart. Doors on
                        // opposite walls are not compared and may face each other.
                        EXPECT_GE(std::abs(Other->at.X - Door->at.X), 340);
                    }
                }
            }
            // Half of the limit, rounded up: 4 and 3 both allow two doors per wall, 2 allows one
            // and 0 allows none.
            EXPECT_LE(Sides[0], (Case.MaxDoors + 1) / 2);
            EXPECT_LE(Sides[1], (Case.MaxDoors + 1) / 2);
            if (!Case.bGlass)
            {
                EXPECT_EQ(CountGlass(S.Setup()), 0) << static_cast<int>(Case.Theme);
            }
            // Every shut door sits in a recess cut into its wall.
            EXPECT_EQ(S.CountPieces("_Cupboard_"), 5 * static_cast<int>(Doors.size()));
        }
        if (Case.MaxDoors > 0)
        {
            EXPECT_GT(AnyDoors, 0) << static_cast<int>(Case.Theme);
        }
    }
}

TEST(Dressing, GlassRunsKeepClearOfLowDoors)
{
    int Runs = 0;
    for (int Seed = 1; Seed <= 30; ++Seed)
    {
        FStageBuilder S(ERBLTheme::Office, 3, Seed);
        S.BeginSetup(0, ERBLSetShape::Room, 0, 2600, 840, 320);
        S.B.AddEntrance(ERBLSide::Front, 0);
        S.B.AddEntrance(ERBLSide::Left, 0);
        S.B.AddEntrance(ERBLSide::Right, 0);
        S.B.AddGlassAndDoors(0);
        for (const FRBLPlanActor& Pane : S.Setup().actors)
        {
            if (Pane.label != "Boardroom Glass")
            {
                continue;
            }
            ++Runs;
            EXPECT_EQ(Pane.slot, "Glass_Panel");
            EXPECT_EQ(Pane.size, FVector(4, 108, 234));
            for (const FRBLPlanEntrance& Door : S.Plan.entrances)
            {
                // The product is positive when both are on the same side of y = 0. The second test
                // keeps doors close to a side wall: with a half width of 420 the limit is 380, and
                // side doors stand at 410.
                const bool bSameWall = Door.at.Y * Pane.at.Y > 0 && std::abs(Door.at.Y) > S.B.halfWidth - 40;
                if (bSameWall)
                {
                    // A run never comes within 150 cm of a low door on its wall.
                    EXPECT_GE(std::abs(Door.at.X - Pane.at.X), 150) << Seed;
                }
            }
        }
        // Glass on the floor is in the footprints; mullions are placed once per key.
        std::set<std::pair<double, double>> Mullions;
        for (const FRBLPlanPiece& Piece : S.Plan.shell)
        {
            if (Piece.name.find("_Mullion_") != std::string::npos && Piece.size.Z == 240)
            {
                // insert reports false for a position already in the set, so two mullions at one
                // spot, such as where neighbouring panes meet, fail here. The set is new for each
                // seed.
                EXPECT_TRUE(Mullions.insert({Piece.at.X, Piece.at.Y}).second);
            }
        }
    }
    // Guards against a pass without any glass, since the checks above run only when a pane is
    // found.
    EXPECT_GT(Runs, 0);
}

TEST(Dressing, ChallengeCast)
{
    {
        // Depth 1: two runners through one door at 2.6 and 3.1 s, the second with a pistol.
        FStageBuilder S(ERBLTheme::Warehouse, 1);
        LayRoom(S, 1);
        // The gag is set before AddChallenge because it decides who is added: runners with guns,
        // fighters with blades or fists, or another sniper.
        S.Setup().gag = ERBLGag::Heavy;
        S.B.AddChallenge();
        std::vector<const FRBLPlanActor*> Challenge;
        for (const FRBLPlanActor& Actor : S.Setup().actors)
        {
            if (Actor.challenge)
            {
                Challenge.push_back(&Actor);
            }
        }
        ASSERT_EQ(Challenge.size(), 2u);
        // Times are whole tenths of a second, so 26 is 2.6 s. The second runner follows 5 tenths
        // later through the same door, so the two do not come in together.
        EXPECT_EQ(Challenge[0]->enterAfter, 26);
        EXPECT_EQ(Challenge[1]->enterAfter, 31);
        EXPECT_EQ(Challenge[0]->entrance, Challenge[1]->entrance);
        EXPECT_EQ(Challenge[0]->weapon, ERBLWeapon::Rifle);
        EXPECT_EQ(Challenge[1]->weapon, ERBLWeapon::Pistol);
        EXPECT_EQ(Challenge[0]->wave, 9);
        EXPECT_EQ(S.Setup().challengeNote, "2 more through the door");
    }
    {
        // Depth 2 and on: a runner and an armored goon.
        FStageBuilder S(ERBLTheme::Warehouse, 3);
        LayRoom(S, 1);
        S.Setup().gag = ERBLGag::Crossfire;
        S.B.AddChallenge();
        EXPECT_EQ(S.Setup().challengeNote, "2 more, one of them armored");
        EXPECT_EQ(S.CountActors("challenge"), 2);
    }
    {
        FStageBuilder S(ERBLTheme::Warehouse, 3);
        LayRoom(S, 1);
        S.Setup().gag = ERBLGag::SwordFight;
        S.B.AddChallenge();
        std::vector<const FRBLPlanActor*> Fighters;
        for (const FRBLPlanActor& Actor : S.Setup().actors)
        {
            if (Actor.challenge)
            {
                Fighters.push_back(&Actor);
            }
        }
        ASSERT_EQ(Fighters.size(), 2u);
        // Blade fighters come much later than the gunmen, at 9 and 12 seconds, and 3 seconds
        // apart.
        EXPECT_EQ(Fighters[0]->enterAfter, 90);
        EXPECT_EQ(Fighters[1]->enterAfter, 120);
        EXPECT_TRUE(Fighters[0]->closeCombat && Fighters[1]->closeCombat);
        EXPECT_EQ(S.Setup().challengeNote, "2 more with a blade");
    }
    {
        FStageBuilder S(ERBLTheme::Warehouse, 2);
        LayRoom(S, 1);
        S.Setup().gag = ERBLGag::FistFight;
        S.B.AddChallenge();
        EXPECT_EQ(S.Setup().challengeNote, "1 more with bare hands");
    }
    {
        FStageBuilder S(ERBLTheme::Office, 3);
        S.BeginSetup(1, ERBLSetShape::Rooftops, 3000, 1700, 1300, 100);
        S.Setup().gag = ERBLGag::SniperDuel;
        // Two snipers are placed first because the challenge sniper's timing depends on how many
        // are already there.
        S.B.AddRooftopSniper(0);
        S.B.AddRooftopSniper(1);
        S.B.AddChallenge();
        EXPECT_EQ(S.Setup().challengeNote, "1 more rifle on the far roofs");
        const FRBLPlanActor& Last = S.Setup().actors.back();
        EXPECT_TRUE(Last.challenge);
        EXPECT_EQ(Last.role, "challenge");
        // With two snipers present this is 25 * 2 + 35 = 85; one more sniper before the call would
        // push it back by another 25.
        EXPECT_EQ(Last.firstShot, 25 * 2 + 35); // timed after the two already there
    }
}

TEST(Dressing, AtriumBalustrades)
{
    FStageBuilder S(ERBLTheme::Mall, 3);
    S.BeginSetup(0, ERBLSetShape::Atrium, 0, 2400, 1300, 720);
    S.B.BuildAtriumRoof(720);
    S.B.AddGlassAndDoors(0);
    int Balustrade = 0;
    for (const FRBLPlanActor& Pane : S.Setup().actors)
    {
        if (Pane.label == "Glass Balustrade")
        {
            ++Balustrade;
            // The panes stand 8 cm above the balcony floor, so the expected height follows
            // platformZ rather than a fixed number.
            EXPECT_EQ(Pane.at.Z, S.B.platformZ + 8);
            EXPECT_EQ(Pane.size.Z, 86);
        }
    }
    // Two side runs from balconyStartX to maxX - 240 and one across the far end.
    const double Side = S.B.maxX - 240 - S.B.balconyStartX;
    // Works out the number of posts, then takes one less for the panes between them. The length is
    // divided by 180 and rounded to the nearest whole number, with at least two posts so that a
    // short run still has one pane. A run of 900 gives 6 posts and 5 panes.
    const int SidePanes = std::max(2, static_cast<int>(std::floor(Side / 180 + 0.5)) + 1) - 1;
    // The far run stops 220 cm short of the wall on either side. For a half width of 650 that is
    // 860 cm, and 860 / 180 = 4.8 rounds to 5 panes.
    const double Across = 2.0 * (S.B.halfWidth - 220);
    const int AcrossPanes = std::max(2, static_cast<int>(std::floor(Across / 180 + 0.5)) + 1) - 1;
    EXPECT_EQ(Balustrade, 2 * SidePanes + AcrossPanes);
    EXPECT_EQ(CountLabel(S.Setup(), "Skylight"), 10);
}
