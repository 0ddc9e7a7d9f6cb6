/*
 * Compares the player pawn's component tree, row by row, with a table written out here for
 * flat-screen and for VR play. HandRows gives the rows of one hand as VR play has them,
 * ExpectedTree adds the rest and swaps in the rows that differ on a flat screen, and ExpectTree
 * walks that list beside the dump of the live pawn. The order of the table is part of the check.
 * Values that a row does not carry, such as positions, sizes, texts and collision, are checked in
 * the tests themselves.
 */
#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/CameraComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/TextRenderComponent.h"

#include "World/CapsuleComponent.h"
#include "World/SphereComponent.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

namespace
{
// The pawn's tree as the constructor builds it, before the play mode moves anything.
std::vector<std::string> HandRows(const std::string& S)
{
    // A row reads name, parent, visibility, then scene-capture state, and must match the dump
    // character for character. With S as "L" the first row is "AimMCL <- VROrigin, shown, capture
    // -".
    return {
        "AimMC" + S + " <- VROrigin, shown, capture -",
        "GripMC" + S + " <- VROrigin, shown, capture -",
        "Aim" + S + " <- AimMC" + S + ", shown, capture -",
        "Grip" + S + " <- GripMC" + S + ", shown, capture -",
        "HandMesh" + S + " <- Grip" + S + ", shown, capture hidden",
        "GunPivot" + S + " <- Aim" + S + ", shown, capture -",
        "GunMesh" + S + " <- GunPivot" + S + ", hidden, capture hidden",
        "Muzzle" + S + " <- GunPivot" + S + ", shown, capture -",
        "MuzzleFX" + S + " <- Muzzle" + S + ", shown, capture hidden",
        "GrabBeam" + S + " <- Body, hidden, capture hidden",
    };
}

std::vector<std::string> ExpectedTree(bool bVR)
{
    std::vector<std::string> Rows = {
        "Body, shown, capture hidden",
        "VROrigin <- Body, shown, capture -",
        "Camera <- VROrigin, shown, capture -",
        "HeadCollisionSphere <- Camera, shown, capture hidden",
        "DesktopHand <- Camera, shown, capture -",
        "HitCapsule <- Body, shown, capture hidden",
    };
    for (const char* Suffix : {"L", "R"})
    {
        for (std::string Row : HandRows(Suffix))
        {
            // rfind with position 0 tests for a prefix, so the row that defines GunPivotR matches
            // while GunMeshR and MuzzleR, which name it as their parent, do not. Both follow the
            // pivot to DesktopHand without a change to their own rows.
            if (!bVR && Row.rfind("GunPivotR <-", 0) == 0)
            {
                Row = "GunPivotR <- DesktopHand, shown, capture -";
            }
            if (!bVR && Row.rfind("HandMeshR <-", 0) == 0)
            {
                Row = "HandMeshR <- DesktopHand, shown, capture hidden";
            }
            // The left hand keeps its parent on a flat screen and is just hidden, unlike the right
            // one, which moves to DesktopHand.
            if (!bVR && Row.rfind("HandMeshL <-", 0) == 0)
            {
                Row = "HandMeshL <- GripL, hidden, capture hidden";
            }
            Rows.push_back(Row);
        }
    }
    // Three rows depend on the play mode here: StatusText hangs on the left aim in VR and on the
    // camera otherwise, and the crosshair and its reticle are hidden in VR. HeartRoot is shown
    // while its hearts are hidden, so a row's visibility can't be derived from its parent's.
    const std::vector<std::string> Rest = {
        "PointerBeam <- Body, hidden, capture hidden",
        "HudMain <- Body, shown, capture hidden",
        "HudSub <- HudMain, shown, capture hidden",
        "HudPanel <- HudMain, hidden, capture hidden",
        bVR ? "StatusText <- AimL, shown, capture hidden" : "StatusText <- Camera, shown, capture hidden",
        "HoverLabel <- Body, shown, capture hidden",
        bVR ? "Crosshair <- Camera, hidden, capture hidden" : "Crosshair <- Camera, shown, capture hidden",
        bVR ? "CrosshairReticle <- Crosshair, hidden, capture hidden"
            : "CrosshairReticle <- Crosshair, shown, capture hidden",
        "EditButtonUndo <- Body, hidden, capture hidden",
        "EditSignUndo <- EditButtonUndo, hidden, capture hidden",
        "EditButtonReset <- Body, hidden, capture hidden",
        "EditSignReset <- EditButtonReset, hidden, capture hidden",
        "DamageVignette <- Camera, hidden, capture hidden",
        "HeartRoot <- Camera, shown, capture -",
        "Heart0 <- HeartRoot, hidden, capture hidden",
        "Heart1 <- HeartRoot, hidden, capture hidden",
        "Heart2 <- HeartRoot, hidden, capture hidden",
        "Heart3 <- HeartRoot, hidden, capture hidden",
        "Heart4 <- HeartRoot, hidden, capture hidden",
        "Heart5 <- HeartRoot, hidden, capture hidden",
        "HeartHalfL <- HeartRoot, hidden, capture hidden",
        "HeartHalfR <- HeartRoot, hidden, capture hidden",
        "ClapRoot <- Body, hidden, capture -",
        "ClapBoard <- ClapRoot, hidden, capture hidden",
        "ClapArm <- ClapRoot, hidden, capture hidden",
        "ClapTitle <- ClapRoot, hidden, capture hidden",
        "ClapTake <- ClapRoot, hidden, capture hidden",
        "ClapLine <- ClapRoot, hidden, capture hidden",
        "ClapHint <- ClapRoot, hidden, capture hidden",
        "LogoPlane <- Body, hidden, capture hidden",
        "MonitorPlane <- Body, hidden, capture hidden",
        "ScopeCapture <- Body, shown, capture -",
        "ScopeLens <- Body, hidden, capture hidden",
        "ScopeFrame <- Body, hidden, capture hidden",
        "ScopeCross <- ScopeLens, hidden, capture hidden",
    };
    Rows.insert(Rows.end(), Rest.begin(), Rest.end());
    for (const char* Suffix : {"L", "R"})
    {
        const std::string S(Suffix);
        const std::string Digit = S == "L" ? "0" : "1";
        Rows.push_back("ManualBolt" + Digit + " <- GunPivot" + S + ", hidden, capture hidden");
        Rows.push_back("ManualBoltOther" + Digit + " <- GunPivot" + S + ", hidden, capture hidden");
        // The condition covers both tests, !bVR and S, and the whole concatenation after the colon
        // is the other branch. A flat-screen right hand gets the DesktopHand row, while ItemPivotL
        // stays on AimL in both modes.
        Rows.push_back(!bVR && S == "R" ? "ItemPivotR <- DesktopHand, shown, capture -"
                                        : "ItemPivot" + S + " <- Aim" + S + ", shown, capture -");
        Rows.push_back("ItemMesh" + S + " <- ItemPivot" + S + ", hidden, capture hidden");
    }
    Rows.push_back("BowStringTop <- Body, hidden, capture hidden");
    Rows.push_back("BowStringBottom <- Body, hidden, capture hidden");
    Rows.push_back("NockedArrow <- Body, hidden, capture hidden");
    Rows.push_back("HintRoot <- Body, shown, capture -");
    for (int Slot = 0; Slot < 5; ++Slot)
    {
        const std::string Digit = std::to_string(Slot);
        Rows.push_back("HintModel" + Digit + " <- HintRoot, hidden, capture hidden");
        Rows.push_back("HintInput" + Digit + " <- HintRoot, shown, capture hidden");
        Rows.push_back("HintLabel" + Digit + " <- HintRoot, shown, capture hidden");
    }
    // Expected just on a flat screen, and at the end of the list, so the VR tree is two rows
    // shorter.
    if (!bVR)
    {
        Rows.push_back("FlatScreenBar <- StatusText, hidden, capture hidden");
        Rows.push_back("FlatScreenStatus <- StatusText, hidden, capture hidden");
    }
    return Rows;
}

void ExpectTree(const ARBLPlayerPawn& Pawn, bool bVR)
{
    const std::vector<std::string> Actual = RBLDumpComponentTree(Pawn);
    const std::vector<std::string> Expected = ExpectedTree(bVR);
    // Running to the longer length reports lost and surplus rows alike: with 90 actual and 92
    // expected rows, rows 90 and 91 show "(missing)". One inserted component shifts the rows after
    // it, so read the first failure first.
    for (size_t Row = 0; Row < std::max(Actual.size(), Expected.size()); ++Row)
    {
        EXPECT_EQ(Row < Actual.size() ? Actual[Row] : "(missing)", Row < Expected.size() ? Expected[Row] : "(extra)")
            << "row " << Row;
    }
}

using FFlatPawn = FPawnTest;
using FVRPawn = FPawnVRTest;

TEST_F(FFlatPawn, ComponentTreeOfFlatScreenPlay)
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P, nullptr);
    EXPECT_FALSE(P->bVRPlay);
    ExpectTree(*P, false);

    // Locations are relative to the parent from the table, so the status text's 20 is measured
    // from the camera and the gun pivot's zero from DesktopHand.
    EXPECT_EQ(P->Camera->GetRelativeLocation(), FVector(0.0, 0.0, 165.0));
    EXPECT_EQ(P->StatusText->GetRelativeLocation(), FVector(20.0, 0.0, 11.4));
    EXPECT_FLOAT_EQ(P->StatusText->WorldSize, 0.64f);
    EXPECT_EQ(P->Hands[1].GunPivot->GetRelativeLocation(), FVector::ZeroVector);
    EXPECT_EQ(P->HeartsLeft, P->MaxHealth);
}

TEST_F(FVRPawn, ComponentTreeOfVRPlay)
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P, nullptr);
    EXPECT_TRUE(P->bVRPlay);
    ExpectTree(*P, true);

    // Here the status text is relative to the left aim, and both gun pivots to their own Aim
    // component, hence other numbers than on a flat screen.
    EXPECT_EQ(P->Camera->GetRelativeLocation(), FVector::ZeroVector);
    EXPECT_EQ(P->StatusText->GetRelativeLocation(), FVector(-4.0, 0.0, 7.0));
    EXPECT_NEAR(P->StatusText->GetRelativeRotation().Pitch, 55.0, 1e-9);
    for (const FRBLHandRig& Hand : P->Hands)
    {
        EXPECT_EQ(Hand.GunPivot->GetRelativeLocation(), FVector(-8.0, 0.0, -3.0));
    }
}

// The settings of the table that are not part of the tree.
TEST_F(FFlatPawn, ShapesSizesAndCollision)
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
    const ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->GetRootComponent(), P->Body);
    EXPECT_FLOAT_EQ(P->Body->GetUnscaledCapsuleRadius(), 26.f);
    // The half height includes the round caps, so the body is 176 tall. Body takes no part in
    // collision; HitCapsule is the one that queries can find.
    EXPECT_FLOAT_EQ(P->Body->GetUnscaledCapsuleHalfHeight(), 88.f);
    EXPECT_EQ(P->Body->GetCollisionEnabledSetting(), ECollisionEnabled::NoCollision);
    EXPECT_EQ(P->HitCapsule->GetCollisionEnabledSetting(), ECollisionEnabled::QueryOnly);
    EXPECT_EQ(P->HitCapsule->GetCollisionObjectType(), ECC_Pawn);
    EXPECT_EQ(P->HitCapsule->GetCollisionResponseToChannel(ECC_Visibility), ECR_Block);
    EXPECT_EQ(P->HitCapsule->GetCollisionResponseToChannel(ECC_Camera), ECR_Ignore);
    EXPECT_FLOAT_EQ(P->HeadCollisionSphere->GetUnscaledSphereRadius(), 14.f);
    EXPECT_EQ(P->HeadCollisionSphere->GetCollisionResponseToChannel(ECC_PhysicsBody), ECR_Block);
    // HitCapsule is of type ECC_Pawn, so ignoring that channel keeps the head sphere from
    // colliding with the pawn's own capsule.
    EXPECT_EQ(P->HeadCollisionSphere->GetCollisionResponseToChannel(ECC_Pawn), ECR_Ignore);
    EXPECT_FLOAT_EQ(P->Camera->FieldOfView, 95.f);
    EXPECT_TRUE(P->Camera->bLockToHmd);
    EXPECT_EQ(P->HudMain->HorizontalAlignment, EHTA_Center);
    EXPECT_EQ(P->HudMain->VerticalAlignment, EVRTA_TextBottom);
    EXPECT_FLOAT_EQ(P->HudMain->WorldSize, 13.f);
    EXPECT_EQ(P->ClapTitle->GetText(), "REELBRAWL");
    EXPECT_EQ(P->ClapTitle->TextRenderColor, FColor(238, 220, 178, 255));
    EXPECT_EQ(P->EditButtons[1]->GetText(), "RESET SCENE");
    EXPECT_EQ(P->Hearts.size(), 6u);
    // Six hearts from -6.2 to 24.8 are 31 / 5 = 6.2 apart if spaced evenly, which puts heart 1 at
    // 0 and centres a row of three.
    EXPECT_NEAR(P->Hearts[0]->GetRelativeLocation().Y, -6.2, 1e-9);
    EXPECT_NEAR(P->Hearts[5]->GetRelativeLocation().Y, 24.8, 1e-9);
    for (const UActorComponent* Component : P->GetComponents())
    {
        if (const auto* Mesh = dynamic_cast<const UStaticMeshComponent*>(Component))
        {
            EXPECT_FALSE(Mesh->IsCollisionEnabled()) << Mesh->GetName();
            EXPECT_FALSE(Mesh->CastShadow) << Mesh->GetName();
        }
    }
}
} // namespace
