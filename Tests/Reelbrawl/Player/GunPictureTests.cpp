#include "CombatTestFixture.h"
#include "Support/HeadlessPictures.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"

#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
// The flat-screen view with a rifle in hand, a moment after a shot: the gun at the lower right, the
// round's tracer flying toward the crosshair and the casing in the air. The picture stays in the test's working
// folder for a person to look at.
using FGunPicture = THeadlessPictures<FCombatTest, 640, 360>;

std::vector<FColor> ReadView(int& OutWidth, int& OutHeight)
{
    std::vector<FColor> Pixels;
    EXPECT_TRUE(FRenderModule::ReadGameViewPixels(Pixels, OutWidth, OutHeight));
    return Pixels;
}

TEST_F(FGunPicture, ARifleInHandAndItsTracerInFlight)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    RollTake(0.2f);
    ARBLPlayerPawn* P = Pawn();
    P->SlateTime = -1.f; // the clapperboard down, as once the take is rolling
    P->SetHandWeapon(1, ERBLWeapon::Rifle);
    Game().Step(2);
    int Width = 0;
    int Height = 0;
    const std::string Path = (std::filesystem::current_path() / "GunInHandView.png").string();
    FScreenshotRequest::RequestScreenshot(Path, true, false);
    Game().Step(1);
    const std::vector<FColor> Before = ReadView(Width, Height);
    P->FireHandGun(1);
    Game().Step(12); // slow motion: the round is a few metres out
    ASSERT_EQ(FlyingRounds().size(), 1u);
    std::filesystem::remove(Path);
    FScreenshotRequest::RequestScreenshot(Path, true, false);
    Game().Step(1);
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();
    const std::vector<FColor> After = ReadView(Width, Height);
    ASSERT_EQ(Before.size(), After.size());

    // Between the muzzle and the crosshair the tracer changes the picture (the casing flies to the
    // right of it);
    // the gun itself is dark metal at the lower right.
    int32_t Changed = 0;
    int32_t DarkLowerRight = 0;
    for (int Y = 0; Y < Height; ++Y)
    {
        for (int X = 0; X < Width; ++X)
        {
            const size_t At = static_cast<size_t>(Y) * Width + X;
            const FColor A = Before[At];
            const FColor B = After[At];
            if (X > Width * 49 / 100 && X < Width * 56 / 100 && Y > Height * 50 / 100 && Y < Height * 61 / 100)
            {
                Changed += std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B) > 60 ? 1 : 0;
            }
            if (X > Width / 2 && Y > Height / 2)
            {
                DarkLowerRight += B.R + B.G + B.B < 3 * 40 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(Changed, 30) << "the tracer between the muzzle and the crosshair";
    EXPECT_GT(DarkLowerRight, 400) << "the gun metal at the lower right";
}
} // namespace
