// Every sign's text stays inside its sign: the slate of each of the fifteen scenes (its line, its
// take line and its brief under them), the edit's UNDO and RESET SCENE buttons and its side menu,
// and at a flat screen the edit's title lines and the hover label of every piece, inside the view
// and clear of one another.

#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLSceneTable.h"

#include "Render/CameraComponent.h"
#include "Render/TextRenderComponent.h"

#include "World/StaticMeshComponent.h"

#include "Core/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using FSignTextFit = FPawnTest;

// The words of a text, one space apart.
std::string Words(const std::string& Text)
{
    std::istringstream In(Text);
    std::string Out;
    for (std::string Word; In >> Word;)
    {
        Out += (Out.empty() ? "" : " ") + Word;
    }
    return Out;
}

// The slate's face (the clapperboard's board) in the slate's frame: 57 cm wide (its X), from 27 cm
// below its origin to 19.5 above.
constexpr double BoardHalfWidth = 28.5;
constexpr double BoardBottom = -27.0;

// A text centred across the board: its width fits, and its lines from Top down end above the
// board's lower edge.
void ExpectOnTheBoard(const UTextRenderComponent& Text, double Top, const std::string& What)
{
    const FVector Size = Text.GetTextLocalSize();
    EXPECT_LE(Size.Y / 2.0 + std::abs(Text.GetRelativeLocation().X), BoardHalfWidth) << What << ": too wide";
    EXPECT_GE(Top - Size.Z, BoardBottom) << What << ": below the board";
}

// Where a text's glyphs lie in the flat-screen view, in tangents right and up of the camera.
struct FScreenBox
{
    double Left = 1e9;
    double Right = -1e9;
    double Bottom = 1e9;
    double Top = -1e9;

    bool Overlaps(const FScreenBox& O) const
    {
        return Left < O.Right && O.Left < Right && Bottom < O.Top && O.Bottom < Top;
    }
    bool Inside(double HalfWidth, double HalfHeight) const
    {
        return Left >= -HalfWidth && Right <= HalfWidth && Bottom >= -HalfHeight && Top <= HalfHeight;
    }
};

std::ostream& operator<<(std::ostream& Out, const FScreenBox& B)
{
    return Out << "[" << B.Left << ", " << B.Right << "] x [" << B.Bottom << ", " << B.Top << "]";
}

FScreenBox OnScreen(const UTextRenderComponent& Text, const UCameraComponent& Camera)
{
    const FBox Glyphs = Text.GetLocalBounds();
    FScreenBox Out;
    const FVector Eye = Camera.GetComponentLocation();
    for (const double Y : {Glyphs.Min.Y, Glyphs.Max.Y})
    {
        for (const double Z : {Glyphs.Min.Z, Glyphs.Max.Z})
        {
            const FVector P = Text.GetComponentTransform().TransformPosition(FVector(0.0, Y, Z)) - Eye;
            const double Depth = FVector::DotProduct(P, Camera.GetForwardVector());
            const double X = FVector::DotProduct(P, Camera.GetRightVector()) / Depth;
            const double Up = FVector::DotProduct(P, Camera.GetUpVector()) / Depth;
            Out.Left = std::min(Out.Left, X);
            Out.Right = std::max(Out.Right, X);
            Out.Bottom = std::min(Out.Bottom, Up);
            Out.Top = std::max(Out.Top, Up);
        }
    }
    return Out;
}

// Every glyph of a sign's texts on the sign's face (its width across, its height up, centred on
// the sign).
void ExpectOnTheSign(const ARBLButton& Sign, const std::string& What)
{
    for (const UTextRenderComponent* Text : {Sign.Text, Sign.SubText, Sign.ValueText})
    {
        if (!Text || Text->GetText().empty() || !Text->IsVisible())
        {
            continue;
        }
        const FBox Glyphs = Text->GetLocalBounds();
        for (const double Y : {Glyphs.Min.Y, Glyphs.Max.Y})
        {
            for (const double Z : {Glyphs.Min.Z, Glyphs.Max.Z})
            {
                const FVector World = Text->GetComponentTransform().TransformPosition(FVector(0.0, Y, Z));
                const FVector OnSign = Sign.GetActorTransform().InverseTransformPositionNoScale(World);
                EXPECT_LE(std::abs(OnSign.Y), std::abs(Sign.Width) / 2.0 + 0.01) << What << ": " << Text->GetText();
                EXPECT_LE(std::abs(OnSign.Z), Sign.Height / 2.0 + 0.01) << What << ": " << Text->GetText();
            }
        }
    }
}
} // namespace

TEST_F(FSignTextFit, EveryScenesSlateFitsItsBoard)
{
    OpenTestStage();
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* P = Pawn();
    for (int32_t Scene = 0; Scene < RBLSceneCount; ++Scene)
    {
        GM->SceneIndex = Scene;
        P->SceneNumber = Scene + 1;
        const std::string Brief = GM->GetSlateText();
        ASSERT_NE(Brief.find(RBLGetSceneInfo(Scene).Brief), std::string::npos);
        for (const char* Line : {"ACTION?", "MOVING ON", "CUT!"})
        {
            P->ShowSlate(Line, 99, FColor(255, 176, 32, 255), true, Brief);
            const std::string What = std::string(RBLGetSceneInfo(Scene).Title) + " / " + Line;
            EXPECT_EQ(Words(P->ClapHint->GetText()), Words(Brief)) << What << ": every word is shown";
            ExpectOnTheBoard(*P->ClapHint, P->ClapHint->GetRelativeLocation().Z, What + " brief");
            const FVector LineSize = P->ClapLine->GetTextLocalSize();
            ExpectOnTheBoard(*P->ClapLine, P->ClapLine->GetRelativeLocation().Z + LineSize.Z / 2.0, What + " line");
            EXPECT_GE(P->ClapLine->GetRelativeLocation().Z - LineSize.Z / 2.0, P->ClapHint->GetRelativeLocation().Z)
                << What << ": the line overlaps the brief";
            const FVector TakeSize = P->ClapTake->GetTextLocalSize();
            EXPECT_LE(TakeSize.Y / 2.0, BoardHalfWidth) << What << ": the take line";
        }
    }
}

// The edit's two buttons: each label inside its plate, clear of the icon at the plate's left end.
TEST_F(FSignTextFit, TheEditButtonsLabelsFitTheirPlates)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    const double PlateWidths[2] = {31.0, 51.0};
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        const UTextRenderComponent* Label = P->EditButtons[Index];
        const auto* Plate = dynamic_cast<const UStaticMeshComponent*>(Label->GetChildComponent(0));
        ASSERT_NE(Plate, nullptr);
        const FVector Size = Label->GetTextLocalSize();
        // The label is centred on the text's origin along its Y; the plate is centred 3.2 cm to the
        // left of the viewer (the text's +Y), its icon centred 7.2 cm in from that end.
        const double PlateCenter = Plate->GetRelativeLocation().Y;
        const double PlateLeft = PlateCenter + PlateWidths[Index] / 2.0;
        const double PlateRight = PlateCenter - PlateWidths[Index] / 2.0;
        EXPECT_LE(Size.Y / 2.0, PlateLeft - 7.2) << Label->GetText() << ": over the icon";
        EXPECT_GE(-Size.Y / 2.0, PlateRight) << Label->GetText() << ": past the plate's end";
        EXPECT_LE(Size.Z, 9.5) << Label->GetText();
    }
}

// The director's edit at a flat screen, on the test stage and on each of the fifteen scenes, with
// the longest sub text it shows (the cut reason under the edit line): pointed at, every piece's
// hover label lies inside the view and clear of the "DIRECTOR'S EDIT" title and its lines, which
// lie inside the view themselves; the side menu's texts lie on their signs.
TEST_F(FSignTextFit, TheEditsLabelsStayInTheViewAndClearOfTheTitle)
{
    std::vector<std::string> Maps = {"/Game/RBL/Maps/L_TestStage"};
    for (int32_t Scene = 0; Scene < RBLSceneCount; ++Scene)
    {
        Maps.emplace_back(RBLGetSceneInfo(Scene).MapPath);
    }
    int32_t LabelsSeen = 0;
    for (const std::string& Map : Maps)
    {
        SCOPED_TRACE(Map);
        ASSERT_TRUE(Game().OpenMap(Map)) << Game().GetLastError();
        Game().Step(1);
        ARBLGameMode* GM = GameMode();
        ARBLPlayerPawn* P = Pawn();
        ASSERT_NE(GM, nullptr);
        ASSERT_NE(P, nullptr);
        ASSERT_FALSE(P->bVRPlay);
        GM->StartTake();
        Game().Step(1);
        GM->EnterDirectorsEdit();
        GM->HintText = "Take 1 was cut: The lead was hit by GUNMAN";
        GM->HintSeconds = 1000.f;
        Game().Step(60); // the HUD has eased to its edit height
        ASSERT_EQ(GM->Phase, ERBLPhase::Edit);

        const double HalfWidth = std::tan(FMath::DegreesToRadians(P->Camera->FieldOfView * 0.5));
        const double HalfHeight = HalfWidth * 9.0 / 16.0;
        for (const TWeakObjectPtr<ARBLButton>& Weak : GM->Buttons)
        {
            if (Weak.IsValid())
            {
                ExpectOnTheSign(*Weak, Weak->Label);
            }
        }
        for (const TWeakObjectPtr<ARBLSceneActor>& Weak : std::vector<TWeakObjectPtr<ARBLSceneActor>>(GM->SceneActors))
        {
            ARBLSceneActor* Piece = Weak.Get();
            if (!Piece || !(Piece->bCuttable || Piece->bMovable) || Piece->IsHidden())
            {
                continue;
            }
            const FVector Aim = Piece->GetEditBounds().GetCenter();
            for (int Frame = 0; Frame < 40; ++Frame)
            {
                P->SetScriptedInput(false, false, false, true, Aim);
                Game().Step(1);
            }
            if (P->HoverLabel->GetText().empty())
            {
                continue; // pointing at it found an edit button or nothing (behind the lead)
            }
            ++LabelsSeen;
            const std::string What = Piece->GetName() + ": " + P->HoverLabel->GetText();
            EXPECT_EQ(Words(P->HoverLabel->GetText()), Words(P->HoverLabelText)) << What << ": every word is shown";
            const FScreenBox Label = OnScreen(*P->HoverLabel, *P->Camera);
            const FScreenBox Title = OnScreen(*P->HudMain, *P->Camera);
            const FScreenBox Lines = OnScreen(*P->HudSub, *P->Camera);
            EXPECT_TRUE(Title.Inside(HalfWidth, HalfHeight)) << What << ": the title " << Title;
            EXPECT_TRUE(Lines.Inside(HalfWidth, HalfHeight)) << What << ": the title's lines " << Lines;
            EXPECT_TRUE(Label.Inside(HalfWidth, HalfHeight)) << What << ": the label " << Label;
            EXPECT_FALSE(Label.Overlaps(Title)) << What << ": " << Label << " on the title " << Title;
            EXPECT_FALSE(Label.Overlaps(Lines)) << What << ": " << Label << " on the title's lines " << Lines;
        }
    }
    EXPECT_GT(LabelsSeen, 60) << "pieces pointed at";
}
