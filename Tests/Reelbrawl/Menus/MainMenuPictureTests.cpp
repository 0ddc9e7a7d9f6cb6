#include "MenuTestFixture.h"
#include "Support/HeadlessPictures.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/CameraComponent.h"
#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int Width = 1280;
constexpr int Height = 720;

class FMainMenuPicture : public THeadlessPictures<FMenuTest, Width, Height>
{
protected:
    // Pixel of a world point in the lead's view; false behind the camera.
    bool Project(const FVector& Point, int& OutX, int& OutY) const
    {
        const UCameraComponent* Camera = Pawn()->Camera;
        const FVector Local = Camera->GetComponentQuat().UnrotateVector(Point - Camera->GetComponentLocation());
        if (Local.X <= 1.0)
        {
            return false;
        }
        const double Focal = (Width * 0.5) / std::tan(FMath::DegreesToRadians(Camera->FieldOfView * 0.5));
        OutX = static_cast<int>(std::lround(Width * 0.5 + Focal * Local.Y / Local.X));
        OutY = static_cast<int>(std::lround(Height * 0.5 - Focal * Local.Z / Local.X));
        return true;
    }
};

// The main menu as a player at a flat screen sees it, a step back from the mark so that the
// whole page fits the view: written to the build tree, and every sign with words shows text
// (light strokes over its dark plate).
TEST_F(FMainMenuPicture, EveryMainMenuSignShowsItsText)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    OpenMainMenu();
    const FVector Mark = GameMode()->StartMark.GetLocation();
    Pawn()->SetActorLocation(Pawn()->GetActorLocation() - FVector(120.0, 0.0, 0.0));
    Pawn()->SetScriptedInput(false, false, false, true, Mark + FVector(150.0, 0.0, 120.0));
    Game().Step(60);
    const std::string Path = (std::filesystem::current_path() / "MainMenu.png").string();
    std::filesystem::remove(Path);
    FScreenshotRequest::RequestScreenshot(Path, false, false);
    Game().Step(1);
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();
    std::vector<FColor> Pixels;
    int W = 0;
    int H = 0;
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(Pixels, W, H));
    ASSERT_EQ(W, Width);
    ASSERT_EQ(H, Height);

    int Checked = 0;
    for (ARBLButton* Sign : LiveButtons())
    {
        if (Sign->Label.empty())
        {
            continue; // backdrop pieces
        }
        const FVector Center = Sign->GetActorLocation();
        const FVector Right = -Sign->GetActorRightVector();
        int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
        ASSERT_TRUE(Project(Center - Right * (Sign->Width * 0.45) + FVector(0, 0, Sign->Height * 0.4), X0, Y0));
        ASSERT_TRUE(Project(Center + Right * (Sign->Width * 0.45) - FVector(0, 0, Sign->Height * 0.4), X1, Y1));
        ASSERT_TRUE(X0 >= 0 && X1 < W && Y0 >= 0 && Y1 < H) << Sign->Label << " is out of the view";
        // Text: strokes that stand out of the sign's own plate colour.
        std::vector<int> Lum;
        for (int Y = std::min(Y0, Y1); Y <= std::max(Y0, Y1); ++Y)
        {
            for (int X = std::min(X0, X1); X <= std::max(X0, X1); ++X)
            {
                const FColor& P = Pixels[size_t(Y) * size_t(W) + size_t(X)];
                Lum.push_back(P.R * 3 + P.G * 6 + P.B);
            }
        }
        std::vector<int> Sorted = Lum;
        std::nth_element(Sorted.begin(), Sorted.begin() + Sorted.size() / 2, Sorted.end());
        const int Plate = Sorted[Sorted.size() / 2];
        const long Strokes =
            std::count_if(Lum.begin(), Lum.end(), [Plate](int L) { return std::abs(L - Plate) > 350; });
        EXPECT_GT(Strokes, 15) << "no text on " << Sign->Label;
        ++Checked;
    }
    EXPECT_GE(Checked, 10);
}
} // namespace
