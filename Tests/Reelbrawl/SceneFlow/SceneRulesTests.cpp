#include "SceneFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLGameOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A floor, the start mark and the given actors (JSON objects of the map file form).
std::string StageJson(const std::string& Actors)
{
    std::string Json = R"({"version": 1, "gameMode": "RBLGameMode", "actors": [
        {"class": "StaticMeshActor", "name": "Floor", "location": [1000, 0, -5], "scale": [30, 12, 0.1],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "PlayerStart", "name": "Start", "location": [0, 0, 30]})";
    if (!Actors.empty())
    {
        Json += ", " + Actors;
    }
    return Json + "]}";
}

const char* const Vip = R"({"class": "RBLEnemy", "name": "Vip", "location": [2000, 0, 0],
    "properties": {"bVIP": true, "WeaponType": "None"}})";
const char* const Gunman = R"({"class": "RBLEnemy", "name": "Gunman", "location": [1800, 200, 0]})";
const char* const Bystander = R"({"class": "RBLEnemy", "name": "Bystander", "location": [1500, -200, 0],
    "properties": {"bCivilian": true, "WeaponType": "None"}})";

class FSceneRules : public FSceneFlowTest
{
protected:
    void TearDown() override
    {
        RBLGetGameOptions() = FRBLGameOptions();
        FSceneFlowTest::TearDown();
    }

    // Opens a stage whose map name picks a scene row (its package path names the row), rolls a take
    // and holds the motion at full, so scaled time runs at full speed.
    void RollTakeOn(const char* Package, const std::string& Actors)
    {
        ASSERT_TRUE(Game().OpenMapJson(StageJson(Actors), Package)) << Game().GetLastError();
        Game().Step(1);
        ASSERT_NE(GameMode(), nullptr);
        UWorld* World = GetWorld();
        Game().SetBeforeFrame(
            [World](int64_t)
            {
                if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(World))
                {
                    Time->PulseMotion(0.1f, 1.f);
                }
            });
        GameMode()->StartTake();
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
        Game().StepSeconds(0.5); // the time scale reaches full speed
    }

    // Steps until the take end is called or MaxSeconds of world time pass; the film seconds it took.
    float FilmSecondsUntilTakeEnd(double MaxSeconds)
    {
        const float From = GameMode()->FilmTime;
        const double Until = GetWorld()->GetTimeSeconds() + MaxSeconds;
        while (GameMode()->TakeEndKind == 0 && GetWorld()->GetTimeSeconds() < Until)
        {
            Game().Step(1);
        }
        return GameMode()->FilmTime - From;
    }

    // One film frame at full speed.
    static constexpr float FilmFrame = 1.f / 90.f;
};

TEST_F(FSceneRules, TheOnlyRoundSpentTheVipStandingCutsAfterOnePointTwoScaledSeconds)
{
    RollTakeOn("/Game/Test/L_Scene09_Rules", std::string(Vip) + ", " + Bystander);
    ARBLGameMode* GM = GameMode();
    EXPECT_EQ(GM->SceneIndex, 8);
    EXPECT_EQ(GM->RoundsLeft, 1);
    EXPECT_TRUE(GM->HasRoundsLeft());
    EXPECT_EQ(GM->GetRoundsText(), "   ROUNDS 1");

    // The shot is the take's first action; one pull spends the one round.
    GM->LogShot(FVector(0.0, 0.0, 150.0), FVector(1.0, 0.0, 0.0), true);
    GM->NotifyActionStarted();
    EXPECT_EQ(GM->RoundsLeft, 0);
    EXPECT_FALSE(GM->HasRoundsLeft());
    EXPECT_EQ(GM->GetRoundsText(), "   ROUNDS 0");
    GM->ConsumeRound();
    EXPECT_EQ(GM->RoundsLeft, 0) << "never below zero";

    const float Took = FilmSecondsUntilTakeEnd(3.0);
    EXPECT_EQ(GM->TakeEndKind, 2);
    EXPECT_EQ(GM->CutLine, "Out of rounds - the VIP is still standing");
    EXPECT_GT(Took, 1.2f);
    EXPECT_LT(Took, 1.2f + 3.f * FilmFrame) << "before the VIP clock's 1.5 s";
}

TEST_F(FSceneRules, TheVipReachesCoverOnceHisClockRunsOutAfterTheActionBegan)
{
    RollTakeOn("/Game/Test/L_Scene10_Rules", Vip);
    ARBLGameMode* GM = GameMode();
    ASSERT_EQ(GM->SceneIndex, 9);

    // No action yet: the clock stands.
    Game().StepSeconds(2.5);
    EXPECT_EQ(GM->TakeEndKind, 0);
    EXPECT_FLOAT_EQ(GM->VipClock, 0.f);

    GM->NotifyActionStarted();
    const float Took = FilmSecondsUntilTakeEnd(4.0);
    EXPECT_EQ(GM->CutLine, "The VIP got to cover");
    EXPECT_GE(Took, 2.f - FilmFrame);
    EXPECT_LT(Took, 2.f + 2.f * FilmFrame);
}

TEST_F(FSceneRules, RoundsRunningOutCutNothingWithoutAStandingVipButTheCarGettingThroughDoes)
{
    RollTakeOn("/Game/Test/L_Scene08_Rules", Gunman);
    ARBLGameMode* GM = GameMode();
    ASSERT_EQ(GM->SceneIndex, 7);
    EXPECT_EQ(GM->RoundsLeft, 3);
    for (int32_t Shot = 0; Shot < 3; ++Shot)
    {
        GM->LogShot(FVector::ZeroVector, FVector(1.0, 0.0, 0.0), true);
    }
    GM->NotifyActionStarted();
    EXPECT_FALSE(GM->HasRoundsLeft());
    Game().StepSeconds(2.0);
    EXPECT_EQ(GM->TakeEndKind, 0);

    GM->NotifyVipCarThrough(nullptr);
    EXPECT_EQ(GM->TakeEndKind, 2);
    EXPECT_EQ(GM->CutLine, "The VIP's car got through");
}

TEST_F(FSceneRules, ABystanderHitCutsInAnyActionButNotInPractice)
{
    RollTakeOn("/Game/Test/L_Scene01_Rules", std::string(Gunman) + ", " + Bystander);
    ARBLGameMode* GM = GameMode();

    GM->Phase = ERBLPhase::Practice;
    GM->NotifyBystanderHit(nullptr);
    GM->NotifyVipCarThrough(nullptr);
    EXPECT_EQ(GM->TakeEndKind, 0);

    // A generated location's take is cut too.
    GM->Phase = ERBLPhase::Action;
    GM->bGeneratedLevel = true;
    GM->NotifyBystanderHit(nullptr);
    EXPECT_EQ(GM->TakeEndKind, 2);
    EXPECT_EQ(GM->CutLine, "You hit a bystander");
}

TEST_F(FSceneRules, RoundsNeverRunOutOutsideActionOrOffAScene)
{
    RollTakeOn("/Game/Test/L_Scene09_Rules", Vip);
    ARBLGameMode* GM = GameMode();
    GM->RoundsLeft = 0;
    EXPECT_FALSE(GM->HasRoundsLeft());
    for (const ERBLPhase Phase : {ERBLPhase::Slate, ERBLPhase::Edit, ERBLPhase::Practice, ERBLPhase::Wrapped})
    {
        GM->Phase = Phase;
        EXPECT_TRUE(GM->HasRoundsLeft()) << static_cast<int>(Phase);
        GM->ConsumeRound();
    }
    GM->Phase = ERBLPhase::Action;
    GM->LevelKind = ERBLLevelKind::ShootingRange;
    EXPECT_TRUE(GM->HasRoundsLeft());
    GM->LevelKind = ERBLLevelKind::Scene;
    GM->RoundsLeft = 1;
    GM->Phase = ERBLPhase::Edit;
    GM->ConsumeRound();
    EXPECT_EQ(GM->RoundsLeft, 1) << "rounds only go in Action";

    // A scene without a limit never runs out.
    GM->SceneIndex = 0;
    GM->Phase = ERBLPhase::Action;
    GM->RoundsLeft = 0;
    EXPECT_TRUE(GM->HasRoundsLeft());
    EXPECT_EQ(GM->GetRoundsText(), "");
}

TEST_F(FSceneRules, BossCallsAndFriendlyFireSpeakUp)
{
    RollTakeOn("/Game/Test/L_Scene11_Rules", Gunman);
    ARBLGameMode* GM = GameMode();
    GM->SetBossCall(1);
    EXPECT_EQ(GM->BossPhase, 1);
    EXPECT_EQ(GM->MessageText, "HE'S CALLING FOR HELP");
    EXPECT_EQ(GM->MessageColor, FColor(255, 48, 40, 255));
    EXPECT_FLOAT_EQ(GM->MessageSeconds, 1.6f);
    EXPECT_EQ(GM->GetRoundsText(), "   BOSS PHASE 2");
    GM->SetBossCall(2);
    EXPECT_EQ(GM->MessageText, "HE'S HURT - AND HE'S NOT ALONE");
    EXPECT_EQ(GM->GetRoundsText(), "   BOSS PHASE 3");

    GM->NotifyFriendlyFire(nullptr, nullptr);
    EXPECT_EQ(GM->MessageText, "FRIENDLY FIRE - they're turning on each other!");
    EXPECT_EQ(GM->MessageColor, FColor(255, 176, 32, 255));
    GM->MessageText.clear();
    GM->Phase = ERBLPhase::Edit;
    GM->NotifyFriendlyFire(nullptr, nullptr);
    EXPECT_EQ(GM->MessageText, "") << "only live play hears of it";
    EXPECT_EQ(GM->Infighting, 2) << "but every turn counts";

    // The next take starts with no boss call and full rounds.
    GM->Phase = ERBLPhase::Edit;
    GM->StartTake();
    EXPECT_EQ(GM->BossPhase, 0);
    EXPECT_FLOAT_EQ(GM->VipClock, 0.f);
    EXPECT_FLOAT_EQ(GM->OutOfRoundsTime, 0.f);
}
TEST_F(FSceneRules, TheScenesStartWeaponGoesIntoTheMainHandAtEveryTake)
{
    RollTakeOn("/Game/Test/L_Scene15_Rules", Gunman);
    ARBLPlayerPawn* P = Pawn();
    ASSERT_EQ(GameMode()->SceneIndex, 14);
    EXPECT_EQ(P->Hands[1].WeaponKind, ERBLWeapon::Katana);
    EXPECT_EQ(P->Hands[0].WeaponKind, ERBLWeapon::None);

    // A left-handed lead at a flat screen keeps it in the right hand, the only hand a flat screen
    // shows and uses (the left hand takes it in VR play).
    ASSERT_FALSE(P->bVRPlay);
    RBLGetGameOptions().bLeftHanded = true;
    GameMode()->Phase = ERBLPhase::Edit;
    GameMode()->StartTake();
    EXPECT_EQ(P->Hands[1].WeaponKind, ERBLWeapon::Katana);
    EXPECT_EQ(P->Hands[0].WeaponKind, ERBLWeapon::None);

    // Off a Scene level nothing is handed out.
    GameMode()->Phase = ERBLPhase::Edit;
    GameMode()->LevelKind = ERBLLevelKind::Dojo;
    GameMode()->StartTake();
    EXPECT_EQ(P->Hands[0].WeaponKind, ERBLWeapon::None);
    EXPECT_EQ(P->Hands[1].WeaponKind, ERBLWeapon::None);
}
} // namespace
