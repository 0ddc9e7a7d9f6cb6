/*
 * Checks what the pawn puts around the player's view, and the body it derives from the head, by
 * calling the pawn's methods or stepping frames and then reading its components back. Each test
 * opens the stage first, which also runs one frame, so the components are read from a running
 * scene. Expected places are worked out from the head or camera pose instead of fixed world
 * coordinates, and so hold wherever the pawn starts. The FPawnHud cases play at a flat screen; the
 * FPawnHudVR cases have the simulated headset, whose pose and haptic log a test can reach through
 * Headset().
 */
#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/CameraComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/TextRenderComponent.h"

#include "XR/SimulatedXRDevice.h"

#include "World/CapsuleComponent.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMeshComponent.h"

#include "Core/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using FPawnHud = FPawnTest;
using FPawnHudVR = FPawnVRTest;

TEST_F(FPawnHud, HeartMeshesHaveTheirTriangleCounts)
{
    OpenTestStage();
    const ARBLPlayerPawn* P = Pawn();
    const FProcMeshSection* Whole = P->Hearts[0]->GetProcMeshSection(0);
    const FProcMeshSection* Half = P->HeartHalfL->GetProcMeshSection(0);
    ASSERT_NE(Whole, nullptr);
    ASSERT_NE(Half, nullptr);
    // 352 triangles take 1056 indices, and the vertex buffer holds just as many: no corner is
    // shared, so each vertex can carry the flat normal of its own triangle.
    EXPECT_EQ(Whole->ProcIndexBuffer.size(), 352u * 3u);
    EXPECT_EQ(Whole->ProcVertexBuffer.size(), 1056u);
    EXPECT_EQ(Half->ProcIndexBuffer.size(), 232u * 3u);
    // The widest points of the curve are 2.56 cm to either side; the cusp and the tip lie at 1.2
    // and -2.32; the faces are domed out to 1.125 from a 0.75 rim.
    const FBox Box = Whole->SectionLocalBox;
    EXPECT_NEAR(Box.Min.Y, -2.56, 1e-3);
    EXPECT_NEAR(Box.Max.Y, 2.56, 1e-3);
    EXPECT_NEAR(Box.Min.Z, -2.32, 1e-3);
    EXPECT_NEAR(Box.Max.X, 1.125, 1e-6);
    // Each triangle is there in both windings with opposite flat normals.
    const FProcMeshVertex& A = Whole->ProcVertexBuffer[0];
    // Vertex 3 opens the second triangle, the reversed twin of the first, and starts at the same
    // corner.
    const FProcMeshVertex& B = Whole->ProcVertexBuffer[3];
    EXPECT_EQ(A.Position, B.Position);
    EXPECT_NEAR((A.Normal + B.Normal).Size(), 0.0, 1e-9);
    // Two zero normals would also cancel out in the sum above; the unit length rules that out.
    EXPECT_NEAR(A.Normal.Size(), 1.0, 1e-9);
}

TEST_F(FPawnHud, HoverLabelKeepsItsApparentSize)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    const FVector Head = P->GetHeadLocation();
    const struct
    {
        // At 1000 cm the size is 0.028 of the distance. The same ratio would give 1.4 at 50 cm and
        // 560 at 20000 cm, so those two cases land on the limits 5 and 320.
        double Distance;
        float Size;
    } Cases[] = {{1000.0, 28.f}, {50.0, 5.f}, {20000.0, 320.f}};
    for (const auto& Case : Cases)
    {
        P->SetHoverLabel("CRATE", Head + FVector(Case.Distance, 0.0, 0.0));
        EXPECT_NEAR(P->HoverLabel->WorldSize, Case.Size, 1e-3) << Case.Distance;
    }
    const FVector Last = P->HoverLabel->GetComponentLocation();
    // Head is far from the label's last place, so a move made along with the empty text would show
    // up in the comparison.
    P->SetHoverLabel("", Head);
    EXPECT_EQ(P->HoverLabel->GetText(), "");
    EXPECT_EQ(P->HoverLabel->GetComponentLocation(), Last) << "an empty label stays where it was";
    P->SetStatusText("Pistol");
    P->SetStatusText("PISTOL");
    EXPECT_EQ(P->StatusText->GetText(), "Pistol") << "a change of case alone is not applied";
}

TEST_F(FPawnHud, HudTextFollowsTheViewAndShowsItsPanel)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    GameMode()->Phase = ERBLPhase::Menu; // keep the game mode's own HUD off these texts
    P->SetHudText("SCENE 01", "the brief", FColor(255, 176, 32, 255));
    EXPECT_EQ(P->HudMain->GetText(), "SCENE 01");
    EXPECT_TRUE(P->HudPanel->IsVisible());
    // The panel needs both a second text and a cleared bHidePanel. Each is taken away on its own,
    // so neither check can pass because of the other.
    P->bHidePanel = true;
    P->SetHudText("SCENE 01", "the brief", FColor(255, 176, 32, 255));
    EXPECT_FALSE(P->HudPanel->IsVisible());
    P->bHidePanel = false;
    P->SetHudText("SCENE 01", "", FColor(255, 176, 32, 255));
    EXPECT_FALSE(P->HudPanel->IsVisible());

    // With both heights at zero no offset is left to add, and the place is purely 200 cm ahead and
    // 22 cm up along the camera's own axes.
    P->HudHeight = 0.f;
    P->HudHeightShown = 0.f;
    // Called directly instead of through a frame, so the camera read below has the same pose the
    // placement used.
    P->UpdateHudPlacement(1.f / 60.f);
    const FVector Head = P->GetHeadLocation();
    const FVector Place = P->HudMain->GetComponentLocation();
    const FVector Forward = P->Camera->GetForwardVector();
    EXPECT_NEAR((Place - (Head + Forward * 200.0 + P->Camera->GetUpVector() * 22.0)).Size(), 0.0, 1e-6);
    EXPECT_NEAR((P->HudMain->GetForwardVector() + Forward).Size(), 0.0, 1e-6) << "facing the camera";
}

TEST_F(FPawnHud, EditButtonsPlaceOnceHighlightAndHitTest)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    FVector Origin;
    FVector Direction;
    P->GetPointerRay(Origin, Direction);
    EXPECT_EQ(P->HitTestEditButtons(Origin, Direction), -1) << "hidden buttons are never hit";

    P->ShowEditButtons(true);
    const FVector Undo = P->EditButtons[0]->GetComponentLocation();
    const FVector Head = P->GetHeadLocation();
    // The first two buttons are 13 cm apart in height. The ray 6 cm above UNDO used below
    // therefore passes at least 19 cm from the second one, and only index 0 can answer.
    EXPECT_NEAR(Undo.Z, Head.Z - 6.0, 1e-6);
    EXPECT_NEAR(P->EditButtons[1]->GetComponentLocation().Z, Head.Z - 19.0, 1e-6);
    // The turn moves the view by 40 degrees: buttons placed anew, or carried along with the actor,
    // would fail the exact comparison.
    P->AddActorWorldRotation(FRotator(0.0, 40.0, 0.0));
    P->ShowEditButtons(true);
    EXPECT_EQ(P->EditButtons[0]->GetComponentLocation(), Undo) << "shown again: the first placement stays";

    // A ray 6 cm beside UNDO hits it on a flat screen (7 cm); one 8 cm beside does not.
    const FVector From = Undo - FVector(100.0, 0.0, 0.0);
    EXPECT_EQ(P->HitTestEditButtons(From + FVector(0.0, 0.0, 6.0), FVector(1.0, 0.0, 0.0)), 0);
    EXPECT_EQ(P->HitTestEditButtons(From + FVector(0.0, 8.0, 0.0), FVector(1.0, 0.0, 0.0)), -1);
    // The line runs straight through the button, so its sideways distance is zero; only the 10 cm
    // it lies behind the origin makes this a miss.
    EXPECT_EQ(P->HitTestEditButtons(Undo + FVector(10.0, 0.0, 0.0), FVector(1.0, 0.0, 0.0)), -1)
        << "a button behind the ray's origin";

    P->HighlightEditButton(1);
    EXPECT_FLOAT_EQ(P->EditButtons[1]->WorldSize, 5.3f);
    EXPECT_EQ(P->EditButtons[1]->TextRenderColor, FColor(255, 255, 255, 255));
    EXPECT_EQ(P->EditButtons[0]->TextRenderColor, FColor(231, 218, 190, 255));
    // -1 stands for no button and takes the highlight off, which brings the size back from 5.3 to
    // 5.
    P->HighlightEditButton(-1);
    EXPECT_FLOAT_EQ(P->EditButtons[1]->WorldSize, 5.f);
    P->ShowEditButtons(false);
    EXPECT_FALSE(P->EditButtons[0]->IsVisible());
}

// The ray 8 cm beside UNDO that misses at a flat screen has to hit here, since the reach grows
// from 7 to 9 cm.
TEST_F(FPawnHudVR, EditButtonsAreEasierToHitInVRAndTheHighlightTicksOnce)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    P->ShowEditButtons(true);
    const FVector Undo = P->EditButtons[0]->GetComponentLocation();
    const FVector From = Undo - FVector(100.0, 0.0, 0.0);
    EXPECT_EQ(P->HitTestEditButtons(From + FVector(0.0, 8.0, 0.0), FVector(1.0, 0.0, 0.0)), 0) << "within 9 cm";

    FSimulatedXRDevice* XR = Headset();
    // Requests stay in the device's log, so it is emptied before counting.
    XR->ClearHapticRequests();
    P->HighlightEditButton(1);
    // The same index again is no change and must not tick; neither must the -1 further down.
    P->HighlightEditButton(1);
    ASSERT_EQ(XR->GetHapticRequests().size(), 1u) << "one light tick on the right hand";
    EXPECT_FLOAT_EQ(XR->GetHapticRequests()[0].Amplitude, 0.25f);
    P->HighlightEditButton(-1);
    EXPECT_EQ(XR->GetHapticRequests().size(), 1u);
}

TEST_F(FPawnHud, LogosAndMonitorFaceTheViewer)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    P->ShowLogo(2, 0.5f);
    EXPECT_EQ(P->ShownLogo, 2);
    EXPECT_TRUE(P->LogoPlane->IsVisible());
    EXPECT_EQ(P->LogoPlane->GetComponentScale(), FVector(1.8, 0.94, 1.0));
    const FVector Forward = P->Camera->GetForwardVector().GetSafeNormal2D();
    // Two unit vectors add up to zero only when they are opposite. The plane's face is its up
    // axis, so that axis has to point against the level view direction.
    EXPECT_NEAR((P->LogoPlane->GetUpVector() + Forward).Size(), 0.0, 1e-6) << "its face looks back at the view";
    EXPECT_NEAR(P->LogoPlane->GetForwardVector().Z, 0.0, 1e-6);
    EXPECT_NEAR(P->LogoPlane->GetRightVector().Z, -1.0, 1e-6) << "local Y points down";
    // Logo numbers start at 1 and the materials at 0, so logo 2 fades through LogoMIDs[1].
    EXPECT_FLOAT_EQ(P->LogoMIDs[1]->GetScalarParameterValue("Opacity"), 0.5f);
    P->ShowLogo(2, 0.f);
    EXPECT_FALSE(P->LogoPlane->IsVisible());
    // 3 is not accepted even at full opacity: ShownLogo ends at 0.
    P->ShowLogo(3, 1.f);
    EXPECT_EQ(P->ShownLogo, 0);

    P->ShowMonitor(nullptr);
    EXPECT_FALSE(P->MonitorPlane->IsVisible());
    EXPECT_FALSE(P->bMonitorPlaced);
}

// The capsule that shots hit spans the floor to 8 cm above the eyes, at least 44 cm tall.
TEST_F(FPawnHud, HitCapsuleFollowsTheHead)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    const float Floor = P->GetFloorZ();
    EXPECT_NEAR(P->GetHeadLocation().Z - Floor, 165.0, 1e-3);
    // 165 + 8 = 173 cm in all, so half is 86.5. The centre checked next lies that same 86.5 above
    // the floor, which puts the capsule's lower end on it.
    EXPECT_NEAR(P->HitCapsule->GetUnscaledCapsuleHalfHeight(), (165.f + 8.f) * 0.5f, 1e-3);
    EXPECT_NEAR(P->HitCapsule->GetComponentLocation().Z, Floor + (165.0 + 8.0) * 0.5, 1e-3);
    EXPECT_NEAR(P->HitCapsule->GetComponentLocation().X, P->GetHeadLocation().X, 1e-6);
    EXPECT_NEAR((P->GetTargetPoint() - P->GetHeadLocation()).Z, -28.0, 1e-9);
}

TEST_F(FPawnHudVR, ScriptedAimRaysStartAtTheCamera)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    // The offset is a 3-4-5 triangle 500 cm long at head height, so the unit direction is exactly
    // (0.6, 0.8, 0).
    const FVector Aim = P->GetHeadLocation() + FVector(300.0, 400.0, 0.0);
    P->SetScriptedInput(false, false, false, true, Aim);
    FVector Origin;
    FVector Direction;
    // Read before any frame has run: the scripted aim counts from the call itself.
    P->GetHandRay(0, Origin, Direction);
    EXPECT_EQ(Origin, P->GetHeadLocation());
    EXPECT_NEAR((Direction - FVector(0.6, 0.8, 0.0)).Size(), 0.0, 1e-9);
    Game().Step(2);
    // The pawn now places the hands itself, 30 cm ahead and 18 cm to either side of the view line.
    const FVector Head = P->GetHeadLocation();
    EXPECT_NEAR(Head.Z - P->GetFloorZ(), 165.0, 1e-3) << "the head kept 165 cm above the floor";
    const FVector Right = P->Hands[1].Aim->GetComponentLocation();
    // (-0.8, 0.6, 0) is the aim turned a quarter to the right, and the hand also hangs 25 cm below
    // the eyes. Together that is (18, 24) + (-14.4, 10.8), or (3.6, 34.8, -25) from the head.
    const FVector Expected = Head + FVector(0.6, 0.8, 0.0) * 30.0 + FVector(-0.8, 0.6, 0.0) * 18.0 - FVector(0, 0, 25);
    EXPECT_NEAR((Right - Expected).Size(), 0.0, 1e-3);
}
// In VR the HUD glides toward its place 230 cm ahead of the head at speed 3.5, and jumps there
// when it is more than 600 cm away (after a teleport to a distant mark).
TEST_F(FPawnHudVR, TheHudGlidesAndJumpsAfterAFarTeleport)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    // Worked out anew at each call, so it follows the camera after every step. Only the yaw goes
    // in: a pitched head leaves the HUD's height alone.
    const auto Target = [P]
    {
        const double Yaw = FMath::DegreesToRadians(P->Camera->GetComponentRotation().Yaw);
        return P->Camera->GetComponentLocation() + FVector(std::cos(Yaw), std::sin(Yaw), 0.0) * 230.0 +
               FVector(0.0, 0.0, P->HudHeightShown + 5.0);
    };
    // Three seconds. Each frame leaves 1 - 3.5 / 60 of the gap, so after 180 frames about 0.00002
    // of it remains, or 0.012 cm of a 600 cm gap.
    Game().Step(180);
    ASSERT_LT(FVector::Dist(P->HudMain->GetComponentLocation(), Target()), 0.1) << "settled";

    // 400 cm along: a glide of 3.5 / 60 of the way in the next frame.
    const FVector Before = P->HudMain->GetComponentLocation();
    P->ResetForTake(FTransform(FRotator(0.0, 0.0, 0.0), FVector(400.0, 0.0, 0.0)));
    Game().Step(1);
    // From the old place to the new target, which is the whole way the glide had before it in that
    // frame. The bounds keep it long enough to measure and below the 600 cm jump. A gap of 400
    // would leave 376.7.
    const double Gap = FVector::Dist(Before, Target());
    ASSERT_GT(Gap, 300.0);
    ASSERT_LT(Gap, 600.0);
    EXPECT_NEAR(FVector::Dist(P->HudMain->GetComponentLocation(), Target()), Gap * (1.0 - 3.5 / 60.0), 0.05);

    // 2000 cm across: there at once.
    P->ResetForTake(FTransform(FRotator(0.0, 90.0, 0.0), FVector(400.0, 2000.0, 0.0)));
    Game().Step(1);
    // A glide would still have about 94 percent of the way to go, so only a jump can meet this.
    EXPECT_LT(FVector::Dist(P->HudMain->GetComponentLocation(), Target()), 1e-6);
}

// The hit capsule is never shorter than 44 cm: a head 20 cm above the floor gives a half height
// of 22, not 14.
TEST_F(FPawnHudVR, TheHitCapsuleKeepsItsLeastHeight)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    Headset()->SetHeadPose(FQuat::Identity, FVector(0.0, 0.0, 20.0));
    Game().Step(2);
    const float Floor = P->GetFloorZ();
    ASSERT_NEAR(P->GetHeadLocation().Z - Floor, 20.0, 1e-3);
    EXPECT_NEAR(P->HitCapsule->GetUnscaledCapsuleHalfHeight(), 22.0, 1e-4);
    EXPECT_NEAR(P->HitCapsule->GetComponentLocation().Z, Floor + 22.0, 1e-3);
    // 170 + 8 = 178 cm gives a half height of 89: the least height does not stick once the head is
    // up again.
    Headset()->SetHeadPose(FQuat::Identity, FVector(0.0, 0.0, 170.0));
    Game().Step(2);
    EXPECT_NEAR(P->HitCapsule->GetUnscaledCapsuleHalfHeight(), 89.0, 1e-4);
}
} // namespace
