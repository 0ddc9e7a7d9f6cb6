/*
 * Spawns signs in a test world and checks where their parts land, how large, coloured and visible
 * they are, and which values reach their materials. Each test gives SpawnSign an id, a label, a
 * width, a height, a text size and an enabled flag, and the resolved style then decides the
 * layout. Results are read straight after SpawnSign, SetLabel, SetIcon or SetStyle, so those calls
 * must finish the layout without waiting for a frame. Only the reel test steps the game. Positions
 * go through Offset and material values through Param, so expectations read in centimetres from
 * the sign's front.
 */
#include "SignTestWorld.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSignContent.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A null instance yields -99 in every channel, a value no test expects, so a missing material
// fails the comparison instead of crashing. It also stays distinct from -1, which means "no icon"
// or "no switch" here.
FLinearColor Param(UMaterialInstanceDynamic* Instance, const char* Name)
{
    return Instance ? Instance->GetVectorParameterValue(Name) : FLinearColor(-99.f, -99.f, -99.f, -99.f);
}

// Offsets of a component in cm as seen from the sign's front: (right, up, depth).
FVector Offset(const ARBLButton* Sign, const USceneComponent* Component)
{
    const FVector Local = Sign->GetActorTransform().InverseTransformPositionNoScale(Component->GetComponentLocation());
    // The sign faces along its local +X, so a viewer in front sees local +Y on the left. Negating
    // Y makes positive values mean right.
    return FVector(-Local.Y, Local.Z, Local.X);
}

// Expected text colours: Accent for values, heading second lines and card titles, Muted for plain
// second lines, Dim for disabled signs, Bright for primary ones.
const FColor Accent(255, 111, 4);
const FColor Muted(143, 140, 133);
const FColor Dim(64, 66, 73);
const FColor Bright(255, 250, 240);
} // namespace

// Adds nothing to FSignTest but gives these tests their own suite name. GoogleTest builds a fresh
// fixture for each test, so signs and time dilation set in one do not reach the next.
class SignLayout : public FSignTest
{
};

TEST_F(SignLayout, ButtonWithIconIsLeftAligned)
{
    // 104 x 15, text 6.5: pad 3.3, lead 5.2, icon 8.7 cm.
    ARBLButton* Sign = SpawnSign(5, "OPTIONS", 104.f, 15.f, 6.5f, true);
    ASSERT_EQ(Sign->ResolvedStyle, ERBLSignStyle::Button);
    // The Icon vector carries the icon's centre in R, its size in B and its atlas cell in A.
    const FLinearColor Icon = Param(Sign->PlateMID, "Icon");
    // Counted from the left edge at -52: pad 3.3, lead 5.2 and half the icon, 4.35, put the centre
    // at -39.15.
    EXPECT_NEAR(Icon.R, 8.7f * 0.5f + 3.3f + 5.2f - 52.f, 1e-4);
    EXPECT_NEAR(Icon.B, 8.7f, 1e-4);
    EXPECT_EQ(Icon.A, 5.f);
    EXPECT_EQ(Sign->Text->HorizontalAlignment, EHTA_Left);
    const FVector TextAt = Offset(Sign, Sign->Text);
    // The text starts after the whole icon plus a gap of 0.8 pads: -52 + 3.3 + 5.2 + 8.7 + 2.64 =
    // -32.16.
    EXPECT_NEAR(TextAt.X, 3.3 + 5.2 + 0.8 * 3.3 + 8.7 - 52.0, 1e-3);
    EXPECT_NEAR(TextAt.Y, 0.0, 1e-3);
    EXPECT_NEAR(TextAt.Z, 1.4, 1e-3);
    EXPECT_NEAR(Sign->Text->WorldSize, 6.5f, 1e-4);
    EXPECT_FALSE(Sign->SubText->IsVisible());
    EXPECT_FALSE(Sign->ValueText->IsVisible());
    // The face covers the plate and its inset, just in front of the plate.
    const FVector FaceAt = Offset(Sign, Sign->Face);
    EXPECT_NEAR(FaceAt.Z, 1.05, 1e-3);
    // The inset is 6 cm on each side, so the face is 116 x 27 cm. Dividing by 100 turns
    // centimetres into mesh scale, 1.16 x 0.27.
    EXPECT_NEAR(Sign->Face->GetComponentScale().X, (104.0 + 12.0) / 100.0, 1e-6);
    EXPECT_NEAR(Sign->Face->GetComponentScale().Y, (15.0 + 12.0) / 100.0, 1e-6);
    // State.B mirrors the switch: 1 is on, 0 is off and -1 means the label has no switch.
    EXPECT_NEAR(Param(Sign->PlateMID, "State").B, -1.f, 1e-6);
}

TEST_F(SignLayout, LongLabelLosesItsIcon)
{
    // Id 5 has an icon, as the first test shows, so the -1 below comes from the lack of room. With
    // the icon gone and no value to share the row, the label is centred.
    ARBLButton* Centered = SpawnSign(5, "A LABEL FAR TOO LONG TO SIT BESIDE ITS ICON", 60.f, 14.f, 5.f, true);
    EXPECT_EQ(Param(Centered->PlateMID, "Icon").A, -1.f);
    EXPECT_EQ(Centered->Text->HorizontalAlignment, EHTA_Center);

    ARBLButton* Valued = SpawnSign(5, "A LABEL FAR TOO LONG TO SIT BESIDE ITS ICON:  12", 60.f, 14.f, 5.f, true);
    EXPECT_EQ(Param(Valued->PlateMID, "Icon").A, -1.f);
    // A value holds the right edge, so the label stays on the left even without its icon.
    EXPECT_EQ(Valued->Text->HorizontalAlignment, EHTA_Left);
    EXPECT_TRUE(Valued->ValueText->IsVisible());
    EXPECT_EQ(Valued->ValueText->GetText(), "12");

    // Text and value never run past their room.
    const double TextRight = Offset(Valued, Valued->Text).X + Valued->Text->GetTextLocalSize().Y;
    const double ValueLeft = Offset(Valued, Valued->ValueText).X - Valued->ValueText->GetTextLocalSize().Y;
    EXPECT_LT(TextRight, ValueLeft);
}

TEST_F(SignLayout, ValuesAndSwitches)
{
    ARBLButton* Volume = SpawnSign(16, "VOLUME:  80%", 104.f, 15.f, 6.5f, true);
    EXPECT_TRUE(Volume->ValueText->IsVisible());
    EXPECT_EQ(Volume->ValueText->GetText(), "80%");
    EXPECT_EQ(Volume->ValueText->HorizontalAlignment, EHTA_Right);
    EXPECT_EQ(Volume->ValueText->TextRenderColor, Accent);
    // The right-aligned value is anchored 4.8 cm inside the right edge, at 47.2.
    EXPECT_NEAR(Offset(Volume, Volume->ValueText).X, 52.0 - (3.3 + 1.5), 1e-3);
    EXPECT_EQ(Volume->Toggle, -1.f);

    ARBLButton* Blood = SpawnSign(11, "BLOOD:  ON", 104.f, 15.f, 6.5f, true);
    EXPECT_EQ(Blood->Toggle, 1.f);
    // ON and OFF become the switch state, not text, so the value component stays hidden.
    EXPECT_FALSE(Blood->ValueText->IsVisible());
    EXPECT_EQ(Param(Blood->PlateMID, "State").B, 1.f);
    // SetLabel must parse again and update the material at once. Dropping the value altogether has
    // to return State.B to -1, not leave the last state behind.
    Blood->SetLabel("BLOOD:  OFF");
    EXPECT_EQ(Param(Blood->PlateMID, "State").B, 0.f);
    Blood->SetLabel("BLOOD");
    EXPECT_EQ(Param(Blood->PlateMID, "State").B, -1.f);

    ARBLButton* Primary = SpawnSign(700, "NEW RUN  (No. 4)", 104.f, 15.f, 6.5f, true);
    EXPECT_EQ(Primary->ResolvedStyle, ERBLSignStyle::Primary);
    // On a primary sign the value takes the label's colour instead of Accent.
    EXPECT_EQ(Primary->ValueText->TextRenderColor, Bright);
    EXPECT_EQ(Primary->Text->TextRenderColor, Bright);

    ARBLButton* Disabled = SpawnSign(701, "CONTINUE RUN:  3", 104.f, 15.f, 6.5f, false);
    // Being disabled overrides Accent too: label and value are both dimmed.
    EXPECT_EQ(Disabled->ValueText->TextRenderColor, Dim);
    EXPECT_EQ(Disabled->Text->TextRenderColor, Dim);
}

TEST_F(SignLayout, SecondLinesAndHeadingForm)
{
    const float T = 3.3f;
    // A colon at the end of the first line makes it a small heading over a larger second line: at
    // most 0.74 and 1.06 of the text size, or 2.442 and 3.498 cm.
    ARBLButton* Heading = SpawnSign(38, "CAM 1 LENS:\nWIDE", 46.f, 11.5f, T, true);
    EXPECT_EQ(Heading->Text->GetText(), "CAM 1 LENS");
    EXPECT_TRUE(Heading->SubText->IsVisible());
    EXPECT_EQ(Heading->SubText->GetText(), "WIDE");
    EXPECT_EQ(Heading->SubText->TextRenderColor, Accent);
    EXPECT_LE(Heading->Text->WorldSize, 0.74f * T + 1e-4f);
    EXPECT_LE(Heading->SubText->WorldSize, 1.06f * T + 1e-4f);
    EXPECT_GT(Offset(Heading, Heading->Text).Y, Offset(Heading, Heading->SubText).Y);
    // Each line is shifted by 0.61 of the other line's size: the heading up by 0.61 * 3.498 =
    // 2.134 and the second line down by 0.61 * 2.442 = 1.490. Swapping the factors would unbalance
    // the pair.
    EXPECT_NEAR(Offset(Heading, Heading->Text).Y, 0.61 * 1.06 * T, 1e-3);
    EXPECT_NEAR(Offset(Heading, Heading->SubText).Y, -0.61 * 0.74 * T, 1e-3);

    // Without the colon the second line is only a remark, so it is muted and the first line sits
    // at 0.61 * 0.8 * 3.3 = 1.610.
    ARBLButton* Plain = SpawnSign(35, "AUTO\ncameras, cuts, slow motion", 46.f, 11.5f, T, true);
    EXPECT_EQ(Plain->SubText->TextRenderColor, Muted);
    EXPECT_NEAR(Offset(Plain, Plain->Text).Y, 0.61 * 0.8 * T, 1e-3);
}

TEST_F(SignLayout, TilesFieldsAndIcons)
{
    ARBLButton* Tile = SpawnSign(5, "OPTIONS", 30.f, 14.f, 5.f, true);
    ASSERT_EQ(Tile->ResolvedStyle, ERBLSignStyle::Tile);
    EXPECT_EQ(Param(Tile->PlateMID, "Icon").A, -1.f);
    // A tile ignores even an icon set by hand.
    Tile->SetIcon(3);
    EXPECT_EQ(Param(Tile->PlateMID, "Icon").A, -1.f);
    EXPECT_EQ(Tile->Text->HorizontalAlignment, EHTA_Center);

    ARBLButton* Field = SpawnSign(5, "OPTIONS", 112.f, 15.f, 5.f, true);
    // A field does not take the icon of its id, but it does show one set explicitly, and -1
    // removes it again.
    Field->SetStyle(ERBLSignStyle::Field);
    EXPECT_EQ(Param(Field->PlateMID, "Icon").A, -1.f);
    Field->SetIcon(63);
    EXPECT_EQ(Param(Field->PlateMID, "Icon").A, 63.f);
    Field->SetIcon(-1);
    EXPECT_EQ(Param(Field->PlateMID, "Icon").A, -1.f);

    ARBLButton* Pause = SpawnSign(20, "PAUSE", 46.f, 11.5f, 3.3f, true);
    EXPECT_EQ(Param(Pause->PlateMID, "Icon").A, 38.f);
    // For id 20 the icon follows the label, so SetLabel has to choose the cell again: 38 for
    // PAUSE, 1 for PLAY.
    Pause->SetLabel("PLAY");
    EXPECT_EQ(Param(Pause->PlateMID, "Icon").A, 1.f);
}

TEST_F(SignLayout, TitlesCardsAndMarkers)
{
    ARBLButton* Title = SpawnSign(0, "SELECT SCENE", 150.f, 26.f, 15.f, false);
    ASSERT_EQ(Title->ResolvedStyle, ERBLSignStyle::Title);
    EXPECT_EQ(Title->Text->GetFont(), RBLGetHeadingFont());
    EXPECT_NEAR(Title->Text->HorizSpacingAdjust, 0.9f, 1e-5);
    // The title sits slightly above the middle, 0.06 * 26 = 1.56 cm, and its size may not exceed
    // 0.92 * 15 = 13.8.
    EXPECT_NEAR(Offset(Title, Title->Text).Y, 0.06 * 26.0, 1e-3);
    EXPECT_LE(Title->Text->WorldSize, 0.92f * 15.f + 1e-4f);

    ARBLButton* Plain = SpawnSign(0, "TITLE\nbody\nmore", 100.f, 30.f, 4.f, false);
    ASSERT_EQ(Plain->ResolvedStyle, ERBLSignStyle::Card);
    // Three lines are too few for the card form, so the whole label stays in one text component.
    EXPECT_FALSE(Plain->bCardForm);
    EXPECT_EQ(Plain->Text->GetText(), "TITLE\nbody\nmore");
    EXPECT_FALSE(Plain->SubText->IsVisible());
    EXPECT_EQ(Plain->Text->TextRenderColor, FColor(204, 195, 173));

    ARBLButton* Card =
        SpawnSign(0, "RUN 3\nThe crew is tired.\nThe film is short.\nTAP TO START", 100.f, 40.f, 4.f, false);
    EXPECT_TRUE(Card->bCardForm);
    EXPECT_EQ(Card->Text->GetText(), "RUN 3");
    EXPECT_EQ(Card->SubText->GetText(), "The crew is tired.\nThe film is short.");
    EXPECT_TRUE(Card->ValueText->IsVisible());
    EXPECT_EQ(Card->ValueText->GetText(), "TAP TO START");
    EXPECT_EQ(Card->Text->TextRenderColor, Accent);
    EXPECT_EQ(Card->SubText->TextRenderColor, FColor(204, 195, 173));
    // Title above body above footer, all inside the card.
    const double TitleY = Offset(Card, Card->Text).Y;
    const double BodyY = Offset(Card, Card->SubText).Y;
    const double FooterY = Offset(Card, Card->ValueText).Y;
    EXPECT_GT(TitleY, BodyY);
    EXPECT_GT(BodyY, FooterY);
    // The card is 40 cm high, so its edges lie at +20 and -20. Half the text size is added because
    // the anchors are compared as line centres.
    EXPECT_LT(TitleY + Card->Text->WorldSize * 0.5, 20.0);
    EXPECT_GT(FooterY - Card->ValueText->WorldSize * 0.5, -20.0);

    ARBLButton* Marker = SpawnSign(0, "|", 0.9f, 15.f, 5.f, false);
    ASSERT_EQ(Marker->ResolvedStyle, ERBLSignStyle::Marker);
    EXPECT_FALSE(Marker->Text->IsVisible());
    EXPECT_TRUE(Marker->Face->IsVisible());
}

TEST_F(SignLayout, PictureLayoutsAndOrnaments)
{
    ARBLButton* Backdrop = SpawnSign(0, "", 284.f, 181.f, 1.f, false);
    Backdrop->SetStyle(ERBLSignStyle::Backdrop);
    EXPECT_TRUE(Backdrop->Face->IsVisible());
    EXPECT_FALSE(Backdrop->Text->IsVisible());
    // The backdrop lies behind everything else checked here, and its negative sort priority draws
    // it before translucent parts with a higher one.
    EXPECT_NEAR(Offset(Backdrop, Backdrop->Face).Z, -12.0, 1e-3);
    EXPECT_EQ(Backdrop->Face->TranslucencySortPriority, -3);
    EXPECT_EQ(Param(Backdrop->PlateMID, "State"), FLinearColor(0.f, 0.f, -1.f, -1.f));

    ARBLButton* Haze = SpawnSign(0, "", 270.f, 135.f, 1.f, false);
    Haze->SetStyle(ERBLSignStyle::Haze);
    EXPECT_FALSE(Haze->Face->IsVisible());
    EXPECT_TRUE(Haze->Picture->IsVisible());
    // Asserted, not expected, because the next lines dereference the pointer.
    ASSERT_NE(Haze->PictureMID, nullptr);
    EXPECT_NE(Haze->PictureMID->GetTextureParameterValue("Image"), nullptr);
    EXPECT_FLOAT_EQ(Haze->PictureMID->GetScalarParameterValue("Opacity"), 0.15f);
    // At -9 the haze is in front of the backdrop at -12 but still behind the faces of buttons at
    // 1.05.
    EXPECT_NEAR(Offset(Haze, Haze->Picture).Z, -9.0, 1e-3);

    ARBLButton* Frame = SpawnSign(0, "", 276.f, 173.f, 1.f, false);
    Frame->SetStyle(ERBLSignStyle::Frame);
    ASSERT_EQ(Frame->Ornaments.size(), 4u);
    UStaticMesh* Bracket = FAssetRegistry::Find<UStaticMesh>(RBLSignAssets::BracketMesh);
    ASSERT_NE(Bracket, nullptr);
    for (UStaticMeshComponent* Ornament : Frame->Ornaments)
    {
        EXPECT_EQ(Ornament->GetStaticMesh(), Bracket);
        EXPECT_TRUE(Ornament->IsVisible());
    }
    // Top-left corner first; each bracket's arms point into the frame.
    const FVector TopLeft = Offset(Frame, Frame->Ornaments[0]);
    EXPECT_NEAR(TopLeft.X, -138.0, 1e-3);
    EXPECT_NEAR(TopLeft.Y, 86.5, 1e-3);
    for (size_t I = 0; I < 4; ++I)
    {
        const FVector Corner = Offset(Frame, Frame->Ornaments[I]);
        const FBox Box = Frame->Ornaments[I]->GetWorldBounds();
        const FVector Middle = Frame->GetActorTransform().InverseTransformPositionNoScale(Box.GetCenter());
        // The bounds' centre must lie nearer the sign's middle than the corner itself on both
        // axes. A bracket turned the wrong way would put it outside the frame.
        EXPECT_LT(std::abs(-Middle.Y), std::abs(Corner.X)) << I;
        EXPECT_LT(std::abs(Middle.Z), std::abs(Corner.Y)) << I;
    }

    // Changing the style hides ornaments but keeps them.
    Frame->SetStyle(ERBLSignStyle::Card);
    // The count alone does not say what is shown after a style change; visibility does.
    EXPECT_EQ(Frame->Ornaments.size(), 4u);
    for (UStaticMeshComponent* Ornament : Frame->Ornaments)
    {
        EXPECT_FALSE(Ornament->IsVisible());
    }

    ARBLButton* Award = SpawnSign(0, "BEST TAKE\nRun 3", 120.f, 20.f, 5.f, false);
    Award->SetStyle(ERBLSignStyle::Award);
    ASSERT_EQ(Award->Ornaments.size(), 2u);
    EXPECT_GT(Award->Ornaments[0]->GetComponentScale().X, 0.0);
    // The second laurel is the first one mirrored by a negative X scale.
    EXPECT_LT(Award->Ornaments[1]->GetComponentScale().X, 0.0);
    // The anchor is 0.525 of the height in from the edge: 60 - 10.5 = 49.5 cm left of the middle.
    // The height below is 0.25 * 20 - 1 = 4.
    EXPECT_NEAR(Offset(Award, Award->Ornaments[0]).X, -(60.0 - 0.525 * 20.0), 1e-3);
    EXPECT_NEAR(Offset(Award, Award->Ornaments[1]).Y, 0.25 * 20.0 - 1.0, 1e-3);
    EXPECT_EQ(Award->Ornaments[0]->GetMaterial(0),
              FAssetRegistry::Find<UMaterialInterface>(RBLSignAssets::LaurelMaterial));
    EXPECT_EQ(Award->Text->TextRenderColor, Accent);
    EXPECT_EQ(Award->SubText->GetText(), "Run 3");

    ARBLButton* Logo = SpawnSign(0, "REELBRAWL", 176.f, 26.f, 15.f, false);
    Logo->SetStyle(ERBLSignStyle::Logo);
    EXPECT_TRUE(Logo->Picture->IsVisible());
    EXPECT_FALSE(Logo->Face->IsVisible());
    EXPECT_FALSE(Logo->Text->IsVisible());
    EXPECT_NE(Logo->PictureMID, nullptr);
    // The picture's height does not come from the sign's 26 cm; 0.44 equals a quarter of 176 /
    // 100.
    EXPECT_NEAR(Logo->Picture->GetComponentScale().Y, 0.44, 1e-6);
}

TEST_F(SignLayout, ReelsSpinByRealTime)
{
    ARBLButton* Reel = SpawnSign(0, "", -26.f, 26.f, 1.f, false);
    Reel->SetStyle(ERBLSignStyle::Reel);
    ASSERT_EQ(Reel->Ornaments.size(), 1u);
    EXPECT_EQ(Reel->Ornaments[0]->GetStaticMesh(), FAssetRegistry::Find<UStaticMesh>(RBLSignAssets::FilmReelMesh));
    // The scale uses the width's size without its sign, so the reel is not mirrored.
    EXPECT_NEAR(Reel->Ornaments[0]->GetComponentScale().X, 26.0 / 30.0, 1e-6);
    // Game time is slowed to a fiftieth. A reel driven by it would turn only 0.32 degrees instead
    // of 16 over these 90 steps.
    GetWorld()->TimeDilation = 0.02f;
    Game().Step(90);
    // The angle is wrapped into one turn, so -16 degrees reads as 344.
    EXPECT_NEAR(Reel->ReelAngle, 360.f - 16.f, 1e-2); // a negative width turns backwards
    EXPECT_TRUE(Reel->IsActorTickEnabled());
}
