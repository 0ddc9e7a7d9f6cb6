// Tracked hands through the real headset path: the OpenXR loader, the fake runtime's
// XR_EXT_hand_tracking with scripted joint poses, and the OpenXR core validation layer, which must
// report nothing. A pinch pulls a knife into the right hand, a fist pulls one into the left, a shake
// lets a held body go, and the hint cards show bare-hand models, float ahead of the head as it
// turns and go after 9 s.

#include "ItemTestFixture.h"
#include "ScriptedHandPose.h"

#include "FakeXRRuntimeControl.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Render/CameraComponent.h"
#include "Render/TextRenderComponent.h"

#include "XR/XRModule.h"

#include "World/SceneComponent.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
constexpr const char* HandStage = R"({
	"version": 1,
	"gameMode": "RBLGameMode",
	"gravityZ": -980,
	"actors": [
		{"class": "StaticMeshActor", "name": "Floor", "location": [1000, 0, -5], "scale": [40, 20, 0.1],
		 "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
		{"class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0]},
		{"class": "RBLWeaponPickup", "name": "RightKnife", "location": [150, 60, 2],
		 "properties": {"DisplayName": "KNIFE", "WeaponType": "Knife", "bStartsCut": false}},
		{"class": "RBLWeaponPickup", "name": "LeftKnife", "location": [150, -60, 2],
		 "properties": {"DisplayName": "KNIFE", "WeaponType": "Knife", "bStartsCut": false}},
		{"class": "RBLEnemy", "name": "Gunman", "location": [600, 0, 92], "rotation": [0, 180, 0],
		 "properties": {"DisplayName": "GUNMAN", "WeaponType": "Pistol", "bCuttable": true}}
	]
})";

// Where the layer writes its reports in this process (the layer opens it with the first instance);
// removed when the process ends.
std::string ReportPath()
{
    struct FReportFile
    {
        std::string Path = "/tmp/rbl_xr_validation_" + std::to_string(getpid()) + ".txt";
        ~FReportFile() { std::remove(Path.c_str()); }
    };
    static const FReportFile File;
    return File.Path;
}

std::string ReadReports()
{
    std::ifstream File(ReportPath());
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

class FRuntimeHands : public FItemTest
{
protected:
    void SetUp() override
    {
        // The layer is on for this test however it is run, and writes to a file this test reads.
        setenv("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_core_validation", 1);
        setenv("XR_CORE_VALIDATION_FILE_NAME", ReportPath().c_str(), 1);
        FItemTest::SetUp();
    }
    void TearDown() override
    {
        FItemTest::TearDown();
        EXPECT_EQ(RBLFakeXRGetLiveInstanceCount(), 0);
        const std::string Reports = ReadReports();
        EXPECT_EQ(Reports.find("VALID_"), std::string::npos) << Reports;
    }
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = FItemTest::MakeOptions();
        // The headset is the fake runtime, reached through the loader.
        Options.ModuleStartups[1] = []
        {
            FXRModule::Shutdown();
            setenv("XR_RUNTIME_JSON", RBL_FAKE_XR_MANIFEST, 1);
            RBLFakeXRReset();
            FXRModule::Startup();
        };
        return Options;
    }

    void RollHandTake()
    {
        ASSERT_TRUE(FXRModule::IsHMDEnabled());
        ASSERT_EQ(FXRModule::Get()->GetSystemName(), "RBL Fake Headset");
        ASSERT_TRUE(Game().OpenMapJson(HandStage, "/Game/Test/L_HandStage")) << Game().GetLastError();
        Game().Step(1);
        ASSERT_NE(Pawn(), nullptr);
        ASSERT_TRUE(Pawn()->bVRPlay);
        GameMode()->StartTake();
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
        Time()->ForcedTimeScale = 1.f;
        Game().Step(2);
    }

    // A hand in the runtime's floor space, from a frame given in the tracking space (VROrigin's).
    void Show(int32_t Hand, EScriptedHandPose Pose, const FTransform& Frame)
    {
        const FRBLHandJoints Joints = RBLScriptedHandJoints(Pose, Hand == 0, Frame);
        float Positions[XRHandJointCount * 3];
        for (int32_t i = 0; i < XRHandJointCount; ++i)
        {
            const FVector& P = Joints[static_cast<size_t>(i)];
            Positions[3 * i] = static_cast<float>(P.Y / 100.0);
            Positions[3 * i + 1] = static_cast<float>(P.Z / 100.0);
            Positions[3 * i + 2] = static_cast<float>(-P.X / 100.0);
        }
        RBLFakeXRSetHandJoints(static_cast<uint32_t>(Hand), Positions, 1);
    }
    // A hand at chest height whose fingers point at a world point.
    FTransform PointingAt(int32_t Hand, const FVector& WorldTarget) const
    {
        const FTransform Origin = Pawn()->VROrigin->GetComponentTransform();
        const FVector Wrist(25.0, Hand == 0 ? -18.0 : 18.0, 120.0);
        const FVector Forward = (Origin.InverseTransformPosition(WorldTarget) - Wrist).GetSafeNormal();
        const FVector Up(0.0, 0.0, 1.0);
        return RBLHandFrame(Wrist, Forward, (Up - Forward * FVector::DotProduct(Forward, Up)).GetSafeNormal());
    }
    // Steps until Done or MaxFrames, one frame at a time.
    template <class F> bool Within(int32_t MaxFrames, F Done)
    {
        for (int32_t Frame = 0; Frame < MaxFrames; ++Frame)
        {
            if (Done())
            {
                return true;
            }
            Game().Step(1);
        }
        return Done();
    }
};
} // namespace

TEST_F(FRuntimeHands, PinchPullsFistGrabsAShakeDropsAndTheHintsFollowTheHead)
{
    RollHandTake();
    ARBLPlayerPawn* Lead = Pawn();
    ARBLWeaponPickup* RightKnife = Item("RightKnife");
    ARBLWeaponPickup* LeftKnife = Item("LeftKnife");
    ASSERT_NE(RightKnife, nullptr);
    ASSERT_NE(LeftKnife, nullptr);

    // Both hands seen, open, pointing at their knives: tracked at once, gestures after 1.5 s.
    Show(0, EScriptedHandPose::Open, PointingAt(0, LeftKnife->GetItemLocation()));
    Show(1, EScriptedHandPose::Open, PointingAt(1, RightKnife->GetItemLocation()));
    Game().Step(96);
    ASSERT_TRUE(Lead->Hands[0].bTrackedHand);
    ASSERT_TRUE(Lead->Hands[1].bTrackedHand);
    EXPECT_EQ(Lead->GetHintMode(), 2);
    ASSERT_EQ(Lead->Hands[1].GrabTarget.Get(), RightKnife);

    // The pinch is the trigger: the knife flies along the beam into the right hand.
    Show(1, EScriptedHandPose::Pinch, PointingAt(1, RightKnife->GetItemLocation()));
    ASSERT_TRUE(Within(10, [&] { return Lead->Hands[1].Pulling.Get() == RightKnife; }));
    EXPECT_TRUE(Within(30, [&] { return Lead->Hands[1].WeaponKind == ERBLWeapon::Knife; }));
    Show(1, EScriptedHandPose::Open, PointingAt(1, FVector(600.0, 0.0, 100.0)));

    // The fist is the grip: the left hand pulls the other knife.
    ASSERT_EQ(Lead->Hands[0].GrabTarget.Get(), LeftKnife);
    Show(0, EScriptedHandPose::Fist, PointingAt(0, LeftKnife->GetItemLocation()));
    ASSERT_TRUE(Within(10, [&] { return Lead->Hands[0].Pulling.Get() == LeftKnife; }));
    EXPECT_TRUE(Within(30, [&] { return Lead->Hands[0].WeaponKind == ERBLWeapon::Knife; }));
    Show(0, EScriptedHandPose::Open, PointingAt(0, FVector(600.0, -200.0, 100.0)));
    Game().Step(2);

    // A held body (the cast's holds come with the cast) is let go by shaking the hand.
    Lead->SetHandWeapon(1, ERBLWeapon::None);
    auto* Gunman = Cast<ARBLEnemy>(Piece("Gunman"));
    Gunman->HoldingHand = Lead->Hands[1].Grip;
    Gunman->bCarried = true;
    Lead->Hands[1].HeldBody = Gunman;
    const FTransform Rest = PointingAt(1, FVector(600.0, 0.0, 100.0));
    for (int32_t Frame = 0; Frame < 36 && Lead->Hands[1].HeldBody.IsValid(); ++Frame)
    {
        const double Y = ((Frame / 6) % 2 == 0 ? 1.5 : -1.5) * (Frame % 6) + ((Frame / 6) % 2 == 0 ? 0.0 : 9.0);
        Show(1, EScriptedHandPose::Open, FTransform(Rest.GetRotation(), Rest.GetLocation() + FVector(0.0, Y, 0.0)));
        Game().Step(1);
    }
    EXPECT_EQ(Lead->Hands[1].HeldBody.Get(), nullptr);
    EXPECT_FALSE(Gunman->IsHeldByHand());

    // The hint cards (the game mode is held so that the test hands the pawn its lines).
    GameMode()->SetActorTickEnabled(false);
    Lead->SetHints({{0, "ACTION!"}, {1, "PULL A GUN\nTO YOU"}, {4, "CUT!"}}, false);
    Game().Step(1);
    for (int32_t Slot = 0; Slot < 3; ++Slot)
    {
        EXPECT_TRUE(Lead->HintModels[static_cast<size_t>(Slot)]->IsVisible()) << Slot;
        EXPECT_TRUE(Lead->HintModels[static_cast<size_t>(Slot)]->ComponentHasTag("Hand")) << Slot;
    }
    EXPECT_EQ(Lead->HintInputs[0]->GetText(), "PINCH");
    EXPECT_EQ(Lead->HintInputs[1]->GetText(), "MAKE A FIST");
    EXPECT_EQ(Lead->HintInputs[2]->GetText(), "HANDS TOGETHER");
    auto Target = [Lead]()
    {
        const FVector Ahead = FRotator(0.0, Lead->Camera->GetComponentRotation().Yaw, 0.0).Vector();
        return Lead->GetHeadLocation() + Ahead * 92.0 - FVector(0.0, 0.0, 34.0);
    };
    Game().StepSeconds(2.0);
    EXPECT_LT(FVector::Dist(Lead->HintRoot->GetComponentLocation(), Target()), 1.0);
    // The head turns a quarter to the left: the row comes round in front of it.
    const float Turn[4] = {0.f, 0.70710678f, 0.f, 0.70710678f};
    const float Head[3] = {0.f, 1.6f, 0.f};
    RBLFakeXRSetHeadPose(Turn, Head);
    Game().Step(1);
    EXPECT_GT(FVector::Dist(Lead->HintRoot->GetComponentLocation(), Target()), 50.0);
    Game().StepSeconds(3.0);
    EXPECT_LT(FVector::Dist(Lead->HintRoot->GetComponentLocation(), Target()), 1.0);
    EXPECT_TRUE(Lead->HintLabels[0]->IsVisible());
    // Nine seconds after they changed they are gone.
    Game().StepSeconds(4.2);
    EXPECT_FALSE(Lead->HintLabels[0]->IsVisible());
    EXPECT_FALSE(Lead->HintModels[0]->IsVisible());
}

// A fist closes on a fallen gunman's body and carries it; four swings of that hand let it go.
TEST_F(FRuntimeHands, AFistTakesUpABodyAndAShakeLetsItGo)
{
    RollHandTake();
    ARBLPlayerPawn* Lead = Pawn();
    auto* Gunman = Cast<ARBLEnemy>(Piece("Gunman"));
    Gunman->SetActorLocation(FVector(70.0, 30.0, 92.0));
    Gunman->Die(FVector(1.0, 0.0, 0.0), 10.f, FName("spine_03"), false, 0.f, false);
    // With the only threat down the take would wrap: go on in practice, which is live play too.
    GameMode()->Phase = ERBLPhase::Practice;
    Game().Step(90);
    ASSERT_TRUE(Gunman->IsGrabbableBody());
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Practice);

    // The right hand open over his chest, then closed.
    const FTransform Origin = Lead->VROrigin->GetComponentTransform();
    const FVector Chest = Origin.InverseTransformPosition(Gunman->GetBodyBoneLocation(FName("spine_03")));
    const FTransform Frame = RBLHandFrame(FVector::ZeroVector, FVector(1.0, 0.0, 0.0), FVector(0.0, 0.0, 1.0));
    const FTransform OverChest(Frame.GetRotation(), Chest - Frame.GetRotation().RotateVector(FVector(4.5, 0.0, -1.0)));
    Show(0, EScriptedHandPose::Open,
         RBLHandFrame(FVector(25.0, -18.0, 120.0), FVector(1.0, -1.0, 0.0), FVector(0.0, 0.0, 1.0)));
    Show(1, EScriptedHandPose::Open, OverChest);
    Game().Step(96);
    ASSERT_TRUE(Lead->Hands[1].bTrackedHand);
    Show(1, EScriptedHandPose::Fist, OverChest);
    ASSERT_TRUE(Within(12, [&] { return Lead->Hands[1].HeldBody.Get() == Gunman; }));
    EXPECT_TRUE(Gunman->bCarried);
    // Carried, he stays with the hand opened again.
    Show(1, EScriptedHandPose::Open, OverChest);
    Game().Step(30);
    ASSERT_EQ(Lead->Hands[1].HeldBody.Get(), Gunman);

    for (int32_t Frame = 0; Frame < 36 && Lead->Hands[1].HeldBody.IsValid(); ++Frame)
    {
        const int32_t Swing = Frame / 6;
        const double Y = Swing % 2 == 0 ? 1.5 * (Frame % 6) : 9.0 - 1.5 * (Frame % 6);
        Show(1, EScriptedHandPose::Open,
             FTransform(OverChest.GetRotation(), OverChest.GetLocation() + FVector(0.0, Y, 0.0)));
        Game().Step(1);
    }
    EXPECT_EQ(Lead->Hands[1].HeldBody.Get(), nullptr);
    EXPECT_FALSE(Gunman->IsHeldByHand());
    EXPECT_FALSE(Gunman->bCarried);
}
