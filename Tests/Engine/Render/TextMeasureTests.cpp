/*
 * Checks the measured size of text against widths worked out by hand from font units. MakeText
 * builds a component that belongs to no actor and is never registered, so most tests here need
 * neither a world nor a renderer. A width is the sum of the advances in units / 2384 * WorldSize,
 * and a height is the number of lines * WorldSize. The last two tests look at the default font
 * instead.
 */
#include "Render/Font.h"
#include "Render/TextRenderComponent.h"

#include "World/ProcessStatics.h"
#include "World/WorldModule.h"

#include <gtest/gtest.h>

// Measurement reads FreeType metrics of the DejaVu fonts in font units: every face is 2384 units
// from ascender to descender (one line = WorldSize), DejaVu Sans Mono advances 1233 units per
// character, DejaVu Sans has 1401 for "A" and "V" and a kerning of -131 between them.
namespace
{
// A double, so that products such as 7 * 1233 aren't cut short by integer division.
constexpr double LineUnits = 2384.0;

UTextRenderComponent* MakeText(const char* FontFile, const std::string& Text, float WorldSize)
{
    // Called for each component, so one test program starts the module many times.
    FWorldModule::Startup();
    UFont* Font = NewObject<UFont>(nullptr);
    Font->SetFontFile(FontFile);
    EXPECT_TRUE(Font->IsLoaded()) << FontFile;
    UTextRenderComponent* Component = NewObject<UTextRenderComponent>(nullptr);
    Component->SetFont(Font);
    Component->SetWorldSize(WorldSize);
    Component->SetText(Text);
    return Component;
}
} // namespace

TEST(TextMeasure, KnownStringsInTheMonospacedFont)
{
    struct FCase
    {
        const char* Text;
        float WorldSize;
        double Width;
        int Lines;
    };
    // The widest line sets the width: "THAT'S THE" has 10 characters, so 12330 / 2384 * 10 is
    // about 51.7. The empty line in "A\n\nB" counts towards the height, while an empty string has
    // no lines at all. The stars take three bytes each but must measure as three characters.
    const FCase Cases[] = {
        {"ACTION!", 100.f, 7 * 1233 / LineUnits * 100.0, 1},
        {"CUT!", 26.f, 4 * 1233 / LineUnits * 26.0, 1},
        {"SHOT\nTHAT'S THE", 10.f, 10 * 1233 / LineUnits * 10.0, 2},
        {"A\n\nB", 10.f, 1233 / LineUnits * 10.0, 3},
        {"\xE2\x98\x85\xE2\x98\x86\xE2\x98\x85", 50.f, 3 * 1233 / LineUnits * 50.0, 1}, // three stars
        {"", 10.f, 0.0, 0},
    };
    for (const FCase& Case : Cases)
    {
        UTextRenderComponent* Text = MakeText("DejaVuSansMono.ttf", Case.Text, Case.WorldSize);
        // Y is the width, Z the height, and X the depth, which is zero for flat text.
        const FVector Size = Text->GetTextLocalSize();
        EXPECT_NEAR(Size.Y, Case.Width, 1e-3) << Case.Text;
        EXPECT_NEAR(Size.Z, Case.WorldSize * Case.Lines, 1e-3) << Case.Text;
        EXPECT_EQ(Size.X, 0.0);
        EXPECT_EQ(Text->GetLineCount(), Case.Lines) << Case.Text;
    }
}

TEST(TextMeasure, KerningNarrowsPairsInTheProportionalFont)
{
    UTextRenderComponent* Text = MakeText("DejaVuSans.ttf", "AV", 100.f);
    // Kerned, the pair is 2671 / 2384 * 100, about 112.0; without kerning it would be about 117.5.
    EXPECT_NEAR(Text->GetTextLocalSize().Y, (1401 + 1401 - 131) / LineUnits * 100.0, 1e-3);
    Text->SetText("VA");
    EXPECT_LT(Text->GetTextLocalSize().Y, 2 * 1401 / LineUnits * 100.0);
}

TEST(TextMeasure, WidthFollowsHorizontalScaleAndSpacing)
{
    UTextRenderComponent* Text = MakeText("DejaVuSansMono.ttf", "HEAT RUN", 20.f);
    // Full is 8 * 1233 / 2384 * 20, about 82.7. Each later step puts the previous setting back
    // first, so one setting at a time differs from this base.
    const double Full = Text->GetTextLocalSize().Y;
    Text->SetXScale(0.72f);
    EXPECT_NEAR(Text->GetTextLocalSize().Y, Full * 0.72, 1e-3);
    EXPECT_NEAR(Text->GetTextLocalSize().Z, 20.0, 1e-4); // height keeps the vertical scale
    Text->SetXScale(1.f);
    Text->SetHorizSpacingAdjust(2.f);
    // Spacing goes between characters and not after the last one, so 8 characters gain 7 * 2 = 14.
    EXPECT_NEAR(Text->GetTextLocalSize().Y, Full + 7 * 2.0, 1e-3); // between 8 characters
    Text->SetHorizSpacingAdjust(0.f);
    Text->SetYScale(0.5f);
    EXPECT_NEAR(Text->GetTextLocalSize().Z, 10.0, 1e-4);
    Text->SetYScale(1.f);
    Text->SetWorldSize(40.f);
    EXPECT_NEAR(Text->GetTextLocalSize().Y, Full * 2.0, 1e-3);
}

TEST(TextMeasure, WidestLineSetsTheWidth)
{
    UTextRenderComponent* Text = MakeText("DejaVuSansMono.ttf", "AB\nABCDE\nA", 10.f);
    // The widest line is the middle one, so measuring just the first or last line would fail here.
    EXPECT_NEAR(Text->GetTextLocalSize().Y, 5 * 1233 / LineUnits * 10.0, 1e-3);
    EXPECT_EQ(Text->GetLineCount(), 3);
}

TEST(TextMeasure, AlignmentPlacesTheTextAroundTheOrigin)
{
    // Four characters at size 10 are about 20.7 wide. Aligned left or right, the centre lies about
    // 10.3 from the origin, well past the limit of 5.
    UTextRenderComponent* Text = MakeText("DejaVuSansMono.ttf", "MMMM", 10.f);
    Text->SetVerticalAlignment(EVRTA_TextCenter);
    Text->SetHorizontalAlignment(EHTA_Left);
    // Left-aligned text runs toward local -Y (the right of a viewer facing the +X side).
    FBoxSphereBounds Bounds = Text->CalcLocalBounds();
    EXPECT_LT(Bounds.Origin.Y, -5.0);
    Text->SetHorizontalAlignment(EHTA_Center);
    Bounds = Text->CalcLocalBounds();
    EXPECT_NEAR(Bounds.Origin.Y, 0.0, 0.5);
    Text->SetHorizontalAlignment(EHTA_Right);
    Bounds = Text->CalcLocalBounds();
    EXPECT_GT(Bounds.Origin.Y, 5.0);
    EXPECT_NEAR(Bounds.Origin.X, 0.0, 1e-9);
}

TEST(TextMeasure, DefaultFontIsInstalled)
{
    FWorldModule::Startup();
    UFont* Font = UFont::GetDefaultFont();
    ASSERT_NE(Font, nullptr);
    EXPECT_EQ(Font->GetMaxCharHeight(), 24.f);
    // Here the size is two-dimensional: X is the width and Y the height of one line.
    const FVector2D Size = Font->GetStringSize("REELBRAWL");
    EXPECT_GT(Size.X, 100.0);
    EXPECT_NEAR(Size.Y, 24.0, 1e-4);
}

TEST(TextMeasure, DefaultFontSurvivesATestReset)
{
    FWorldModule::Startup();
    ASSERT_NE(UFont::GetDefaultFont(), nullptr);
    FProcessStatics::ResetForTests(); // empties the transient package that owns the font
    // The font is asked for again, since the pointer from before the reset may no longer be valid.
    UFont* Again = UFont::GetDefaultFont();
    ASSERT_NE(Again, nullptr);
    EXPECT_TRUE(Again->IsLoaded());
}
