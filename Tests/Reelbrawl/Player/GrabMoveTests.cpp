#include "MeleeTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLProp.h"

#include "World/CapsuleComponent.h"
#include "World/PhysicsBody.h"

#include "Core/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

namespace
{
using FGrabMoves = FMeleeVRTest;

// An unarmed man 70 cm before the lead, facing him.
const std::string Partner = FMeleeTest::EnemyJson("Partner", 70.0, 0.0, 180.0, R"("WeaponType": "None")");

struct FMoveCase
{
    ERBLGrabMove Move;
    const char* Bone; // where the hand closes
    const char* Title;
    bool bWhoosh;
    bool bBone;
    bool bPain;
    bool bDiesAfter; // else he is out of the fight, alive
};

// Each zone of the body, a hand closing on it, the move it starts run to its end.
TEST_F(FGrabMoves, AHandClosingOnEachZoneRunsItsMoveToTheEnd)
{
    const FMoveCase Cases[] = {
        {ERBLGrabMove::FingerSnap, "middle_01_r", "FINGER SNAP!", false, true, true, false},
        {ERBLGrabMove::ArmBar, "lowerarm_r", "ARM BAR!", false, false, true, false},
        {ERBLGrabMove::HipToss, "upperarm_r", "HIP TOSS!", true, false, true, true},
        {ERBLGrabMove::NeckSnap, "neck_01", "NECK SNAP!", false, true, false, true},
        {ERBLGrabMove::Tackle, "pelvis", "TACKLE!", true, false, true, true},
        {ERBLGrabMove::LegBar, "calf_r", "LEG BAR!", false, true, true, true},
        {ERBLGrabMove::FootSweep, "foot_r", "FOOT SWEEP!", true, false, true, true},
    };
    for (const FMoveCase& C : Cases)
    {
        SCOPED_TRACE(C.Title);
        RollTake(Partner);
        PutLeftAside();
        ARBLEnemy* E = Enemy("Partner");
        ARBLGameMode* Mode = GameMode();
        ASSERT_TRUE(E && Mode->SnapSound && Mode->WhooshSound && Mode->BoneSound && Mode->PainSounds[0]);
        PlaceRightGripAt(E->Body->GetBoneLocation(C.Bone));
        ClearSounds();
        HoldRightGrip(true);
        Game().Step(1);
        EXPECT_EQ(E->CurrentGrabMove, C.Move);
        EXPECT_EQ(Mode->MessageText, C.Title);
        EXPECT_EQ(CountSounds(C.bWhoosh ? Mode->WhooshSound : Mode->SnapSound), 1);
        EXPECT_EQ(CountSounds(C.bWhoosh ? Mode->SnapSound : Mode->WhooshSound), 0);
        EXPECT_EQ(CountSounds(Mode->BoneSound), C.bBone ? 1 : 0);
        EXPECT_EQ(CountSounds(Mode->PainSounds[0]), C.bPain ? 1 : 0);
        EXPECT_TRUE(Mode->bActionStarted);
        HoldRightGrip(false);
        // The move lasts its clip (at most 1.1 s), then it is over.
        for (int32_t Frame = 0; Frame < 90 && E->CurrentGrabMove != ERBLGrabMove::None; ++Frame)
        {
            Game().Step(1);
        }
        EXPECT_EQ(E->CurrentGrabMove, ERBLGrabMove::None);
        EXPECT_EQ(E->bAlive, !C.bDiesAfter);
        EXPECT_TRUE(E->bOutOfFight || !E->bAlive);
        EXPECT_FALSE(E->IsActiveHostile());
        EXPECT_EQ(E->bRagdoll, C.bDiesAfter);
    }
}
} // namespace

namespace
{
// The wrist lock: the hand closes on his wrist, holds him, and a push out to the side throws him;
// his flung body knocks down the man beside him and breaks the crate beyond.
TEST_F(FGrabMoves, AWristLockHeldThenPushedSidewaysThrowsHimIntoTheOthers)
{
    RollTake(Partner + ",\n" + EnemyJson("Beside", 70.0, 110.0, 180.0, R"("WeaponType": "None")") +
             R"(,
        { "class": "RBLProp", "name": "Crate", "location": [50, 190, 30], "scale": [0.6, 0.6, 0.6],
          "properties": { "bBreakable": true },
          "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })");
    PutLeftAside();
    ARBLEnemy* E = Enemy("Partner");
    ARBLEnemy* Beside = Enemy("Beside");
    ARBLProp* Crate = Cast<ARBLProp>(GetWorld()->FindActorByName(FName("Crate")));
    ASSERT_TRUE(E && Beside && Crate);
    ARBLGameMode* Mode = GameMode();
    PlaceRightGripAt(E->Body->GetBoneLocation("hand_r"));
    ClearSounds();
    HoldRightGrip(true);
    Game().Step(1);
    EXPECT_TRUE(E->bHeldAsShield);
    EXPECT_TRUE(E->IsHeldByHand());
    EXPECT_EQ(E->CurrentGrabMove, ERBLGrabMove::None) << "a hold, not a move";
    EXPECT_EQ(Mode->MessageText, "WRIST LOCK - hold GRIP; extend sideways to throw");
    EXPECT_EQ(CountSounds(Mode->WhooshSound), 0) << "no move feedback until the throw";
    EXPECT_EQ(Pawn()->Hands[1].HeldBody.Get(), E);

    // Out to the right at once: within 0.25 s of the lock nothing is thrown.
    const FVector Head = Pawn()->GetHeadLocation();
    PlaceRightGripAt(FVector(45.0, Head.Y + 80.0, Head.Z - 40.0));
    EXPECT_TRUE(E->bHeldAsShield) << "too soon to throw";
    EXPECT_TRUE(E->bAlive);
    bool bTitled = false;
    for (int32_t Frame = 0; Frame < 18; ++Frame)
    {
        Game().Step(1);
        bTitled = bTitled || Mode->MessageText == "WRIST THROW!";
    }
    EXPECT_TRUE(E->bShieldThrown);
    EXPECT_FALSE(E->bAlive) << "thrown to his death";
    EXPECT_FALSE(E->IsHeldByHand());
    EXPECT_GT(E->BodyImpactTime, 0.f);
    EXPECT_TRUE(bTitled);
    EXPECT_EQ(CountSounds(Mode->WhooshSound), 1);
    HoldRightGrip(false);

    // The body flies along the lead's right (+Y) into the man beside him and the crate.
    for (int32_t Frame = 0; Frame < 60 && (Beside->bAlive || !Crate->bBroken); ++Frame)
    {
        Game().Step(1);
    }
    EXPECT_FALSE(Beside->bAlive) << "knocked down by the flung body";
    EXPECT_TRUE(Beside->bRagdoll);
    EXPECT_TRUE(Crate->bBroken);
}

// A head lock on a doubled-over gunman holds him before the lead; the other gunman's rounds strike
// the shield's body instead of the lead.
TEST_F(FGrabMoves, AHeadLockedGunmanTakesTheOtherGunmansRounds)
{
    RollTake(EnemyJson("Shield", 60.0, 0.0, 180.0, R"("WeaponType": "Pistol")") + ",\n" +
             EnemyJson("Shooter", 900.0, 0.0, 180.0,
                       R"("WeaponType": "Pistol", "ShotsPerBurst": 3, "ShotInterval": 0.15, "BurstInterval": 0.5,
                          "FirstShotDelay": 0.3)"));
    PutLeftAside();
    ARBLEnemy* Shield = Enemy("Shield");
    ARBLEnemy* Shooter = Enemy("Shooter");
    ASSERT_TRUE(Shield && Shooter);
    // Doubled over by a body punch.
    Shield->bStunned = true;
    Shield->RecoverTime = 5.f;
    ASSERT_TRUE(Shield->IsDoubledOver());
    PlaceRightGripAt(Shield->GetHeadPoint() + FVector(0.0, 0.0, 4.0));
    HoldRightGrip(true);
    Game().Step(1);
    EXPECT_EQ(GameMode()->MessageText, "HEAD LOCK - human shield");
    ASSERT_TRUE(Shield->IsHeldByHand());
    EXPECT_TRUE(Shield->bUnarmed) << "his gun is tossed away";
    EXPECT_FALSE(Shield->IsActiveHostile() && Shield->bEngaged);

    // The shield held at arm's length before the lead's face, in the line of fire.
    const FVector Head = Pawn()->GetHeadLocation();
    PlaceRightGripAt(FVector(Head.X + 45.0, Head.Y, Head.Z - 10.0));
    const int32_t Hearts = Pawn()->HeartsLeft;
    const int32_t ShieldHealth = Shield->Health;
    GameMode()->NotifyActionStarted();
    Game().StepSeconds(2.0);
    EXPECT_TRUE(Shooter->bEngaged);
    EXPECT_TRUE(Shield->Health < ShieldHealth || !Shield->bAlive) << "the rounds struck the shield's body";
    EXPECT_EQ(Pawn()->HeartsLeft, Hearts) << "none reached the lead";
    EXPECT_TRUE(Shield->IsHeldByHand()) << "shot dead, he stays in the hand";
    HoldRightGrip(false);
}
} // namespace

namespace
{
// Every hold takes him by a body of his own: the stand-in humanoid has physics bodies for the
// carry's spine_03 and both wrists of the wrist lock (so a hold never falls back to his feet).
TEST_F(FGrabMoves, TheStandInBodyHasTheGripBodiesEveryHoldNeeds)
{
    RollTake(Partner);
    ARBLEnemy* E = Enemy("Partner");
    ASSERT_TRUE(E);
    for (const char* Bone : {"spine_03", "hand_l", "hand_r"})
    {
        const FPhysicsBody Grip = E->Body->GetBody(FName(Bone));
        EXPECT_TRUE(Grip.IsValid() && Grip.GetBoneName() == FName(Bone)) << Bone;
    }
}

// A hand closing on a dead body carries it, hanging from the hand; letting go drops it, still dead,
// with no throw.
TEST_F(FGrabMoves, ACarriedBodyHangsFromTheHandAndDropsWhenLetGo)
{
    RollTake(Partner);
    PutLeftAside();
    ARBLEnemy* E = Enemy("Partner");
    E->Die(FVector(-1.0, 0.0, 0.0), 10.f, "spine_03", false, 0.f, false);
    Game().StepSeconds(1.5); // he lies still
    PlaceRightGripAt(E->Body->GetBoneLocation("spine_03"));
    HoldRightGrip(true);
    Game().Step(1);
    HoldRightGrip(false);
    Game().Step(1);
    EXPECT_TRUE(E->bCarried);
    EXPECT_TRUE(E->IsHeldByHand());
    EXPECT_EQ(Pawn()->Hands[1].HeldBody.Get(), E);
    // Carried up before the lead: the grip point follows the hand, pushed straight away from the lead's
    // head (level, along the line from his head to the grip body) only where the body would be in it.
    const FVector Head = Pawn()->GetHeadLocation();
    PlaceRightGripAt(FVector(Head.X + 40.0, Head.Y + 30.0, Head.Z - 30.0));
    Game().Step(2);
    const FVector Gap = E->GetGripTransform().GetLocation() - Pawn()->Hands[1].Grip->GetComponentLocation();
    const FVector Away = (E->Body->GetBody(FName("spine_03")).GetTransform().GetLocation() - Pawn()->GetHeadLocation())
                             .GetSafeNormal2D();
    const double Push = FVector::DotProduct(Gap, Away);
    EXPECT_NEAR(Gap.Z, 0.0, 0.01) << "the held body hangs from the hand";
    EXPECT_LT((Gap - Away * Push).Size(), 0.01) << "pushed only away from the lead's head";
    EXPECT_GE(Push, 0.0);
    EXPECT_LT(Push, 30.0);
    EXPECT_GT(E->Body->GetBoneLocation("spine_03").Z, 100.0) << "lifted off the floor";
    // Let go: the body drops, not thrown.
    EXPECT_TRUE(Pawn()->DropHeld(1));
    Game().Step(1);
    EXPECT_FALSE(E->bCarried);
    EXPECT_FALSE(E->IsHeldByHand());
    EXPECT_FALSE(E->bAlive);
    EXPECT_LT(FVector(E->Body->GetPhysicsLinearVelocity("spine_03")).Size(), 400.0) << "dropped, not thrown";
}
} // namespace

namespace
{
// A gun 40 cm from the hand and 50 degrees off its pointing ray is not offered; within 28 cm it is,
// whatever the angle; taking it disarms the gunman, who kneels out of the fight.
TEST_F(FGrabMoves, AGunIsOfferedWithinItsConeOrCloseAtHandAndTakenFromHim)
{
    RollTake(EnemyJson("Gunman", -300.0, 300.0, 0.0, R"("WeaponType": "Pistol", "bPassive": true)"));
    ARBLEnemy* E = Enemy("Gunman");
    ARBLGameMode* Mode = GameMode();
    const FVector W = E->GetWeaponLocation();
    const FVector Origin = W - FVector(40.0, 0.0, 0.0);
    const double Off = 50.0 * FMath::PI / 180.0;
    const FVector Aside(std::cos(Off), std::sin(Off), 0.0);
    EXPECT_EQ(Mode->FindEnemyToGrab(Origin, Aside, Origin, 60.f), nullptr) << "40 cm away, 50 degrees off";
    EXPECT_EQ(Mode->FindEnemyToGrab(Origin, FVector(1.0, 0.0, 0.0), Origin, 60.f), E) << "40 cm away, on the ray";
    EXPECT_EQ(Mode->FindEnemyToGrab(Origin, FVector(1.0, 0.0, 0.0), Origin, 35.f), nullptr) << "beyond the reach";
    const FVector Near = W - FVector(25.0, 0.0, 0.0);
    EXPECT_EQ(Mode->FindEnemyToGrab(Near, FVector(-1.0, 0.0, 0.0), Near, 60.f), E) << "25 cm away, facing away";
    ARBLWeaponPickup* Gun = Mode->TakeEnemyWeapon(E);
    ASSERT_NE(Gun, nullptr);
    EXPECT_EQ(Gun->WeaponType, ERBLWeapon::Pistol);
    EXPECT_TRUE(E->bUnarmed);
    EXPECT_TRUE(E->bOutOfFight);
    EXPECT_TRUE(E->bAlive);
    EXPECT_EQ(Mode->TakeEnemyWeapon(E), nullptr) << "nothing left to take";
    EXPECT_EQ(Mode->FindEnemyToGrab(Near, FVector(1.0, 0.0, 0.0), Near, 60.f), nullptr);
}
} // namespace
