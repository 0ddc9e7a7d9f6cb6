#include "SetTestFixture.h"

#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSetInfo.h"

#include "World/ActorIterator.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr int Width = 1280;
constexpr int Height = 720;

struct FPictureCase
{
    ERBLTheme Theme;
    int32_t Seed;
    int32_t Depth;
};

// One set of every theme, at depths that give their outdoor shapes a chance.
const FPictureCase PictureCases[] = {
    {ERBLTheme::Warehouse, 21, 2}, {ERBLTheme::Office, 8, 3}, {ERBLTheme::Highway, 5, 2},
    {ERBLTheme::Hospital, 31, 3},  {ERBLTheme::Mall, 12, 2},  {ERBLTheme::Military, 44, 3},
    {ERBLTheme::House, 9, 2},
};

// The share of pixels that are the capture's clear colour: nothing drawn there, a hole in the set.
double HoleShare(const std::vector<FColor>& Pixels)
{
    const size_t Holes = static_cast<size_t>(
        std::count_if(Pixels.begin(), Pixels.end(), [](const FColor& C) { return C.R == 0 && C.G == 0 && C.B == 0; }));
    return Pixels.empty() ? 1.0 : static_cast<double>(Holes) / static_cast<double>(Pixels.size());
}

// The share of the top tenth of the picture that is bluish or bright: sky.
double SkyShare(const std::vector<FColor>& Pixels)
{
    size_t Sky = 0;
    const size_t Rows = Height / 10;
    for (size_t I = 0; I < Rows * Width; ++I)
    {
        const FColor& C = Pixels[I];
        Sky += (C.B > 40 && C.B >= C.R) ? 1 : 0;
    }
    return static_cast<double>(Sky) / static_cast<double>(Rows * Width);
}

class FSetPictures : public FSetPictureTest, public testing::WithParamInterface<FPictureCase>
{
};

TEST_P(FSetPictures, OneSetPerThemeFromTheMarkAndFromAbove)
{
    OpenBareLevel();
    FRBLLocationPlan Plan;
    const FPictureCase& Case = GetParam();
    ASSERT_NE(BuildPlan(RBLTestParams(Case.Seed, Case.Theme, Case.Depth), Plan), nullptr);
    RBLShowOnlySetup(GetWorld(), 0);
    const FRBLPlanSetup& Setup = Plan.setups.front();
    const std::string Name = RBLThemeName(Case.Theme);

    std::vector<FColor> FromMark;
    const FVector Eye = Setup.mark + FVector(0.0, 0.0, 165.0);
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Capture(Eye, FRotator(-4.0, static_cast<double>(Setup.markYaw), 0.0), 90.f, Width, Height, FromMark,
                        "Set_" + Name + "_Mark.png"));
    // Walls, floors, ceilings or sky fill the view: nothing shows through.
    EXPECT_LT(HoleShare(FromMark), 0.002) << Name;

    std::vector<FColor> FromAbove;
    const FVector Center = (Setup.boundsMin + Setup.boundsMax) * 0.5;
    const FVector Above = Center + FVector(-1600.0, -1400.0, 1700.0);
    ASSERT_TRUE(
        Capture(Above, (Center - Above).Rotation(), 75.f, Width, Height, FromAbove, "Set_" + Name + "_Above.png"));

    EXPECT_LT(HoleShare(FromAbove), 0.002) << Name;
    // Out of doors the sky dome is over the mark.
    if (RBLGetThemeTemplate(Plan.theme)->openAir != 0 || Setup.shape != ERBLSetShape::Room)
    {
        EXPECT_GT(SkyShare(FromMark), 0.2) << Name;
    }
    int32_t Decor = 0;
    for (TActorIterator<AActor> It(GetWorld()); It; ++It)
    {
        Decor += FStringUtil::Contains(It->GetName(), "_Decor_") ||
                         FStringUtil::Contains(It->GetName(), "_Furniture_") ||
                         FStringUtil::Contains(It->GetName(), "_Overhead_")
                     ? 1
                     : 0;
    }
    EXPECT_GT(Decor, 0) << Name;
}

INSTANTIATE_TEST_SUITE_P(EveryTheme, FSetPictures, testing::ValuesIn(PictureCases),
                         [](const testing::TestParamInfo<FPictureCase>& Info)
                         { return std::string(RBLThemeName(Info.param.Theme)); });
} // namespace
