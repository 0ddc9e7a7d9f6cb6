/*
 * Checks the stage of every scene in two ways, sharing one table of expected casts. The first
 * suite opens the map inside the test process, steps one frame, compares the game mode's cast with
 * the table row and then rolls a take. The second starts the separate runner program on the same
 * map and judges it by its exit code and printed text alone. Both suites take the scene index as
 * their parameter, and that index picks the scene row as well as the table row.
 */
#include "CastTestFixture.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneTable.h"

#include "Player/RBLPlayerPawn.h"

#include "World/ActorIterator.h"
#include "World/CapsuleComponent.h"
#include "World/PhysicsTypes.h"

#include "Support/PrivateGameFolders.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// What each scene's brief and rules need on its stage.
struct FStageNeeds
{
    int32_t Enemies;
    int32_t Drones;
    bool bVip;
    bool bBoss;
    bool bCloseCombat;
    bool bEntrance;
};
// Row order is scene order. A scene added without a row here gets a zeroed one, which expects an
// empty stage.
const FStageNeeds Needs[RBLSceneCount] = {
    {2, 0, false, false, false, true}, // alley: a thug and his lookout round the corner
    {4, 0, false, false, false, false}, {3, 0, false, false, true, false},  {3, 0, false, false, false, false},
    {4, 0, false, false, true, false},  {4, 0, false, false, false, true},  {4, 0, false, false, false, true},
    {3, 0, true, false, false, false},  {11, 0, true, false, false, false}, {1, 0, true, false, false, false},
    {3, 0, false, true, false, true},   {0, 4, false, false, false, false}, {0, 6, false, false, false, false},
    {3, 0, false, false, true, false},  {4, 0, false, false, true, false},
};

class FSceneStage : public FCastTest, public testing::WithParamInterface<int32_t>
{
};

// Each scene's stage opens cleanly with the cast its brief needs standing on a floor, and a take
// on it runs 300 frames.
TEST_P(FSceneStage, OpensWithItsCastAndRunsATake)
{
    const FRBLSceneInfo& Row = RBLGetSceneInfo(GetParam());
    const FStageNeeds& Need = Needs[GetParam()];
    SCOPED_TRACE(Row.MapPath);
    ASSERT_TRUE(Game().OpenMap(Row.MapPath)) << Game().GetLastError();
    // The message is built only when the check fails, so front() is not called on a clean report.
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << GetWorld()->GetLoadReport().Skipped.front();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ASSERT_NE(GM, nullptr);
    ASSERT_TRUE(GM->bSceneStarted);
    EXPECT_EQ(GM->SceneIndex, GetParam());
    EXPECT_EQ(static_cast<int32_t>(GM->Enemies.size()), Need.Enemies);
    int32_t Drones = 0;
    for (TActorIterator<ARBLDrone> It(GetWorld()); It; ++It)
    {
        ++Drones;
    }
    EXPECT_EQ(Drones, Need.Drones);
    EXPECT_EQ(!GM->Entrances.empty(), Need.bEntrance);
    bool bVip = false;
    bool bBoss = false;
    bool bCloseCombat = false;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : GM->Enemies)
    {
        ARBLEnemy* E = Weak.Get();
        ASSERT_NE(E, nullptr);
        bVip = bVip || E->bVIP;
        bBoss = bBoss || E->bBoss;
        bCloseCombat = bCloseCombat || E->bCloseCombat;
        // On his feet on something solid.
        FHitResult Floor;
        FCollisionQueryParams Params(FName("StageTest"), false, E);
        // Actor locations are at the capsule's middle, so the half height is taken off to reach
        // the soles.
        const FVector Feet = E->GetActorLocation() - FVector(0, 0, E->Capsule->GetScaledCapsuleHalfHeight());
        // The trace runs from 5 cm above the soles to 5 cm below, so a man hanging 6 cm over his
        // floor fails.
        EXPECT_TRUE(GetWorld()->LineTraceSingleByChannel(Floor, Feet + FVector(0, 0, 5), Feet - FVector(0, 0, 5),
                                                         ECC_Visibility, Params))
            << E->GetName() << " floats or stands in the floor";
        if (E->EntranceIndex >= 0)
        {
            EXPECT_NE(GM->FindEntrance(E->EntranceIndex), nullptr) << E->GetName() << "'s entrance";
        }
    }
    EXPECT_EQ(bVip, Need.bVip);
    EXPECT_EQ(bBoss, Need.bBoss);
    EXPECT_EQ(bCloseCombat, Need.bCloseCombat);
    // Scenes 8 and 9 have a VIP and so need VipSeconds above zero. Scene 7 has one too but passes
    // with or without a clock, and scenes without a VIP must have none.
    EXPECT_EQ(bVip, Row.VipSeconds > 0.f || GetParam() == 7) << "the VIP clock needs a VIP";

    RollTake();
    Game().Step(300);
    EXPECT_NE(GM->Phase, ERBLPhase::Slate);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, FSceneStage, testing::Range(0, RBLSceneCount));

// The automation runner opens each stage and runs 300 frames without error.
class FSceneStageRunner : public testing::TestWithParam<int32_t>
{
};

TEST_P(FSceneStageRunner, RunsThreeHundredFramesHeadless)
{
    // The path is relative, so the tests must run from their own build directory.
    const std::string Program = "../../../Programs/reelbrawl-auto/reelbrawl-auto";
    ASSERT_TRUE(FFileUtil::FileExists(Program)) << "reelbrawl-auto is not built beside the tests";
    const FRBLSceneInfo& Row = RBLGetSceneInfo(GetParam());
    const FPrivateGameFolders Folders; // the runner writes its log and settings there
    FChildProcessParams Params;
    Params.Program = Program;
    Params.Args = {"--headless", "--frames", "300", "--map", Row.MapPath, "-RBLNoLogos"};
    int32_t Code = -1;
    std::string Output;
    ASSERT_TRUE(FChildProcess::Run(Params, 120.0, Code, &Output)) << Output;
    EXPECT_EQ(Code, 0) << Output;
    // The space after 300 keeps a longer number such as 3000 from matching.
    EXPECT_NE(Output.find("frames: 300 "), std::string::npos) << Output;
    EXPECT_NE(Output.find("skipped while loading: 0\n"), std::string::npos) << Output;
    // Compares two truths: the enemy line must be missing on the drone-only scenes 11 and 12, and
    // present elsewhere.
    EXPECT_EQ(Output.find("  RBLEnemy: ") != std::string::npos, Needs[GetParam()].Enemies > 0) << Output;
}

INSTANTIATE_TEST_SUITE_P(EveryScene, FSceneStageRunner, testing::Range(0, RBLSceneCount));
} // namespace
