#include "PawnTestFixture.h"
#include "Support/HeadlessPictures.h"

#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"

#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The flat-screen view on the slate, drawn headless: the board, a row of hearts and the HUD. The
// picture stays in the test's working folder for a person to look at.
using FPawnViewPicture = THeadlessPictures<FPawnTest, 1280, 720>;

bool IsRed(const FColor& C)
{
    return C.R > 140 && C.G < 90 && C.B < 90;
}

TEST_F(FPawnViewPicture, FlatScreenSlateWithHeartsAndHud)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P, nullptr);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    Game().Step(30); // the slate is up
    // Stage the hearts as a hit leaves them a quarter second later: two kept, the third swelling.
    P->HeartsLeft = 2;
    P->BrokenHeart = 2;
    P->HitAge = 0.25f;
    const std::string Path = (std::filesystem::current_path() / "PawnSlateView.png").string();
    std::filesystem::remove(Path);
    FScreenshotRequest::RequestScreenshot(Path, true, false);
    Game().Step(1);
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();
    EXPECT_TRUE(std::filesystem::exists(Path));

    std::vector<FColor> Pixels;
    int Width = 0;
    int Height = 0;
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(Pixels, Width, Height));
    ASSERT_EQ(Width, 1280);
    auto At = [&](int X, int Y) { return Pixels[static_cast<size_t>(Y) * Width + X]; };
    // The board 82 cm ahead and 14 cm below the eyes: its dark slate fills the lower middle.
    const FColor Board = At(640, 560);
    EXPECT_LT(Board.R + Board.G + Board.B, 3 * 90) << "slate at (640, 560)";
    // The hearts glow red at the left of the view, slightly below the eyes.
    int RedPixels = 0;
    for (int Y = 320; Y < 440; ++Y)
    {
        for (int X = 280; X < 480; ++X)
        {
            RedPixels += IsRed(At(X, Y)) ? 1 : 0;
        }
    }
    EXPECT_GT(RedPixels, 200);
}
} // namespace
