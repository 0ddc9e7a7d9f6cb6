#include "SignTestWorld.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSignContent.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Render/Font.h"
#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInterface.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace
{
// DejaVu Sans Mono advances 1233 font units per character on a line of 2384 units (one world size).
constexpr double MonoAdvance = 1233.0 / 2384.0;

UTextRenderComponent* MakeMonoText(const std::string& Value)
{
    FWorldModule::Startup();
    UFont* Mono = NewObject<UFont>(nullptr);
    Mono->SetFontFile("DejaVuSansMono.ttf");
    EXPECT_TRUE(Mono->IsLoaded());
    UTextRenderComponent* Text = NewObject<UTextRenderComponent>(nullptr);
    Text->SetFont(Mono);
    Text->SetText(Value);
    return Text;
}

double Width(const UTextRenderComponent* Text)
{
    return Text->GetTextLocalSize().Y;
}
} // namespace

TEST(TextFit, NarrowsThenShrinksToTheLimit)
{
    UTextRenderComponent* Text = MakeMonoText("ABCDEFGHIJ");
    const float Size = static_cast<float>(100.0 / (10.0 * MonoAdvance)); // 100 cm wide at scale 1
    struct FCase
    {
        float MaxWidth;
        float Scale;
        float WorldSize;
        double Width;
    };
    const FCase Cases[] = {
        {80.f, 0.8f, Size, 80.0},
        {72.f, 0.72f, Size, 72.0},
        {50.f, 0.72f, Size * 0.5f / 0.72f, 50.0},
        {10.f, 0.72f, Size * 0.1f / 0.72f, 10.0},
        {100.5f, 1.f, Size, 100.0},
        {120.f, 1.f, Size, 100.0},
        {1.f, 1.f, Size, 100.0}, // a limit of 1 cm or less is not fitted
        {0.f, 1.f, Size, 100.0},
        {-5.f, 1.f, Size, 100.0},
    };
    for (const FCase& C : Cases)
    {
        // Start from a narrowed state: a fit that fits goes back to scale 1.
        Text->SetXScale(0.5f);
        Text->SetWorldSize(3.f);
        RBLFitTextToWidth(Text, Size, C.MaxWidth);
        EXPECT_NEAR(Text->XScale, C.Scale, 1e-5) << C.MaxWidth;
        EXPECT_NEAR(Text->WorldSize, C.WorldSize, 1e-4) << C.MaxWidth;
        EXPECT_NEAR(Width(Text), C.Width, 1e-3) << C.MaxWidth;
    }
}

TEST(TextFit, TinyAndEmptyTextsStayAtFullWidth)
{
    UTextRenderComponent* Text = MakeMonoText("AB");
    RBLFitTextToWidth(Text, 0.5f, 0.2f); // about 0.52 cm wide: too small to fit
    EXPECT_EQ(Text->XScale, 1.f);
    EXPECT_EQ(Text->WorldSize, 0.5f);
    Text->SetText("");
    RBLFitTextToWidth(Text, 7.f, 3.f);
    EXPECT_EQ(Text->XScale, 1.f);
    EXPECT_EQ(Text->WorldSize, 7.f);
    RBLFitTextToWidth(nullptr, 7.f, 3.f);
}

// A sign's text is broken at spaces to its box's width and, when its lines are too tall for the box,
// drawn smaller in steps of a twentieth, down to half its size; a text that fits keeps its size, and
// a word wider than the box alone is narrowed, never put under an empty line.
TEST(TextFit, WrapsAtSpacesThenShrinksInTwentiethsToHalf)
{
    UTextRenderComponent* Text = MakeMonoText("ABCD EFGH");
    const float Size = static_cast<float>(10.0 / MonoAdvance); // 10 cm a character
    Text->SetWorldSize(Size);
    const double Line = Text->GetTextLocalSize().Z;
    ASSERT_GT(Line, 1.0);
    struct FCase
    {
        const char* Value;
        float MaxWidth;
        double MaxHeight;
        const char* Wrapped;
        float Share; // of Size
    };
    const FCase Cases[] = {
        {"ABCD EFGH", 100.f, 10.0 * Line, "ABCD EFGH", 1.f},
        {"ABCD EFGH", 50.f, 10.0 * Line, "ABCD\nEFGH", 1.f},
        {"ABCD EFGH", 100.f, 0.57 * Line, "ABCD EFGH", 0.55f},
        {"ABCD EFGH", 100.f, 0.2 * Line, "ABCD EFGH", 0.5f}, // no smaller than half
        {"ABCDEFGHIJKL", 50.f, 10.0 * Line, "ABCDEFGHIJKL", 1.f},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Value + std::string(" in ") + std::to_string(C.MaxWidth));
        Text->SetXScale(0.5f);
        RBLFitTextToBox(Text, C.Value, Size, C.MaxWidth, static_cast<float>(C.MaxHeight));
        EXPECT_EQ(Text->GetText(), C.Wrapped);
        if (std::string(C.Wrapped).find(' ') == std::string::npos &&
            std::string(C.Wrapped).find('\n') == std::string::npos)
        {
            EXPECT_LE(Width(Text), C.MaxWidth + 1e-3) << "narrowed to the box";
            continue;
        }
        EXPECT_NEAR(Text->WorldSize, C.Share * Size, 1e-3);
        EXPECT_EQ(Text->XScale, 1.f);
    }
}

TEST(TextPalette, WrapsByMagnitude)
{
    EXPECT_EQ(RBLPaletteColor(0), FColor(222, 138, 22));
    EXPECT_EQ(RBLPaletteColor(3), FColor(54, 184, 108));
    EXPECT_EQ(RBLPaletteColor(9), FColor(150, 196, 70));
    EXPECT_EQ(RBLPaletteColor(-3), RBLPaletteColor(3));
    EXPECT_EQ(RBLPaletteColor(13), RBLPaletteColor(3));
    EXPECT_EQ(RBLPaletteColor(10), RBLPaletteColor(0));
    EXPECT_EQ(RBLPaletteColor(-17), RBLPaletteColor(7));
    EXPECT_EQ(RBLPaletteColor(INT_MIN), RBLPaletteColor(8)); // 2147483648 mod 10
    EXPECT_EQ(RBLPaletteColor(3).A, 255);
}

TEST(TextPalette, QuantizeWithoutSRGB)
{
    struct FCase
    {
        FLinearColor In;
        FColor Out;
    };
    const FCase Cases[] = {
        {FLinearColor(1.f, 0.434f, 0.014f, 1.f), FColor(255, 111, 4, 255)},
        {FLinearColor(1.f, 0.98f, 0.94f, 1.f), FColor(255, 250, 240, 255)},
        {FLinearColor(0.56f, 0.55f, 0.52f, 1.f), FColor(143, 140, 133, 255)},
        {FLinearColor(0.25f, 0.26f, 0.285f, 1.f), FColor(64, 66, 73, 255)},
        {FLinearColor(0.8f, 0.765f, 0.68f, 1.f), FColor(204, 195, 173, 255)},
        {FLinearColor(0.905f, 0.855f, 0.745f, 1.f), FColor(231, 218, 190, 255)},
        {FLinearColor(-1.f, 2.f, 0.5f, 0.f), FColor(0, 255, 128, 0)},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(RBLQuantizeColor(C.In), C.Out) << C.In.R << " " << C.In.G << " " << C.In.B;
    }
}

// An actor with a plain text and a text tagged to keep its own material.
class ATestTextActor : public AActor
{
public:
    using Super = AActor;

    ATestTextActor()
    {
        Plain = CreateDefaultSubobject<UTextRenderComponent>("Plain");
        SetRootComponent(Plain);
        Solid = CreateDefaultSubobject<UTextRenderComponent>("Solid");
        Solid->SetupAttachment(Plain);
        Solid->ComponentTags.push_back("RBLSolidText");
    }

    UTextRenderComponent* Plain = nullptr;
    UTextRenderComponent* Solid = nullptr;
};

class TextUtilities : public FSignTest
{
};

TEST_F(TextUtilities, FontsComeFromTheirPaths)
{
    // The fonts are held weakly: an earlier test's font may still be the one in use, so they are
    // compared by name and file.
    UFont* Heading = RBLGetHeadingFont();
    ASSERT_NE(Heading, nullptr);
    EXPECT_TRUE(Heading->IsLoaded());
    EXPECT_EQ(Heading->GetName(), "F_RBL_Heading");
    EXPECT_EQ(Heading->GetFontFile(), FAssetRegistry::Find<UFont>(RBLSignAssets::HeadingFont)->GetFontFile());
    EXPECT_EQ(RBLGetHeadingFont(), Heading);

    UTextRenderComponent* Text = NewObject<UTextRenderComponent>(nullptr);
    RBLApplyReadableFont(Text);
    ASSERT_NE(Text->GetFont(), nullptr);
    EXPECT_EQ(Text->GetFont()->GetName(), "F_RBL_Readable");
    EXPECT_TRUE(Text->GetFont()->IsLoaded());
    EXPECT_NE(Text->GetFont()->GetFontFile(), Heading->GetFontFile());
    RBLApplyReadableFont(nullptr);
}

TEST_F(TextUtilities, SceneTextMaterialSparesSignsAndSolidTexts)
{
    UWorld* World = GetWorld();
    // The materials are held weakly, so they are known by name here.
    auto NameOf = [](const UTextRenderComponent* Text)
    { return Text->GetMaterial(0) ? Text->GetMaterial(0)->GetName() : std::string("none"); };

    ATestTextActor* Before = World->SpawnActor<ATestTextActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    ARBLButton* Sign = SpawnSign(5, "OPTIONS", 104.f, 15.f, 6.5f, true);
    ASSERT_NE(Sign, nullptr);
    RBLApplyUITextMaterialToWorld(World);
    EXPECT_EQ(NameOf(Before->Plain), "M_RBL_UI_Text");
    EXPECT_EQ(NameOf(Before->Solid), "none");
    for (const UTextRenderComponent* Text : {Sign->Text, Sign->SubText, Sign->ValueText})
    {
        EXPECT_EQ(NameOf(Text), "M_RBL_UI_TextSolid");
    }

    // Actors spawned later get it too; signs still keep theirs.
    ATestTextActor* After = World->SpawnActor<ATestTextActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    EXPECT_EQ(NameOf(After->Plain), "M_RBL_UI_Text");
    EXPECT_EQ(NameOf(After->Solid), "none");
    ARBLButton* LaterSign = SpawnSign(6, "EXIT GAME", 104.f, 15.f, 6.5f, true);
    EXPECT_EQ(NameOf(LaterSign->Text), "M_RBL_UI_TextSolid");

    RBLApplyUITextMaterialToWorld(nullptr);
    RBLApplyUITextMaterial(nullptr);
}

class PlainTextUtilities : public FSignTest
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = FSignTest::MakeOptions();
        Options.CommandLine = "-RBLPlainText";
        return Options;
    }
};

TEST_F(PlainTextUtilities, PlainTextSwitchLeavesEveryTextAlone)
{
    UWorld* World = GetWorld();
    ATestTextActor* Before = World->SpawnActor<ATestTextActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    RBLApplyUITextMaterialToWorld(World);
    EXPECT_EQ(Before->Plain->GetMaterial(0), nullptr);
    ATestTextActor* After = World->SpawnActor<ATestTextActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    EXPECT_EQ(After->Plain->GetMaterial(0), nullptr);
}

TEST_F(TextUtilities, MenuBackdropPieces)
{
    const FVector Viewer(0.0, 0.0, 170.0);
    const FVector Center(150.0, 0.0, 0.0);
    const FVector Right(0.0, 1.0, 0.0);
    EXPECT_TRUE(RBLSpawnMenuBackdrop(nullptr, Viewer, Center, Right, 176.f, 6.f, true).empty());

    const std::vector<ARBLButton*> Plain = RBLSpawnMenuBackdrop(GetWorld(), Viewer, Center, Right, 176.f, 6.f, false);
    ASSERT_EQ(Plain.size(), 3u);
    const std::vector<ARBLButton*> Signs = RBLSpawnMenuBackdrop(GetWorld(), Viewer, Center, Right, 176.f, 6.f, true);
    ASSERT_EQ(Signs.size(), 5u);

    // Six rows from 176 cm: the panels span 61 to 242 cm above the centre.
    struct FExpected
    {
        ERBLSignStyle Style;
        float Width;
        float Height;
        FVector Location;
    };
    const FExpected Expected[] = {
        {ERBLSignStyle::Backdrop, 284.f, 181.f, Center + FVector(0.0, 0.0, 151.5)},
        {ERBLSignStyle::Frame, 276.f, 173.f, Center + FVector(0.0, 0.0, 151.5)},
        {ERBLSignStyle::Haze, 270.f, 135.f, Center + FVector(0.0, 0.0, 206.0)},
        {ERBLSignStyle::Reel, -26.f, 26.f, Center + FVector(0.0, -110.0, 214.0)},
        {ERBLSignStyle::Reel, 26.f, 26.f, Center + FVector(0.0, 110.0, 214.0)},
    };
    for (size_t I = 0; I < Signs.size(); ++I)
    {
        const ARBLButton* Sign = Signs[I];
        EXPECT_EQ(Sign->ResolvedStyle, Expected[I].Style) << I;
        EXPECT_EQ(Sign->Id, 0);
        EXPECT_FALSE(Sign->bEnabled);
        EXPECT_FLOAT_EQ(Sign->Width, Expected[I].Width) << I;
        EXPECT_FLOAT_EQ(Sign->Height, Expected[I].Height) << I;
        EXPECT_LT(FVector::Dist(Sign->GetActorLocation(), Expected[I].Location), 1e-3) << I;
        // The front faces the viewer across the floor.
        FVector ToViewer = Viewer - Sign->GetActorLocation();
        ToViewer.Z = 0.0;
        EXPECT_GT(FVector::DotProduct(Sign->GetActorForwardVector(), ToViewer.GetSafeNormal()), 0.9999) << I;
        EXPECT_NEAR(Sign->GetActorForwardVector().Z, 0.0, 1e-9);
    }
    // Reels spin; the rest stays still.
    EXPECT_TRUE(Signs[3]->IsActorTickEnabled());
    EXPECT_TRUE(Signs[4]->IsActorTickEnabled());
    EXPECT_FALSE(Signs[0]->IsActorTickEnabled());
}
