#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLMeleeRules.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "Core/Box.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A fighter heading along +X meets a 100 cm square box ahead of him; the way round is along the
// box's face toward the end that reaches less far across his way.
TEST(MeleeRules, TheWayRoundAnObstacleTakesItsNearerEnd)
{
    const FVector From(0.0, 0.0, 90.0);
    const FVector Ahead(1.0, 0.0, 0.0);
    const FVector FacingBack(-1.0, 0.0, 0.0); // the contact normal of the box's near face
    struct FCase
    {
        const char* What;
        FVector Min;
        FVector Max;
        FVector Normal;
        FVector Expected;
    };
    const FCase Cases[] = {
        {"more of it to his left: round its right end", {40, -80, 0}, {140, 20, 90}, FacingBack, {0, 1, 0}},
        {"more of it to his right: round its left end", {40, -20, 0}, {140, 80, 90}, FacingBack, {0, -1, 0}},
        {"square across his way: the right on a tie", {40, -50, 0}, {140, 50, 90}, FacingBack, {0, 1, 0}},
        // Met at the box's corner ahead to his left: along the corner's tangent, forward and right.
        {"at a corner", {-60, -140, 0}, {40, -40, 90}, FVector(-0.6, 0.8, 0.0), {0.8, 0.6, 0}},
        // A side face along his way: on along it.
        {"a face along the way", {-50, 40, 0}, {150, 140, 90}, {0, -1, 0}, {1, 0, 0}},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        const FVector Side = RBLSteerAround(From, Ahead * 5.0, C.Normal, FBox(C.Min, C.Max));
        EXPECT_TRUE(Side.Equals(C.Expected, 1e-6)) << Side.X << ", " << Side.Y << ", " << Side.Z;
    }
    EXPECT_TRUE(RBLSteerAround(From, Ahead, FVector(0, 0, 1), FBox({40, -50, 0}, {140, 50, 90})).IsZero())
        << "a floor's normal shows no way round";
    EXPECT_TRUE(RBLSteerAround(From, FVector::ZeroVector, FacingBack, FBox({40, -50, 0}, {140, 50, 90})).IsZero());
    EXPECT_TRUE(RBLSteerAround(From, Ahead, FacingBack, FBox()).IsZero());
}

using FFighterWay = FCastTest;

// A brawler whose straight way to the lead runs into the armoury's props table (140 x 150 cm,
// ahead and to the left of the mark) walks round its nearer end, comes within reach and strikes.
TEST_F(FFighterWay, ABrawlerBehindThePropsTableWalksRoundItsNearerEnd)
{
    OpenStage(EnemyJson("Brawler", FVector(400, -120, 0), 163, R"("bCloseCombat": true, "WeaponType": "None")"));
    ARBLEnemy* E = Enemy("Brawler");
    ARBLPlayerPawn* Lead = Pawn();
    ASSERT_TRUE(E && Lead);
    RollTake();
    StartAction();
    // The table's box: 75 cm ahead of the mark and 85 cm to its left, 140 deep and 150 long.
    const double TableNear = 75.0 - 70.0;
    const double TableFar = 75.0 + 70.0;
    const double TableRight = -85.0 + 75.0;
    double PassedAtY = 0.0;
    bool bPassed = false;
    const int32_t Hearts = Lead->HeartsLeft;
    const bool bHit = StepUntil(
        [&]
        {
            const FVector At = E->GetActorLocation();
            if (!bPassed && At.X < (TableNear + TableFar) / 2.0)
            {
                bPassed = true;
                PassedAtY = At.Y;
            }
            return Lead->HeartsLeft < Hearts;
        },
        12.0);
    ASSERT_TRUE(bPassed) << "he got past the table; stands at " << E->GetActorLocation().X << ", "
                         << E->GetActorLocation().Y;
    EXPECT_GT(PassedAtY, TableRight) << "round the table's right end, the nearer one";
    EXPECT_TRUE(bHit) << "and his strike cost the lead a heart";
}
} // namespace
