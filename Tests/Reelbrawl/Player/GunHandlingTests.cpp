#include "CombatTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLShellPool.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/CameraComponent.h"
#include "Render/PoseableMeshComponent.h"

#include "XR/SimulatedXRDevice.h"

#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double DegreesBetween(const FVector& A, const FVector& B)
{
    const double Cosine = FMath::Clamp(FVector::DotProduct(A.GetSafeNormal(), B.GetSafeNormal()), -1.0, 1.0);
    return std::acos(Cosine) * 180.0 / FMath::PI;
}

class FGunHandling : public FCombatVRTest
{
protected:
    // Puts a controller's grip (and its aim, 5 cm ahead) at a world point, both along +X.
    void PlaceHand(EControllerHand Hand, const FVector& GripWorld)
    {
        const FVector Local = Pawn()->VROrigin->GetComponentTransform().InverseTransformPosition(GripWorld);
        Headset()->SetControllerPose(Hand, EXRControllerPose::Grip, FQuat::Identity, Local);
        Headset()->SetControllerPose(Hand, EXRControllerPose::Aim, FQuat::Identity, Local + FVector(5.0, 0.0, 5.0));
    }
    // Puts the right hand's aim so that its gun's pivot lies at a world point.
    void PlaceGun(const FVector& PivotWorld)
    {
        const FVector Aim = PivotWorld - FVector(-8.0, 0.0, -3.0);
        const FVector Local = Pawn()->VROrigin->GetComponentTransform().InverseTransformPosition(Aim);
        Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, FQuat::Identity, Local);
        Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, FQuat::Identity,
                                     Local - FVector(5.0, 0.0, 5.0));
    }
    void HoldLeftGrip(bool bHeld)
    {
        Headset()->SetKeyState("OculusTouch_Left_Grip_Click", bHeld, bHeld ? 1.f : 0.f);
        Game().Step(2);
    }
    FVector PivotPoint(const FVector& Local) const
    {
        return Pawn()->Hands[1].GunPivot->GetComponentTransform().TransformPosition(Local);
    }
    void TearDown() override
    {
        if (Headset())
        {
            Headset()->ReleaseAllKeys();
            Game().Step(2);
        }
        FCombatVRTest::TearDown();
    }
};

TEST_F(FGunHandling, TheFreeHandTakesTheForeGripWithinTwelveCentimetresAndHoldsItToTwentyEight)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(1, ERBLWeapon::Rifle);
    PlaceGun(P->GetHeadLocation() + FVector(40.0, 10.0, -20.0));
    Game().Step(2);
    const FVector ForeGrip = PivotPoint(RBLForeGripPoint(ERBLWeapon::Rifle));

    PlaceHand(EControllerHand::Left, ForeGrip + FVector(0.0, -13.0, 0.0));
    HoldLeftGrip(true);
    EXPECT_EQ(P->Hands[1].SupportHand, -1) << "13 cm is too far to take hold";
    PlaceHand(EControllerHand::Left, ForeGrip + FVector(0.0, -11.0, 0.0));
    Game().Step(2);
    EXPECT_EQ(P->Hands[1].SupportHand, 0);
    EXPECT_TRUE(P->Hands[0].bSupporting);
    PlaceHand(EControllerHand::Left, ForeGrip + FVector(0.0, -27.0, 0.0));
    Game().Step(2);
    EXPECT_EQ(P->Hands[1].SupportHand, 0) << "a hold lasts to 28 cm";

    // The drawn hand sits on the grip, rolled 70 degrees outward, gripping.
    const FRBLHandRig& L = P->Hands[0];
    const FTransform Pivot = P->Hands[1].GunPivot->GetComponentTransform();
    const FQuat Turn = Pivot.GetRotation() * FQuat(FRotator(0.0, 0.0, -70.0));
    const FTransform Frame(Turn, ForeGrip - Turn.RotateVector(FVector(12.8, 0.0, 1.8)), FVector::OneVector);
    EXPECT_TRUE(L.HandMesh->GetComponentTransform().Equals(L.GripOffset * Frame, 1e-3));
    EXPECT_EQ(L.Pose, 2);

    PlaceHand(EControllerHand::Left, ForeGrip + FVector(0.0, -29.0, 0.0));
    Game().Step(2);
    EXPECT_EQ(P->Hands[1].SupportHand, -1);
    PlaceHand(EControllerHand::Left, ForeGrip);
    HoldLeftGrip(false);
    EXPECT_EQ(P->Hands[1].SupportHand, -1) << "an open hand holds nothing";
}

TEST_F(FGunHandling, TheFreeHandWorksTheSnipersBolt)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    PlaceGun(P->GetHeadLocation() + FVector(40.0, 10.0, -20.0));
    Game().Step(2);
    P->FireHandGun(1);
    FRBLHandRig& R = P->Hands[1];
    ASSERT_TRUE(R.bBoltDue);
    Game().StepSeconds(1.0); // the recoil settles

    // The handle on the right side of the gun, within 9 cm.
    const FVector Handle = PivotPoint(RBLBoltHandlePoint(0.f, 1.f));
    PlaceHand(EControllerHand::Left, Handle + FVector(0.0, 0.0, 8.0));
    HoldLeftGrip(true);
    EXPECT_EQ(R.BoltHand, 0);
    EXPECT_TRUE(P->Hands[0].bWorkingBolt);

    // Drawn 8 cm back along the gun: the bolt is fully back and the casing flies.
    PlaceHand(EControllerHand::Left, Handle + FVector(-8.0, 0.0, 8.0));
    Game().Step(2);
    EXPECT_TRUE(R.bBoltBack);
    EXPECT_EQ(Shells()->NextShell, 1);
    // The drawn hand slides with the handle.
    EXPECT_NEAR(R.BoltPull, 1.f, 1e-4);
    PlaceHand(EControllerHand::Left, Handle + FVector(0.0, 0.0, 8.0));
    Game().Step(2);
    EXPECT_FALSE(R.bBoltDue);
    EXPECT_FALSE(R.bBoltBack);
}

// The aim assist, against a dummy whose body has the seven aim bones (the head among them).
class FAimAssist : public FGunHandling
{
protected:
    void SetUpDummy(double HeadDegreesOff, bool bCivilian)
    {
        RollTake();
        ARBLPlayerPawn* P = Pawn();
        P->SetHandWeapon(1, ERBLWeapon::Rifle);
        // The sight up at the eye: 20 cm ahead of the head on the view axis.
        PlaceGun(P->GetHeadLocation() + FVector(20.0 + 9.5, 0.0, -15.0));
        Game().Step(2);
        PlaceHand(EControllerHand::Left, PivotPoint(RBLForeGripPoint(ERBLWeapon::Rifle)));
        HoldLeftGrip(true);
        ASSERT_EQ(P->Hands[1].SupportHand, 0);

        Dummy = nullptr;
        for (const TWeakObjectPtr<ARBLEnemy>& Enemy : GameMode()->Enemies)
        {
            if (Enemy->GetName() == "Dummy")
            {
                Dummy = Enemy.Get();
            }
        }
        ASSERT_NE(Dummy, nullptr);
        Dummy->bCivilian = bCivilian;
        USkeletalMesh* Skeleton = NewObject<USkeletalMesh>();
        FReferenceSkeleton& Bones = Skeleton->GetRefSkeleton();
        // Only the head lies near the line of fire; the other bones are far below it.
        Bones.AddBone(FName("root"), -1, FTransform::Identity);
        Bones.AddBone(FName("head"), 0, FTransform(FVector(0.0, 0.0, 170.0)));
        for (const char* Name : {"spine_03", "pelvis", "upperarm_l", "upperarm_r", "thigh_l", "thigh_r"})
        {
            Bones.AddBone(FName(Name), 0, FTransform(FVector(0.0, 0.0, -900.0)));
        }
        URBLReactionMesh* Body = NewObject<URBLReactionMesh>(Dummy);
        Body->SetupAttachment(Dummy->GetRootComponent());
        Body->RegisterComponent();
        Body->SetSkeletalMesh(Skeleton);
        Dummy->Body = Body;

        const FVector Muzzle = P->Hands[1].Muzzle->GetComponentLocation();
        const double Off = FMath::DegreesToRadians(HeadDegreesOff);
        const FVector Head = Muzzle + FVector(std::cos(Off), std::sin(Off), 0.0) * 1000.0;
        Dummy->SetActorLocation(Head - FVector(0.0, 0.0, 170.0));
        Game().Step(1);
    }
    ARBLEnemy* Dummy = nullptr;
};

TEST_F(FAimAssist, AHeadTwoPointNineDegreesOffPullsTheAim)
{
    SetUpDummy(2.9, false);
    ARBLPlayerPawn* P = Pawn();
    const FRBLHandRig& R = P->Hands[1];
    Game().Step(30);
    EXPECT_TRUE(R.bAssistAimValid);
    EXPECT_EQ(R.LockedEnemy.Get(), Dummy);
    EXPECT_EQ(R.LockedBone, FName("head"));
    const FVector Raw = R.Aim->GetForwardVector();
    EXPECT_GT(DegreesBetween(R.AssistAimDir, Raw), 2.5);
    EXPECT_LE(DegreesBetween(R.AssistAimDir, Raw), 3.0);
    // The gun turns with the aim, so the rounds go where the gun points.
    EXPECT_LT(DegreesBetween(R.GunPivot->GetForwardVector(), R.AssistAimDir), 1e-3);

    // Let go of the fore-grip: no assist, however well aimed.
    HoldLeftGrip(false);
    EXPECT_FALSE(R.bAssistAimValid);
    EXPECT_EQ(R.LockedEnemy.Get(), nullptr);
}

TEST_F(FAimAssist, AHeadThreePointOneDegreesOffIsLeftAlone)
{
    SetUpDummy(3.1, false);
    Game().Step(10);
    EXPECT_FALSE(Pawn()->Hands[1].bAssistAimValid);
}

TEST_F(FAimAssist, ABystanderIsNeverACandidate)
{
    SetUpDummy(1.0, true);
    Game().Step(10);
    EXPECT_FALSE(Pawn()->Hands[1].bAssistAimValid);
}
} // namespace

namespace
{
// The bolt handle is taken within 9 cm of the free hand and let go beyond 28 cm.
TEST_F(FGunHandling, TheBoltIsTakenWithinNineCentimetresAndLetGoPastTwentyEight)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    PlaceGun(P->GetHeadLocation() + FVector(40.0, 10.0, -20.0));
    Game().Step(2);
    P->FireHandGun(1);
    FRBLHandRig& R = P->Hands[1];
    ASSERT_TRUE(R.bBoltDue);
    Game().StepSeconds(1.0);
    const FVector Handle = PivotPoint(RBLBoltHandlePoint(0.f, 1.f));
    PlaceHand(EControllerHand::Left, Handle + FVector(0.0, 0.0, 9.3));
    HoldLeftGrip(true);
    EXPECT_EQ(R.BoltHand, -1) << "9.3 cm is too far";
    PlaceHand(EControllerHand::Left, Handle + FVector(0.0, 0.0, 8.7));
    Game().Step(2);
    EXPECT_EQ(R.BoltHand, 0);
    PlaceHand(EControllerHand::Left, Handle + FVector(0.0, 0.0, 27.5));
    Game().Step(2);
    EXPECT_EQ(R.BoltHand, 0) << "held to 28 cm";
    PlaceHand(EControllerHand::Left, Handle + FVector(0.0, 0.0, 28.5));
    Game().Step(2);
    EXPECT_EQ(R.BoltHand, -1);
    EXPECT_TRUE(R.bBoltDue) << "let go before the bolt went back";
}
} // namespace
