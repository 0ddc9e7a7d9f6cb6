/*
 * Builds the scenery of each set shape through the stage fixture and measures the resulting plan:
 * far roofs, the opposite tower, the street facade, the atrium and the rows of city blocks.
 * BeginSetup lays out the shape and fills Plan.shell as well as the builder's perches and limits;
 * a few tests then call one further step, such as the atrium roof or the tower glass. Pieces are
 * looked up by the kind inside their name, and index checks rely on the order in which they were
 * added. Where layout depends on the seed, a test loops over many seeds and checks bounds instead
 * of single values.
 */
#include "PlanBuilderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
// Returns pointers into Plan.shell in the order the pieces were added. They go stale once the
// shell grows, so collect them after the last building step. Kinds are passed with an underscore
// on both sides, which keeps "_City_" from also matching "_CityRoof_". A null Slot accepts any
// slot.
std::vector<const FRBLPlanPiece*> PiecesOf(const FRBLLocationPlan& Plan, const char* Kind, const char* Slot = nullptr)
{
    std::vector<const FRBLPlanPiece*> Out;
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        if (FStringUtil::Contains(Piece.name, Kind) && (!Slot || Piece.slot == Slot))
        {
            Out.push_back(&Piece);
        }
    }
    return Out;
}
} // namespace

TEST(ShapeShells, FarRoofsTakeEachHeightOnce)
{
    for (int Seed = 1; Seed <= 40; ++Seed)
    {
        FStageBuilder S(ERBLTheme::Warehouse, 3, Seed);
        S.BeginSetup(0, ERBLSetShape::Rooftops, 0, 1700, 1300, 100);
        // A multiset ignores which roof got which height but still counts them: three roofs with
        // two perches each must use 150, 520 and 900 once per roof.
        std::multiset<double> Heights;
        for (const FRBLPerch& Perch : S.B.perches)
        {
            Heights.insert(Perch.position.Z);
        }
        EXPECT_EQ(Heights, (std::multiset<double>{150, 150, 520, 520, 900, 900})) << Seed;
        const auto Bodies = PiecesOf(S.Plan, "_FarRoof_", "Tower_Body");
        ASSERT_EQ(Bodies.size(), 3u);
        EXPECT_EQ(Bodies[1]->at.Y, 0) << Seed; // the middle roof is on the centre line
        EXPECT_LE(Bodies[0]->at.Y, -1300);
        EXPECT_GE(Bodies[2]->at.Y, 1300);
        float Farthest = 0;
        for (const FRBLPlanPiece* Body : Bodies)
        {
            // A body is 900 deep, so its near face is 450 before its centre. The gap is measured
            // from 30 beyond the end of the set.
            const double Gap = Body->at.X - 450 - (S.B.maxX + 30);
            EXPECT_GE(Gap, 5200);
            EXPECT_LE(Gap, 8200);
            Farthest = std::max(Farthest, static_cast<float>(Body->at.X - 450 + 900));
        }
        EXPECT_EQ(S.B.perches.size(), 6u);
        for (const FRBLPerch& Perch : S.B.perches)
        {
            EXPECT_EQ(Perch.kind, 3);
            EXPECT_EQ(Perch.fallOffset, FVector(-120, 0, 0));
        }
        // The content limit follows the roof that reaches farthest, whichever of the three that is
        // for this seed.
        EXPECT_FLOAT_EQ(S.B.contentMaxX, Farthest + 60 + 1000);
    }
}

TEST(ShapeShells, OppositeTowerAcrossTheGap)
{
    for (int Seed = 1; Seed <= 40; ++Seed)
    {
        FStageBuilder S(ERBLTheme::Office, 3, Seed);
        S.BeginSetup(0, ERBLSetShape::Towers, 0, 1700, 1300, 100);
        const float Gap = S.B.oppositeTowerX - (S.B.maxX + 30);
        EXPECT_GE(Gap, 1300);
        EXPECT_LE(Gap, 1800);
        // The gap is drawn in steps of 20.
        EXPECT_EQ(static_cast<int>(Gap) % 20, 0);
        EXPECT_EQ(PiecesOf(S.Plan, "_Column_").size(), 4u);
        EXPECT_EQ(PiecesOf(S.Plan, "_Storey_").size(), 4u);
        // Perches on storeys 0..2 every 300 cm from 160 - W while below W - 100.
        EXPECT_EQ(S.B.perches.size(), 3u * 4u);
        const auto Backs = PiecesOf(S.Plan, "_Facade_");
        ASSERT_EQ(Backs.size(), 1u);
        EXPECT_EQ(Backs[0]->slot, "Wall_Office");
        EXPECT_FLOAT_EQ(S.B.contentMaxX, S.B.oppositeTowerX + 540 + 1000);
    }
}

TEST(ShapeShells, StreetFacadeWindowsAndPerches)
{
    FStageBuilder S(ERBLTheme::Highway, 3);
    S.BeginSetup(0, ERBLSetShape::Street, 0, 2000, 1400, 100);
    const int Windows = 3;
    // Each window is centred in its bay of about 466.7, which puts the perches at y -466.7, 0 and
    // 466.7.
    const double Bay = 1400.0 / Windows;
    ASSERT_EQ(S.B.perches.size(), 2u * Windows);
    for (size_t I = 0; I < S.B.perches.size(); ++I)
    {
        const FRBLPerch& Perch = S.B.perches[I];
        EXPECT_EQ(Perch.kind, 1);
        EXPECT_NEAR(Perch.position.Y, (I % Windows + 0.5) * Bay - 700, 1e-3);
        // Perches are added storey by storey, so the first three belong to the lower row of
        // windows.
        EXPECT_EQ(Perch.position.Z, I < 3 ? 330 : 660);
        EXPECT_EQ(Perch.position.X, S.B.maxX + 70);
    }
    EXPECT_EQ(PiecesOf(S.Plan, "_Sill_").size(), 2u * Windows);
    // Ground storey, two bands, four piers a storey, back wall and two sides.
    EXPECT_EQ(PiecesOf(S.Plan, "_Facade_").size(), 1u + 2u * (1 + Windows + 1) + 1u + 2u);
    EXPECT_FLOAT_EQ(S.B.contentMaxX, S.B.maxX + 380);
    // Six rows of city blocks, each a run of blocks with a roof.
    EXPECT_EQ(PiecesOf(S.Plan, "_City_").size(), PiecesOf(S.Plan, "_CityRoof_").size());
}

TEST(ShapeShells, AtriumWithoutAPlatformKit)
{
    FStageBuilder S(ERBLTheme::Hospital, 3);
    S.BeginSetup(0, ERBLSetShape::Atrium, 0, 2400, 1300, 720);
    const auto Balconies = PiecesOf(S.Plan, "_Balcony_");
    ASSERT_EQ(Balconies.size(), 3u);
    for (const FRBLPlanPiece* Balcony : Balconies)
    {
        EXPECT_EQ(Balcony->slot, "Platform_Concrete");
        // The slab's centre lies 10 below the walking height of 320 that platformZ and the perches
        // use.
        EXPECT_EQ(Balcony->at.Z, 310);
    }
    EXPECT_TRUE(S.B.hasPlatform);
    EXPECT_EQ(S.B.platformZ, 320);
    EXPECT_EQ(S.B.platformMinX, static_cast<int>(S.B.balconyStartX));
    EXPECT_EQ(S.B.balconyStartX, S.B.mark.X + 700);
    // The platform is 900 long unless the set ends sooner; 140 stay free before its end.
    EXPECT_EQ(S.B.platformMaxX, std::min(S.B.platformMinX + 900, S.B.maxX - 140));
    EXPECT_EQ(PiecesOf(S.Plan, "_Step_").size(), 14u);
    EXPECT_EQ(PiecesOf(S.Plan, "_Leg_").size(), 4u);
    for (const FRBLPerch& Perch : S.B.perches)
    {
        EXPECT_EQ(Perch.kind, 0);
        EXPECT_EQ(Perch.position.Z, 320);
    }
    // The top step is 280 high (320 less an eighth), the lowest 40.
    const auto Steps = PiecesOf(S.Plan, "_Step_");
    // Steps drop by an eighth of 320, which is 40: 280, 240 and so on down to 40. That makes seven
    // steps, and the 14 counted above are two such runs.
    EXPECT_EQ(Steps[0]->size.Z, 280);
    EXPECT_EQ(Steps[6]->size.Z, 40);
}

TEST(ShapeShells, AtriumRoofAndSkylights)
{
    FStageBuilder S(ERBLTheme::Mall, 3);
    S.BeginSetup(0, ERBLSetShape::Atrium, 0, 2400, 1300, 720);
    S.B.BuildAtriumRoof(720);
    // Open middle x from 220 to 2140 (1920 long: 5 cells), y within +-410 (2 cells).
    ASSERT_EQ(S.B.skylightXs.size(), 6u);
    ASSERT_EQ(S.B.skylightYs.size(), 3u);
    EXPECT_EQ(S.B.skylightXs.front(), 220);
    EXPECT_EQ(S.B.skylightXs.back(), 2140);
    EXPECT_EQ(S.B.skylightYs.front(), -410);
    EXPECT_EQ(S.B.skylightZ, 780);
    EXPECT_EQ(PiecesOf(S.Plan, "_Roof_").size(), 4u);
    EXPECT_EQ(PiecesOf(S.Plan, "_Roof_")[0]->slot, "Ceiling_Steel");
    // Other actors may already be in the setup, so the panes are counted from here. An index also
    // stays valid when the vector grows, unlike a reference.
    const size_t Before = S.Setup().actors.size();
    S.B.AddSkylightPanes();
    // One pane for each of the 5 x 2 cells.
    EXPECT_EQ(S.Setup().actors.size() - Before, 10u);
    const FRBLPlanActor& Pane = S.Setup().actors[Before];
    EXPECT_EQ(Pane.label, "Skylight");
    EXPECT_EQ(Pane.slot, "Glass_Roof");
    EXPECT_EQ(Pane.at.Z, 780);
    EXPECT_EQ(Pane.size.Z, 4);
}

TEST(ShapeShells, CityRows)
{
    // A row of 1100 is one block unless its first width is exactly 600.
    int SplitSeeds = 0;
    for (int Seed = 1; Seed < 4000; ++Seed)
    {
        FStageBuilder S;
        S.B.setupIndex = 0;
        S.Plan.setups.emplace_back();
        S.B.cityStream = FRandomStream(Seed);
        // Repeats the row's first draw on a fresh stream. A rounded 30 stands for a width of 600,
        // which happens for fractions below 1/70. That leaves 1100 - 600 = 500, enough for a
        // second block; in the other cases the rest is joined to the first.
        const bool bSix = FMath::RoundToInt(30.0f + 35.0f * FRandomStream(Seed).GetFraction()) == 30;
        S.B.AddCityRow(true, 500, 0, 1100, -10, 700, 1500, 340);
        const auto Blocks = PiecesOf(S.Plan, "_City_");
        const auto Roofs = PiecesOf(S.Plan, "_CityRoof_");
        ASSERT_EQ(Blocks.size(), Roofs.size());
        if (bSix)
        {
            ++SplitSeeds;
            ASSERT_EQ(Blocks.size(), 2u);
            EXPECT_EQ(Blocks[0]->size.Y, 600);
            EXPECT_EQ(Blocks[1]->size.Y, 500);
        }
        else
        {
            ASSERT_EQ(Blocks.size(), 1u) << Seed;
            EXPECT_EQ(Blocks[0]->size.Y, 1100);
            EXPECT_EQ(Blocks[0]->at.Y, 550);
            EXPECT_EQ(Blocks[0]->at.X, 500);
            EXPECT_EQ(Blocks[0]->size.X, 340);
            // The roof sticks out by 10 on all four sides.
            EXPECT_EQ(Roofs[0]->size, FVector(360, 1120, 10));
            EXPECT_TRUE(Blocks[0]->slot == "City_Glass" || Blocks[0]->slot == "City_Block");
            const double Top = Blocks[0]->at.Z + Blocks[0]->size.Z / 2;
            // Stored on the 10 cm grid, centre and height each rounded.
            EXPECT_GE(Top, 700 - 10);
            // Rounding can move the centre by 5 and half the height by 2.5, so 10 covers both.
            EXPECT_LE(Top, 1500 + 10);
        }
        // Each block costs three draws, so a single block uses 3 and a split row 6. A change here
        // would shift the blocks of later rows that share the stream.
        EXPECT_EQ(S.B.cityStream.Seed,
                  [&]
                  {
                      FRandomStream R(Seed);
                      for (size_t I = 0; I < 3 * Blocks.size(); ++I)
                      {
                          R.GetFraction();
                      }
                      return R.Seed;
                  }());
    }
    // Proves that the rare split branch above was reached at all.
    EXPECT_GT(SplitSeeds, 0);

    // At most 24 blocks however long the row; none when it is shorter than a centimetre.
    FStageBuilder Long;
    Long.B.setupIndex = 0;
    Long.Plan.setups.emplace_back();
    Long.B.AddCityRow(false, 0, 0, 1000000, -10, 700, 1500, 300);
    EXPECT_EQ(PiecesOf(Long.Plan, "_City_").size(), 24u);
    // The same stage is used again, so an unchanged 24 means that nothing was added.
    Long.B.AddCityRow(false, 0, 0, 0.5f, -10, 700, 1500, 300);
    EXPECT_EQ(PiecesOf(Long.Plan, "_City_").size(), 24u);
}

TEST(ShapeShells, TowerGlassLeavesTheGangwayClear)
{
    FStageBuilder S(ERBLTheme::Office, 3);
    S.BeginSetup(0, ERBLSetShape::Towers, 0, 1700, 1300, 100);
    // The gangway has to exist before the glass is placed, since the panes are cut or left out
    // around it.
    const FRBLPlanEntrance& Gangway = S.Plan.entrances[S.B.AddEntrance(ERBLSide::Front, 0)];
    const double Y = Gangway.at.Y;
    S.B.AddTowerGlass();
    int Panes = 0;
    for (const FRBLPlanActor& Actor : S.Setup().actors)
    {
        if (Actor.label != "Tower Glass")
        {
            continue;
        }
        ++Panes;
        EXPECT_EQ(Actor.at.X, RBLSnapToGrid(S.B.oppositeTowerX + 2, 1));
        EXPECT_GE(Actor.size.Y, 60);
        EXPECT_LE(Actor.size.Y, 280);
        // Panes at height 2 are those of the lowest storey, where the gangway meets the tower.
        // They must keep 85 clear on both sides of its centre, with half a centimetre allowed for
        // rounding.
        if (Actor.at.Z == 2)
        {
            const double Low = Actor.at.Y - Actor.size.Y / 2;
            const double High = Actor.at.Y + Actor.size.Y / 2;
            EXPECT_TRUE(High <= Y - 85 + 0.5 || Low >= Y + 85 - 0.5) << Actor.at.Y;
        }
    }
    // Slots every 300 from 160 - W below W - 100: four on each of three storeys, less what the gangway takes.
    EXPECT_GE(Panes, 10);
    EXPECT_LE(Panes, 12);
}
