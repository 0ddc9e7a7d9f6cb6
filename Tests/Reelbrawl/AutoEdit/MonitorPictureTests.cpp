// The cutting room's monitor after AUTO, drawn headless and saved as a PNG.
#include "AutoEditTakeWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "Support/HeadlessPictures.h"
#include "Takes/RBLEditPlan.h"
#include "Takes/RBLMovieCamera.h"

#include "Render/ImageUtils.h"
#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"

#include "Core/FileUtil.h"
#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

class MonitorPicture : public THeadlessPictures<FAutoEditTakeTest, 320, 180>
{
protected:
    bool StartsRenderer() const override { return false; }
};

TEST_F(MonitorPicture, TheLiveCameraFramesTheManLeftStanding)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    ShootAndEnterCutting();
    ARBLGameMode& GM = *GameMode();
    GM.EnsureCrew();
    ASSERT_TRUE(GM.RunAuto(false));
    GM.Playhead = GM.AutoAnalysis.Duration;
    const int32_t Cut = RBLFindCutAt(GM.Cuts, GM.Playhead);
    ASSERT_GE(Cut, 0);
    GM.SwitchToCamera(GM.Cuts[static_cast<size_t>(Cut)].Camera, false);
    GM.UpdateCameraAims();
    Game().Step(2);
    const std::string Picture = (std::filesystem::current_path() / "AutoEditMonitor.png").string();
    std::filesystem::remove(Picture);
    ASSERT_TRUE(GM.SaveMonitorImage(Picture));
    std::vector<uint8_t> Png;
    ASSERT_TRUE(FFileUtil::LoadFileToBytes(Picture, Png)) << Picture;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<FColor> Pixels;
    ASSERT_TRUE(FImageUtils::DecompressPNG(Png, Width, Height, Pixels));
    EXPECT_EQ(Width, 1280);
    EXPECT_EQ(Height, 720);
    // The set is lit: much of the picture is the light floor (an unfilmed monitor stays black).
    const auto Light = std::count_if(Pixels.begin(), Pixels.end(),
                                     [](const FColor& C) {
                                         return std::min({C.R, C.G, C.B}) > 200;
                                     });
    EXPECT_GT(Light, static_cast<std::ptrdiff_t>(Pixels.size() / 5)) << "see " << Picture;
    for (const FColor& C : Pixels)
    {
        ASSERT_EQ(C.A, 255) << "an opaque picture";
    }

    // Where each of the cast stands in the picture: all three in frame, and the one left standing
    // (the action's centre at the end of the film) drawn over his pelvis.
    const ARBLMovieCamera* Live = GM.Cameras[static_cast<size_t>(GM.LiveCamera)].Get();
    const FTransform View = Live->Capture->GetComponentTransform();
    const double Focal = (Width / 2.0) / std::tan(FMath::DegreesToRadians(Live->Capture->FOVAngle * 0.5));
    for (size_t Index = 0; Index < Marks.size(); ++Index)
    {
        SCOPED_TRACE(Index);
        const FVector Local = View.InverseTransformPositionNoScale(Marks[Index] + FVector(0.0, 0.0, 5.0));
        ASSERT_GT(Local.X, 0.0) << "ahead of the camera";
        const int32_t U = static_cast<int32_t>(Width / 2.0 + Local.Y / Local.X * Focal);
        const int32_t V = static_cast<int32_t>(Height / 2.0 - Local.Z / Local.X * Focal);
        EXPECT_TRUE(U >= 0 && U < Width && V >= 0 && V < Height) << U << ", " << V << ": see " << Picture;
        if (Index != 2)
        {
            continue;
        }
        int32_t Body = 0;
        int32_t Seen = 0;
        for (int32_t Y = std::max(V - 10, 0); Y <= std::min(V + 10, Height - 1); ++Y)
        {
            for (int32_t X = std::max(U - 10, 0); X <= std::min(U + 10, Width - 1); ++X)
            {
                const FColor& C = Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
                Body += std::max({C.R, C.G, C.B}) < 140 ? 1 : 0; // the dark grey body on the light floor
                ++Seen;
            }
        }
        EXPECT_GT(Body, Seen / 4) << "see " << Picture;
    }
}
