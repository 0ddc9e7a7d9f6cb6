#include "MeleeTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneTable.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLSliceDebris.h"

#include "World/ActorIterator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
int32_t CountDebris(UWorld* World)
{
    int32_t Count = 0;
    for (TActorIterator<ARBLSliceDebris> It(World); It; ++It)
    {
        ++Count;
    }
    return Count;
}

class FBladeCuts : public FMeleeTest
{
protected:
    // Kills both men, puts Carried in the lead's right hand, then cuts each with a katana stroke
    // down through the middle of his pelvis-head line: slice debris appears, the cut counts once and
    // one slice sound plays; the carried body leaves the hand.
    void KillCarryAndCut(ARBLEnemy* Lying, ARBLEnemy* Carried)
    {
        ARBLGameMode* Mode = GameMode();
        ARBLPlayerPawn* Lead = Pawn();
        ASSERT_TRUE(Mode && Lead && Lying && Carried);
        Lying->Die(FVector(1.0, 0.0, 0.0), 10.f, "spine_03", false, 0.f, false);
        Carried->Die(FVector(1.0, 0.0, 0.0), 10.f, "spine_03", false, 0.f, false);
        Game().StepSeconds(1.5);
        FRBLHandRig& Hand = Lead->Hands[1];
        ASSERT_TRUE(Carried->GrabBody(Hand.Grip));
        Hand.HeldBody = Carried;
        Game().Step(2);
        ASSERT_TRUE(Carried->bCarried && Carried->IsHeldByHand()) << "in the lead's hand";

        const auto SliceSoundsPlayed = [&]
        {
            int32_t Count = 0;
            for (const USoundBase* Sound : Mode->SliceSounds)
            {
                Count += CountSounds(Sound);
            }
            return Count;
        };
        for (ARBLEnemy* Body : {Lying, Carried})
        {
            SCOPED_TRACE(Body->GetName());
            const FVector Pelvis = Body->Body->GetBoneLocation("pelvis");
            const FVector Head = Body->Body->GetBoneLocation("head");
            const FVector Mid = (Pelvis + Head) * 0.5;
            const FVector Line = (Head - Pelvis).GetSafeNormal();
            FVector Side = FVector::CrossProduct(Line, FVector(0.0, 0.0, 1.0)).GetSafeNormal();
            if (Side.IsZero())
            {
                Side = FVector(0.0, 1.0, 0.0); // a body hanging straight down
            }
            const FVector Down = FVector::CrossProduct(Line, Side).GetSafeNormal();
            const int32_t Cuts = Mode->BladeCuts;
            const int32_t Debris = CountDebris(GetWorld());
            ClearSounds();
            const FVector Base = Mid - Side * 30.0 - Down * 5.0;
            const FVector Tip = Mid + Side * 30.0 - Down * 5.0;
            EXPECT_TRUE(Mode->HandleMeleeSwing(ERBLWeapon::Katana, Base, Tip, Tip - Down * 10.0, Down * 600.0));
            EXPECT_TRUE(Body->bSliced) << "cut in two";
            EXPECT_GT(CountDebris(GetWorld()), Debris) << "the halves lie in the scene";
            EXPECT_FALSE(Body->Body->IsVisible()) << "the whole body is gone";
            EXPECT_EQ(Mode->BladeCuts, Cuts + 1);
            EXPECT_EQ(SliceSoundsPlayed(), 1);
            Game().Step(1);
        }
        EXPECT_FALSE(Carried->bCarried);
        EXPECT_FALSE(Hand.HeldBody.IsValid()) << "the hand let the halves go";
    }
};

// A katana stroke cuts a dead man in two, whether he lies on the floor or the lead carries him.
TEST_F(FBladeCuts, AKatanaCutsACorpseAndACarriedBodyInTwo)
{
    RollTake(EnemyJson("Lying", -300.0, -300.0, 0.0, R"("WeaponType": "None")") + ",\n" +
             EnemyJson("Carried", -300.0, 300.0, 0.0, R"("WeaponType": "None")"));
    KillCarryAndCut(Enemy("Lying"), Enemy("Carried"));
}

// The same on THE SHOWDOWN's own stage: its two nearer swordsmen, one left lying, one carried (the
// master and the armoured rifleman wait for the lead's first move).
TEST_F(FBladeCuts, OnTheShowdownStageASwordsmansCorpseAndACarriedOneAreCutInTwo)
{
    ASSERT_TRUE(Game().OpenMap(RBLGetSceneInfo(4).MapPath)) << Game().GetLastError();
    Game().Step(1);
    ASSERT_EQ(GameMode()->SceneIndex, 4);
    GameMode()->StartTake();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    Time()->ForcedTimeScale = 1.f;
    Game().Step(2);
    KillCarryAndCut(Enemy("SwordLeft"), Enemy("SwordRight"));
    EXPECT_TRUE(Enemy("SwordMaster")->bAlive);
    EXPECT_EQ(GameMode()->Phase, ERBLPhase::Action);
}
} // namespace
