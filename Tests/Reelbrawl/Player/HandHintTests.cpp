// The hand hints: the row laid out for each input mode, the 9 s display and what restarts it, the
// option, the override and where the row floats.

#include "PawnTestFixture.h"
#include "ScriptedHandPose.h"
#include "Support/HeadlessPictures.h"

#include "Player/RBLHandHints.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLGameOptions.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/CameraComponent.h"
#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"
#include "Render/TextRenderComponent.h"

#include "XR/SimulatedXRDevice.h"

#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::vector<FRBLHintLine> Lines(std::initializer_list<std::pair<uint8_t, const char*>> Items)
{
    std::vector<FRBLHintLine> Out;
    for (const auto& [Kind, Text] : Items)
    {
        Out.push_back({Kind, Text});
    }
    return Out;
}

// The game mode's own hint lines come with the menus; the tests hand the pawn theirs, so the game
// mode is held still (its HUD step would hand over its empty list every frame).
template <class TBase> class FHintTest : public TBase
{
protected:
    void Open()
    {
        this->OpenTestStage();
        ASSERT_NE(this->GameMode(), nullptr);
        this->GameMode()->SetActorTickEnabled(false);
    }
    ARBLPlayerPawn& Lead() const { return *this->Pawn(); }
    void Give(const std::vector<FRBLHintLine>& Given, bool bKeep = false)
    {
        Lead().SetHints(Given, bKeep);
        this->Game().Step(1);
    }
    bool SlotShown(int32_t Slot) const { return Lead().HintLabels[static_cast<size_t>(Slot)]->IsVisible(); }
    double SlotOffset(int32_t Slot) const
    {
        return Lead().HintLabels[static_cast<size_t>(Slot)]->GetRelativeLocation().Y;
    }
    std::string Input(int32_t Slot) const { return Lead().HintInputs[static_cast<size_t>(Slot)]->GetText(); }
    UStaticMeshComponent* Model(int32_t Slot) const { return Lead().HintModels[static_cast<size_t>(Slot)]; }
};

using FFlatHints = FHintTest<FPawnTest>;
using FVRHints = FHintTest<FPawnVRTest>;

class FForcedHandHints : public FFlatHints
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = FPawnTest::MakeOptions();
        Options.CommandLine += " -RBLHintMode=HANDS";
        return Options;
    }
};
} // namespace

TEST_F(FFlatHints, SlotsStandCenteredInARowOfAtMostFive)
{
    Open();
    struct FCase
    {
        int32_t Lines;
        std::vector<double> Offsets;
    };
    const FCase Cases[] = {
        {1, {0.0}},
        {2, {15.5, -15.5}},
        {5, {62.0, 31.0, 0.0, -31.0, -62.0}},
        {6, {62.0, 31.0, 0.0, -31.0, -62.0}},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<FRBLHintLine> Given;
        for (int32_t Index = 0; Index < Case.Lines; ++Index)
        {
            Given.push_back({static_cast<uint8_t>(Index), "LINE " + std::to_string(Index)});
        }
        Give(Given);
        for (int32_t Slot = 0; Slot < RBLHintSlots; ++Slot)
        {
            const bool bUsed = Slot < static_cast<int32_t>(Case.Offsets.size());
            EXPECT_EQ(SlotShown(Slot), bUsed) << Case.Lines << " lines, slot " << Slot;
            if (bUsed)
            {
                EXPECT_DOUBLE_EQ(SlotOffset(Slot), Case.Offsets[static_cast<size_t>(Slot)]) << Case.Lines << " lines";
                EXPECT_EQ(Lead().HintLabels[static_cast<size_t>(Slot)]->GetText(), "LINE " + std::to_string(Slot));
            }
        }
    }
}

TEST_F(FFlatHints, AFlatScreenShowsKeysInWordsWithoutModels)
{
    Open();
    Give(Lines({{0, "ACTION!"}, {1, "PULL A GUN\nTO YOU"}, {4, "CUT!"}, {5, "UNDO"}, {6, "ROTATE IT"}}));
    const char* const Words[] = {"LEFT CLICK", "RIGHT CLICK", "SPACE", "Z", "Q  /  E"};
    for (int32_t Slot = 0; Slot < 5; ++Slot)
    {
        EXPECT_EQ(Input(Slot), Words[Slot]);
        EXPECT_FALSE(Model(Slot)->IsVisible());
        EXPECT_EQ(Lead().HintInputs[static_cast<size_t>(Slot)]->GetRelativeLocation().Z, -1.0);
        EXPECT_EQ(Lead().HintLabels[static_cast<size_t>(Slot)]->GetRelativeLocation().Z, -5.5);
    }
    EXPECT_EQ(Lead().GetHintMode(), 0);
    // The row sits a fifth of its size close in front of the camera, facing it.
    const UCameraComponent* Camera = Lead().Camera;
    const FVector Expected =
        Camera->GetComponentLocation() + Camera->GetForwardVector() * 20.0 - Camera->GetUpVector() * 10.6;
    EXPECT_LT(FVector::Dist(Lead().HintRoot->GetComponentLocation(), Expected), 1e-6);
    EXPECT_NEAR(Lead().HintRoot->GetRelativeScale3D().X, 0.2, 1e-9);
    EXPECT_LT(FVector::DotProduct(Lead().HintRoot->GetForwardVector(), Camera->GetForwardVector()), -0.999);
}

TEST_F(FFlatHints, NineSecondsAfterAChangeUnlessKept)
{
    Open();
    const auto Action = Lines({{2, "PUNCH"}, {4, "CUT!"}});
    Give(Action);
    EXPECT_TRUE(SlotShown(0));
    Game().StepSeconds(8.8);
    // The same list again does not restart the time.
    Lead().SetHints(Action, false);
    EXPECT_TRUE(SlotShown(0));
    Game().StepSeconds(0.3);
    EXPECT_FALSE(SlotShown(0));
    EXPECT_FALSE(SlotShown(1));

    // A label that differs only in letter case is a new label.
    Give(Lines({{2, "punch"}, {4, "CUT!"}}));
    EXPECT_TRUE(SlotShown(0));
    EXPECT_EQ(Lead().HintLabels[0]->GetText(), "punch");

    // Kept: past the nine seconds.
    Give(Action, true);
    Game().StepSeconds(12.0);
    EXPECT_TRUE(SlotShown(0));

    // The option hides them at the next frame; the list stays.
    FRBLGameOptions& Options = RBLGetGameOptions();
    Options.bHints = false;
    Game().Step(1);
    EXPECT_FALSE(SlotShown(0));
    Options.bHints = true;
    Game().Step(1);
    EXPECT_TRUE(SlotShown(0));
}

TEST_F(FFlatHints, AKindPastTheTableReadsAsTrigger)
{
    Open();
    Give(Lines({{12, "FIRE"}}));
    EXPECT_EQ(Input(0), "LEFT CLICK");
    EXPECT_EQ(RBLHintInputText(RBLHintRow(12), 2), std::string("CURL INDEX FINGER"));
    EXPECT_EQ(RBLHintInputText(RBLHintRow(12), 1), std::string("TRIGGER"));
}

TEST_F(FForcedHandHints, TheOverrideWordsAFlatScreenForBareHands)
{
    Open();
    EXPECT_EQ(Lead().GetHintMode(), 2);
    Give(Lines({{1, "PULL A GUN\nTO YOU"}, {5, "UNDO"}}));
    EXPECT_EQ(Input(0), "MAKE A FIST");
    EXPECT_EQ(Input(1), "POINT AT [UNDO]");
    ASSERT_TRUE(Model(0)->IsVisible());
    EXPECT_EQ(Model(0)->GetStaticMesh(), Lead().HintHandMeshes[1]);
    EXPECT_EQ(Lead().HintInputs[0]->GetRelativeLocation().Z, -12.0);
    EXPECT_EQ(Lead().HintLabels[0]->GetRelativeLocation().Z, -16.5);
}

TEST_F(FVRHints, ControllersShowTheirModelsAndThePunchingHand)
{
    Open();
    EXPECT_EQ(Lead().GetHintMode(), 1);
    Give(Lines({{2, "PUNCH"}, {3, "TAKE HIS GUN\nOR THROW HIM"}, {4, "CUT!"}}));
    EXPECT_EQ(Input(0), "SWING YOUR FIST");
    EXPECT_EQ(Input(1), "GRIP");
    EXPECT_EQ(Input(2), "B  or  Y");
    // The punch shows the punching hand, small and swaying like a hand model.
    ASSERT_NE(Model(0)->GetStaticMesh(), nullptr);
    EXPECT_EQ(Model(0)->GetStaticMesh(), Lead().HintHandMeshes[2]);
    EXPECT_NEAR(Model(0)->GetRelativeScale3D().X, 0.6, 1e-9);
    EXPECT_TRUE(Model(0)->ComponentHasTag("Hand"));
    EXPECT_NEAR(Model(0)->GetRelativeRotation().Pitch, 78.0, 0.5);
    // The controllers stand turned at 150 degrees and a little larger.
    EXPECT_EQ(Model(1)->GetStaticMesh(), Lead().HintCtrlMeshes[3]);
    EXPECT_NEAR(Model(1)->GetRelativeScale3D().X, 0.95, 1e-9);
    EXPECT_FALSE(Model(1)->ComponentHasTag("Hand"));
    EXPECT_NEAR(Model(1)->GetRelativeRotation().Pitch, 0.0, 1e-6);
    const double Wobble = 28.0 * FMath::Sin(1.3 * GetWorld()->GetTimeSeconds());
    EXPECT_NEAR(FRotator::NormalizeAxis(Model(1)->GetRelativeRotation().Yaw - 150.0 - Wobble), 0.0, 0.01);
    for (const UStaticMesh* Mesh : Lead().HintCtrlMeshes)
    {
        EXPECT_NE(Mesh, nullptr);
    }
}

TEST_F(FVRHints, TheRowFloatsAheadOfTheHeadAndFollowsItsTurn)
{
    Open();
    Give(Lines({{0, "ACTION!"}}));
    auto Target = [this]()
    {
        const FVector Head = Lead().GetHeadLocation();
        const FVector Ahead = FRotator(0.0, Lead().Camera->GetComponentRotation().Yaw, 0.0).Vector();
        return Head + Ahead * 92.0 - FVector(0.0, 0.0, 34.0);
    };
    Game().StepSeconds(4.0);
    EXPECT_LT(FVector::Dist(Lead().HintRoot->GetComponentLocation(), Target()), 0.01);
    // The head turns to the left: the row eases round at 3 per second.
    Headset()->SetHeadPose(FQuat(FRotator(0.0, -90.0, 0.0)), FVector(0.0, 0.0, 165.0));
    Game().Step(1);
    const double Gap = FVector::Dist(Lead().HintRoot->GetComponentLocation(), Target());
    EXPECT_GT(Gap, 50.0);
    Game().StepSeconds(3.0);
    EXPECT_LT(FVector::Dist(Lead().HintRoot->GetComponentLocation(), Target()), 0.01 * Gap);
    // Carried more than 3 m away (the lead put on its mark), it jumps.
    Lead().SetActorLocation(Lead().GetActorLocation() + FVector(0.0, 400.0, 0.0));
    Game().Step(1);
    EXPECT_LT(FVector::Dist(Lead().HintRoot->GetComponentLocation(), Target()), 0.01);
    // It faces the head.
    const FVector ToHead = (Lead().GetHeadLocation() - Lead().HintRoot->GetComponentLocation()).GetSafeNormal();
    EXPECT_GT(FVector::DotProduct(Lead().HintRoot->GetForwardVector(), ToHead), 0.999);
}

TEST_F(FVRHints, SwitchingToBareHandsRelaysTheRowAtOnce)
{
    Open();
    Give(Lines({{0, "ACTION!"}}));
    EXPECT_EQ(Input(0), "TRIGGER");
    Game().StepSeconds(5.0);
    const FTransform Frame = RBLHandFrame(FVector(30.0, 20.0, 120.0), FVector(1.0, 0.0, 0.0), FVector(0.0, 0.0, 1.0));
    Headset()->SetHandTrackingState(EControllerHand::Right,
                                    RBLTrackedHandState(RBLScriptedHandJoints(EScriptedHandPose::Open, false, Frame)));
    Game().Step(1);
    ASSERT_TRUE(Lead().Hands[1].bTrackedHand);
    EXPECT_EQ(Input(0), "PINCH");
    EXPECT_EQ(Model(0)->GetStaticMesh(), Lead().HintHandMeshes[0]);
    // Laid out again, the row shows another nine seconds.
    Game().StepSeconds(6.0);
    EXPECT_TRUE(SlotShown(0));
}

TEST(HandHintRules, ModeOverrideValues)
{
    EXPECT_EQ(RBLParseHintMode("HANDS"), 2);
    EXPECT_EQ(RBLParseHintMode("hands"), 2);
    EXPECT_EQ(RBLParseHintMode("Controller"), 1);
    EXPECT_EQ(RBLParseHintMode("flat"), -1);
    EXPECT_EQ(RBLParseHintMode(""), -1);
}

namespace
{
// The row drawn headless on a flat screen during a take. The picture stays in the test's working
// folder for a person to look at.
using FHintPicture = THeadlessPictures<FFlatHints, 1280, 720>;
} // namespace

TEST_F(FHintPicture, TheRowSitsOnTheBarAtTheFootOfTheView)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    OpenTestStage();
    GameMode()->StartTake();
    Game().StepSeconds(2.0); // the slate has gone
    GameMode()->SetActorTickEnabled(false);
    Give(Lines({{3, "TAKE HIS GUN\nOR THROW HIM"}, {2, "PUNCH"}, {1, "PULL A GUN\nTO YOU"}, {4, "CUT!"}}));
    Game().Step(2);
    const std::string Path = (std::filesystem::current_path() / "HandHintRow.png").string();
    std::filesystem::remove(Path);
    FScreenshotRequest::RequestScreenshot(Path, true, false);
    Game().Step(1);
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();

    std::vector<FColor> Pixels;
    int Width = 0;
    int Height = 0;
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(Pixels, Width, Height));
    // The amber input words stand in the bottom eighth of the view, spread over its width.
    int32_t Bottom = 0;
    int32_t Elsewhere = 0;
    int32_t Left = Width;
    int32_t Right = 0;
    for (int Y = 0; Y < Height; ++Y)
    {
        for (int X = 0; X < Width; ++X)
        {
            const FColor C = Pixels[static_cast<size_t>(Y) * Width + X];
            if (C.R > 200 && C.G > 120 && C.G < 200 && C.B < 90)
            {
                (Y > Height * 7 / 8 ? Bottom : Elsewhere) += 1;
                if (Y > Height * 7 / 8)
                {
                    Left = std::min(Left, X);
                    Right = std::max(Right, X);
                }
            }
        }
    }
    EXPECT_GT(Bottom, 100);
    EXPECT_LT(Elsewhere, Bottom / 10);
    EXPECT_GT(Right - Left, Width / 3);
}
