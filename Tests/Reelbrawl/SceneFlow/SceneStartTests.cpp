/*
 * Checks what the game mode has set up once the first frame after opening a map has run: lists and
 * pools, weapon drops, the start mark, frozen time and the command line switches. Opening the map
 * does not start the scene, so a test opens a stage, steps at least one frame and only then reads
 * the results. Anything a test sets between the two is what the scene start finds.
 */
#include "SceneFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "Player/RBLWeaponPickup.h"
#include "Takes/RBLTakeCache.h"

#include "World/ActorIterator.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using FSceneStart = FSceneFlowTest;

// Counts the entries whose actor still exists. The list's size includes dead entries, so size and
// count have to agree before a pool is known to be whole.
template <class T> int32_t CountValid(const std::vector<TWeakObjectPtr<T>>& List)
{
    int32_t Count = 0;
    for (const TWeakObjectPtr<T>& Entry : List)
    {
        Count += Entry.IsValid() ? 1 : 0;
    }
    return Count;
}

TEST_F(FSceneStart, FirstTickFillsTheListsAndPools)
{
    OpenTestStage();
    ARBLGameMode* GM = GameMode();
    ASSERT_NE(GM, nullptr);
    ASSERT_NE(Pawn(), nullptr);
    EXPECT_FALSE(GM->bSceneStarted);

    Game().Step(1);
    ASSERT_TRUE(GM->bSceneStarted);

    // The stage places 2 cast members, 4 items and 5 other pieces (4 props and a barrel); the
    // armoury lays out 2 more items.
    EXPECT_EQ(GM->Enemies.size(), 2u);
    // 24 in all: the 4 placed items, the armoury's 2, the 16 pooled knives and one drop for each
    // of the 2 enemies. The scene actors are the 11 placed pieces plus the same 20 spawned ones,
    // 31; the 48 projectiles are not among them.
    EXPECT_EQ(GM->Pickups.size(), 4u + 2u + 16u + 2u);
    EXPECT_EQ(GM->SceneActors.size(), 11u + 2u + 16u + 2u);
    EXPECT_EQ(GM->ThrowPool.size(), 16u);
    EXPECT_EQ(GM->Projectiles.size(), 48u);
    EXPECT_EQ(CountValid(GM->Projectiles), 48);
    EXPECT_TRUE(GM->ShellPool.IsValid());
    EXPECT_TRUE(GM->TakeCache.IsValid());

    // Every scene actor of the world is listed once.
    std::set<const ARBLSceneActor*> Listed;
    for (const auto& Weak : GM->SceneActors)
    {
        Listed.insert(Weak.Get());
    }
    // A set keeps one copy of each pointer, so equal sizes mean no actor is listed twice. The walk
    // over the world then finds each actor in the set, and the equal counts at the end rule out a
    // dead or foreign entry.
    EXPECT_EQ(Listed.size(), GM->SceneActors.size());
    int32_t InWorld = 0;
    for (TActorIterator<ARBLSceneActor> It(GetWorld()); It; ++It)
    {
        ++InWorld;
        EXPECT_TRUE(Listed.count(*It)) << (*It)->GetName();
    }
    EXPECT_EQ(InWorld, static_cast<int32_t>(Listed.size()));
}

TEST_F(FSceneStart, DropsCarryTheirEnemysWeaponAndSetup)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ASSERT_EQ(GM->Enemies.size(), 2u);
    for (const auto& Weak : GM->Enemies)
    {
        const ARBLEnemy* Enemy = Weak.Get();
        ASSERT_NE(Enemy, nullptr);
        const ARBLWeaponPickup* Drop = Enemy->DropPickup.Get();
        ASSERT_NE(Drop, nullptr) << Enemy->GetName();
        EXPECT_TRUE(Drop->bIsDrop);
        EXPECT_FALSE(Drop->bCuttable);
        EXPECT_FALSE(Drop->bStartsCut);
        EXPECT_EQ(Drop->WeaponType, Enemy->WeaponType);
        EXPECT_EQ(Drop->SetupIndex, Enemy->SetupIndex);
        EXPECT_EQ(Drop->bChallengeOnly, Enemy->bChallengeOnly);
        // Until it is needed, a drop is parked far below the stage, at the same spot as the pooled
        // projectiles.
        EXPECT_EQ(Drop->GetActorLocation(), FVector(0.0, 0.0, -5000.0));
    }
    // These checks go by position, so they also fix the order of the list: the pistol enemy comes
    // before the rifle enemy.
    EXPECT_EQ(GM->Enemies[0]->WeaponType, ERBLWeapon::Pistol);
    EXPECT_EQ(GM->Enemies[1]->WeaponType, ERBLWeapon::Rifle);
    EXPECT_EQ(GM->Enemies[1]->DropPickup->SetupIndex, 0);

    for (const auto& Weak : GM->ThrowPool)
    {
        ASSERT_TRUE(Weak.IsValid());
        EXPECT_EQ(Weak->WeaponType, ERBLWeapon::Knife);
        EXPECT_TRUE(Weak->bIsDrop);
        EXPECT_FALSE(Weak->bCuttable);
    }
}

TEST_F(FSceneStart, PooledProjectilesWaitBelowTheSetOnTheTimeScale)
{
    OpenTestStage();
    // The first frame fills the pool; the second runs with the projectiles already in it.
    Game().Step(2);
    ARBLGameMode* GM = GameMode();
    const URBLTimeSubsystem* T = Time();
    ASSERT_NE(T, nullptr);
    for (const auto& Weak : GM->Projectiles)
    {
        ASSERT_TRUE(Weak.IsValid());
        EXPECT_EQ(Weak->GetActorLocation(), FVector(0.0, 0.0, -5000.0));
        // Time is frozen by now, so the scale is far below 1 and a projectile left at real time
        // would fail here.
        EXPECT_FLOAT_EQ(Weak->CustomTimeDilation, T->TimeScale);
    }
    // The pawn and the game mode are not slowed.
    EXPECT_FLOAT_EQ(Pawn()->CustomTimeDilation, 1.f);
    EXPECT_FLOAT_EQ(GM->CustomTimeDilation, 1.f);
}

TEST_F(FSceneStart, StartMarkIsDroppedOntoTheFloor)
{
    OpenTestStage();
    Game().Step(1);
    const FVector Mark = GameMode()->StartMark.GetLocation();
    // The player start stands 30 cm above the floor's top at Z 0.
    EXPECT_NEAR(Mark.X, 0.0, 1e-6);
    EXPECT_NEAR(Mark.Y, 0.0, 1e-6);
    EXPECT_NEAR(Mark.Z, 0.0, 0.01);
}

struct FMarkCase
{
    const char* Name;
    bool bStart;
    double StartZ;
    double ExpectedZ;
};

class FStartMarkCases : public FSceneFlowTest, public ::testing::WithParamInterface<FMarkCase>
{
};

// The mark drops to a floor within reach and otherwise keeps the start's own height. A start at Z
// 599 is 499 above the floor and lands at 100; one at 700 is 600 above it and stays at 700, so the
// limit lies between these two distances.
TEST_P(FStartMarkCases, FollowsTheFloorWithinReach)
{
    const FMarkCase& Case = GetParam();
    // The engine cube is 100 units high, so a Z scale of 0.1 makes it 10 thick and puts its top at
    // 95 + 5 = 100.
    std::string Json = R"({ "version": 1, "gameMode": "RBLGameMode", "actors": [
        { "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, 95], "scale": [10, 10, 0.1],
          "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";
    if (Case.bStart)
    {
        // The comma is added together with the start, because JSON allows none after the last
        // actor. The second rotation number is the yaw read back at the end.
        Json += R"(, { "class": "PlayerStart", "name": "Start", "location": [40, -20, )" + std::to_string(Case.StartZ) +
                R"(], "rotation": [0, 90, 0] })";
    }
    Json += "] }";
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_MarkTest")) << Game().GetLastError();
    Game().Step(1);
    const ARBLGameMode* GM = GameMode();
    ASSERT_NE(GM, nullptr);
    ASSERT_TRUE(GM->bSceneStarted);
    if (!Case.bStart)
    {
        // No player start: the mark keeps its constructed value.
        EXPECT_TRUE(GM->StartMark.Equals(FTransform::Identity));
        return;
    }
    EXPECT_NEAR(GM->StartMark.GetLocation().X, 40.0, 1e-6);
    EXPECT_NEAR(GM->StartMark.GetLocation().Y, -20.0, 1e-6);
    EXPECT_NEAR(GM->StartMark.GetLocation().Z, Case.ExpectedZ, 0.01);
    EXPECT_NEAR(GM->StartMark.Rotator().Yaw, 90.0, 1e-6);
}

// The floor's top is at Z 100.
INSTANTIATE_TEST_SUITE_P(SceneStart, FStartMarkCases,
                         ::testing::Values(FMarkCase{"ThirtyAbove", true, 130.0, 100.0},
                                           FMarkCase{"JustInReach", true, 599.0, 100.0},
                                           FMarkCase{"OutOfReach", true, 700.0, 700.0},
                                           FMarkCase{"NoStart", false, 0.0, 0.0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FSceneStart, TimeIsFrozenWithSnap)
{
    OpenTestStage();
    URBLTimeSubsystem* T = Time();
    ASSERT_NE(T, nullptr);
    // Running time before the scene starts: only a snap brings the eased scale straight down.
    T->SetFrozen(false, false);
    // Easing at rate 20 would still leave about 0.39 after one frame of 1/90 s (0.5 - 0.4995 x 20
    // / 90), so only a snap passes the checks below.
    T->SmoothedScale = 0.5f;
    Game().Step(1);
    EXPECT_TRUE(T->bFrozen);
    EXPECT_FLOAT_EQ(T->SmoothedScale, T->FrozenTimeScale);
    EXPECT_FLOAT_EQ(T->TimeScale, T->FrozenTimeScale);
}

TEST_F(FSceneStart, SceneStartRunsOnceAndTheStageIsASceneLevel)
{
    OpenTestStage();
    // Three frames give the scene start two chances to run again; the sizes must still be those of
    // a single start.
    Game().Step(3);
    ARBLGameMode* GM = GameMode();
    EXPECT_EQ(GM->LevelKind, ERBLLevelKind::Scene);
    EXPECT_EQ(GM->Projectiles.size(), 48u);
    EXPECT_EQ(GM->Pickups.size(), 24u);
    EXPECT_EQ(GM->Phase, ERBLPhase::Slate);
    EXPECT_TRUE(GM->bEnterMenuDirectly);
    EXPECT_FALSE(GM->bAutoPlay);
    // Stays true although auto play is off: only its own switch clears it.
    EXPECT_TRUE(GM->bAutoPlayQuits);
}

// The switches reach the game through the options built from GetCommandLine, so other switches
// need a fixture of their own. The override replaces the default line, which is why -RBLNoLogos is
// repeated.
class FSceneStartAutoPlay : public FSceneFlowTest
{
protected:
    std::string GetCommandLine() const override { return "-RBLNoLogos -RBLAutoPlay -RBLAutoPlayNoQuit"; }
};

TEST_F(FSceneStartAutoPlay, SwitchesAreReadAtSceneStart)
{
    OpenTestStage();
    Game().Step(1);
    EXPECT_TRUE(GameMode()->bAutoPlay);
    EXPECT_FALSE(GameMode()->bAutoPlayQuits);
}
} // namespace
