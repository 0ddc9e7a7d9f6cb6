#include "MeleeTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLMeleeRules.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLProp.h"

#include "XR/SimulatedXRDevice.h"

#include "World/SceneComponent.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using FHandStrikes = FMeleeTest;

// A pane 80 cm to the lead's right (clear of the armoury's table before him).
const std::string Pane = R"({ "class": "RBLProp", "name": "Pane", "location": [0, 80, 130],
    "scale": [1.2, 0.02, 1.2], "properties": { "bBreakable": true, "Surface": "Glass" },
    "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";

// The button punch along the view lands on an unarmed man before the lead, with its sounds and a
// take event; a second press waits until the hand's flash has run out.
TEST_F(FHandStrikes, AButtonPunchLandsAndTheNextWaitsForTheFlash)
{
    RollTake(EnemyJson("Target", 0.0, 95.0, -90.0, R"("WeaponType": "None")"));
    ARBLEnemy* E = Enemy("Target");
    ARBLPlayerPawn* Lead = Pawn();
    ARBLGameMode* Mode = GameMode();
    ASSERT_TRUE(E && Mode->PunchSound && Mode->BodyImpact);
    const FVector Chest = E->Body->GetBoneLocation("spine_03");
    ClearSounds();
    Lead->SetScriptedInput(true, false, false, true, Chest);
    Game().Step(1);
    Lead->SetScriptedInput(false, false, false, true, Chest);
    EXPECT_EQ(CountSounds(Mode->PunchSound), 1);
    EXPECT_EQ(CountSounds(Mode->BodyImpact), 1);
    EXPECT_TRUE(Mode->bActionStarted);
    EXPECT_FLOAT_EQ(Lead->Hands[1].FlashTimer, 0.35f) << "a landed punch";
    // Pressed again at once: nothing; after the flash, the next one lands.
    Game().Step(1);
    Lead->SetScriptedInput(true, false, false, true, Chest);
    Game().Step(1);
    Lead->SetScriptedInput(false, false, false, true, Chest);
    EXPECT_EQ(CountSounds(Mode->PunchSound), 1);
    Game().StepSeconds(0.4);
    Lead->SetScriptedInput(true, false, false, true, Chest);
    Game().Step(1);
    Lead->SetScriptedInput(false, false, false, true, Chest);
    Game().Step(1);
    EXPECT_EQ(CountSounds(Mode->PunchSound), 2);
}

// A fist through a pane breaks it from 100 cm/s, not below; a man's body nearer along the stroke
// takes the fist instead.
TEST_F(FHandStrikes, AFistBreaksAPaneFromAHundredCentimetresASecond)
{
    RollTake(Pane);
    ARBLProp* Glass = Cast<ARBLProp>(GetWorld()->FindActorByName(FName("Pane")));
    ASSERT_TRUE(Glass && Glass->bIsPane);
    const FVector From(0.0, 60.0, 130.0);
    const FVector To(0.0, 100.0, 130.0);
    EXPECT_FALSE(GameMode()->HandlePunch(From, To, 7.f, FVector(0.0, 90.0, 0.0)));
    EXPECT_FALSE(Glass->bBroken);
    EXPECT_TRUE(GameMode()->HandlePunch(From, To, 7.f, FVector(0.0, 110.0, 0.0)));
    EXPECT_TRUE(Glass->bBroken);
}

TEST_F(FHandStrikes, AManBeforeThePaneTakesTheFistInstead)
{
    RollTake(Pane + ",\n" + EnemyJson("Before", 0.0, 35.0, -90.0, R"("WeaponType": "None")"));
    ARBLProp* Glass = Cast<ARBLProp>(GetWorld()->FindActorByName(FName("Pane")));
    ARBLEnemy* E = Enemy("Before");
    ASSERT_TRUE(Glass && E);
    ASSERT_FALSE(Glass->bBroken);
    const FVector Chest = E->Body->GetBoneLocation("spine_03");
    ClearSounds();
    EXPECT_TRUE(GameMode()->HandlePunch(FVector(Chest.X, -20.0, Chest.Z), FVector(Chest.X, 110.0, Chest.Z), 7.f,
                                        FVector(0.0, 300.0, 0.0)));
    // The fist went to him, not to the glass (a fist through glass plays no punch); his fall may
    // still break the pane behind him.
    EXPECT_EQ(CountSounds(GameMode()->PunchSound), 1);
    EXPECT_EQ(CountSounds(GameMode()->BodyImpact), 1);
}

// A brawler's JAB, met by the lead's fist across his forearm in its blockable window, is blocked:
// he holds still 0.1 s, recoils along his clip away from the lead, and attacks again 0.35 s after
// the recoil; the blocked jab never lands.
TEST_F(FHandStrikes, ABlockedJabFreezesRecoilsAndNeverLands)
{
    RollTake(EnemyJson("Brawler", 0.0, 300.0, -90.0, R"("bCloseCombat": true, "WeaponType": "None")"));
    ARBLEnemy* E = Enemy("Brawler");
    ARBLPlayerPawn* Lead = Pawn();
    ASSERT_TRUE(E && E->StrikeAnims[0] && E->BlockedAnims[0]);
    const FRBLStrikeDef& Jab = RBLGetStrikeDef(0);
    const FVector Head = Lead->GetHeadLocation();
    E->SetActorLocation(FVector(Head.X, Head.Y + Jab.StartDistance, E->GetActorLocation().Z));
    E->StrikeIndex = 0;
    E->MeleeClock = -0.01f;
    while (E->MeleeClock < Jab.HitTime - 0.25f)
    {
        Game().Step(1);
    }
    EXPECT_TRUE(E->IsStrikeBlockable());
    const int32_t Hearts = Lead->HeartsLeft;
    const FVector Arm = (E->Body->GetSocketLocation("lowerarm_l") + E->Body->GetSocketLocation("hand_l")) * 0.5;
    EXPECT_FALSE(GameMode()->TryHandDeflect(Arm + FVector(-30.0, 0.0, 40.0), Arm + FVector(30.0, 0.0, 40.0), 7.f, 1))
        << "a sweep 40 cm off the forearm";
    EXPECT_TRUE(GameMode()->TryHandDeflect(Arm + FVector(-30.0, 0.0, 0.0), Arm + FVector(30.0, 0.0, 0.0), 7.f, 1));
    EXPECT_FLOAT_EQ(E->BlockedTime, 0.f);
    EXPECT_TRUE(E->bStrikeResolved);
    EXPECT_GT(Lead->Hands[1].FlashTimer, 0.f) << "the hand flashes";
    const FVector Start = E->GetActorLocation();
    Game().StepSeconds(0.08);
    EXPECT_LT(FVector::Dist(E->GetActorLocation(), Start), 0.5) << "held still";
    Game().StepSeconds(0.3);
    EXPECT_TRUE(E->bRecoilStarted);
    EXPECT_GT(E->GetActorLocation().Y, Start.Y + 5.0) << "recoiling away from the lead";
    // The clip (0.7 s) runs out, then the 0.35 s pause.
    for (int32_t Frame = 0; Frame < 90 && E->BlockedTime >= 0.f; ++Frame)
    {
        Game().Step(1);
    }
    EXPECT_LT(E->BlockedTime, 0.f);
    EXPECT_NEAR(E->MeleeClock, -0.35f, 0.02f);
    EXPECT_EQ(E->StrikeCount, 1);
    EXPECT_EQ(Lead->HeartsLeft, Hearts) << "the blocked jab never landed";
}
} // namespace

namespace
{
// A swung bat strikes a standing man when its blade passes within 30 cm of his axis; a katana
// strikes a fallen body only within 25.5 cm of its pelvis-head line.
TEST_F(FHandStrikes, ASwingReachesStandingAndFallenBodiesByTheirOwnMargins)
{
    RollTake(EnemyJson("Standing", -300.0, 300.0, 0.0, R"("WeaponType": "None")") + ",\n" +
             EnemyJson("Fallen", -300.0, -300.0, 0.0, R"("WeaponType": "None")"));
    ARBLEnemy* Standing = Enemy("Standing");
    ARBLEnemy* Fallen = Enemy("Fallen");
    ARBLGameMode* Mode = GameMode();
    Fallen->Die(FVector(1.0, 0.0, 0.0), 10.f, "spine_03", false, 0.f, false);
    Game().StepSeconds(1.5);
    // A vertical blade beside the standing man's axis, swung along +Y.
    const FVector At = Standing->GetActorLocation();
    const auto SwingBeside = [&](ERBLWeapon Kind, const FVector& Axis, double Off)
    {
        const FVector Base = Axis + FVector(Off, 0.0, -30.0);
        const FVector Tip = Axis + FVector(Off, 0.0, 30.0);
        return Mode->HandleMeleeSwing(Kind, Base, Tip, Tip - FVector(0.0, 10.0, 0.0), FVector(0.0, 600.0, 0.0));
    };
    EXPECT_FALSE(SwingBeside(ERBLWeapon::Bat, At, 32.0));
    EXPECT_TRUE(Standing->bAlive && Standing->StaggerTime <= 0.f);
    EXPECT_TRUE(SwingBeside(ERBLWeapon::Bat, At, 28.0)) << "28 cm from a standing man's axis";
    // The fallen body: 28 cm off its pelvis-head line is a miss, 24 cm a cut.
    const FVector Pelvis = Fallen->Body->GetBoneLocation("pelvis");
    const FVector HeadBone = Fallen->Body->GetBoneLocation("head");
    const FVector Mid = (Pelvis + HeadBone) * 0.5;
    const FVector Line = (HeadBone - Pelvis).GetSafeNormal();
    const FVector Side = FVector::CrossProduct(Line, FVector(0.0, 0.0, 1.0)).GetSafeNormal();
    const FVector Up = FVector::CrossProduct(Side, Line).GetSafeNormal();
    const int32_t Cuts = Mode->BladeCuts;
    const auto CutAbove = [&](double Off)
    {
        const FVector Base = Mid + Up * Off - Side * 30.0;
        const FVector Tip = Mid + Up * Off + Side * 30.0;
        return Mode->HandleMeleeSwing(ERBLWeapon::Katana, Base, Tip, Tip - Up * 5.0, -Up * 600.0);
    };
    CutAbove(28.0);
    EXPECT_EQ(Mode->BladeCuts, Cuts) << "28 cm above a fallen body";
    CutAbove(24.0);
    EXPECT_EQ(Mode->BladeCuts, Cuts + 1) << "24 cm above it";
}

// Two clash steps 0.5 s apart: the second is ignored; 0.7 s apart both step.
TEST_F(FHandStrikes, AClashStepWaitsOutItsCooldown)
{
    RollTake("");
    ARBLPlayerPawn* Lead = Pawn();
    Lead->SetActorLocation(Lead->GetActorLocation() + FVector(-500.0, 500.0, 0.0)); // out in the open
    Game().Step(1);
    const FVector Start = Lead->GetActorLocation();
    Lead->StartClashStep(FVector(-1.0, 0.0, 0.0));
    Game().StepSeconds(0.5);
    Lead->StartClashStep(FVector(-1.0, 0.0, 0.0));
    Game().StepSeconds(0.3);
    EXPECT_NEAR(Lead->GetActorLocation().X - Start.X, -24.0, 0.5) << "one step";
    Lead->StartClashStep(FVector(-1.0, 0.0, 0.0)); // 0.8 s after the first
    Game().StepSeconds(0.3);
    EXPECT_NEAR(Lead->GetActorLocation().X - Start.X, -48.0, 0.5) << "a second step";
}
} // namespace

namespace
{
using FVRHandStrikes = FMeleeVRTest;

// A closed VR fist driven through a man's chest punches only between PunchSpeed (130 cm/s) and
// 900 cm/s.
TEST_F(FVRHandStrikes, AClosedFistPunchesOnlyBetweenItsSpeeds)
{
    struct FCase
    {
        double Speed;
        bool bPunch;
    };
    for (const FCase& C : {FCase{129.0, false}, FCase{131.0, true}, FCase{950.0, false}})
    {
        SCOPED_TRACE(C.Speed);
        RollTake(EnemyJson("Target", 0.0, 110.0, -90.0, R"("WeaponType": "None", "MaxHealth": 20)"));
        PutLeftAside();
        ARBLEnemy* E = Enemy("Target");
        const FVector Chest = E->Body->GetBoneLocation("spine_03");
        PlaceRightGripAt(FVector(Chest.X, Chest.Y - 70.0, Chest.Z));
        HoldRightGrip(true); // closed well away from him: no grab
        Game().Step(1);
        ASSERT_EQ(E->CurrentGrabMove, ERBLGrabMove::None);
        ClearSounds();
        const FTransform Origin = Pawn()->VROrigin->GetComponentTransform();
        const FQuat Facing = Origin.InverseTransformRotation(FVector(0.0, 1.0, 0.0).ToOrientationQuat());
        const FVector Local = Origin.InverseTransformPosition(Pawn()->Hands[1].Grip->GetComponentLocation());
        const FVector Step = Origin.InverseTransformVector(FVector(0.0, C.Speed / 60.0, 0.0));
        for (int32_t Frame = 1; Frame <= 60 && Local.Y + Step.Y * Frame < Local.Y + 100.0; ++Frame)
        {
            const FVector At = Local + Step * Frame;
            Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, Facing, At);
            Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, Facing,
                                         At + Facing.RotateVector(FVector(5.0, 0.0, 5.0)));
            Game().Step(1);
        }
        EXPECT_EQ(CountSounds(GameMode()->PunchSound), C.bPunch ? 1 : 0);
        HoldRightGrip(false);
        Game().Step(1);
    }
}
} // namespace
