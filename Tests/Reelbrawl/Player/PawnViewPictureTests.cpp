#include "PawnTestFixture.h"
#include "Support/HeadlessPictures.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Render/CameraComponent.h"
#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"
#include "Render/TextRenderComponent.h"

#include "World/PrimitiveComponent.h"
#include "World/WorldModule.h"

#include "Core/MathUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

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

// The crosshair's ring and dot: near white, a little warm.
bool IsReticle(const FColor& C)
{
    return C.R > 200 && C.G > 195 && C.B > 170;
}

// Reticle-coloured pixels within 12 pixels of the view's centre (the ring is about 7 across).
int ReticlePixels(const std::vector<FColor>& Pixels, int Width, int Height)
{
    int Count = 0;
    for (int Y = Height / 2 - 12; Y <= Height / 2 + 12; ++Y)
    {
        for (int X = Width / 2 - 12; X <= Width / 2 + 12; ++X)
        {
            Count += IsReticle(Pixels[static_cast<size_t>(Y) * Width + X]) ? 1 : 0;
        }
    }
    return Count;
}

// At a flat screen the crosshair is what the lead aims by: a held riot shield or missile launcher
// reaches in front of it, yet it is drawn over them, as over bare hands and a pistol. The pictures
// stay in the test's working folder for a person to look at.
TEST_F(FPawnViewPicture, TheCrosshairShowsOverWhatTheDesktopHandHolds)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    GameMode()->StartTake();
    Game().Step(120); // the slate has swung out of the view
    auto* Reticle = dynamic_cast<UPrimitiveComponent*>(P->Crosshair->GetChildComponent(0));
    ASSERT_NE(Reticle, nullptr);
    const auto Draw = [&](const std::string& Name)
    {
        const std::string Path = (std::filesystem::current_path() / ("PawnCrosshair_" + Name + ".png")).string();
        FScreenshotRequest::RequestScreenshot(Path, true, false);
        Game().Step(1);
        std::vector<FColor> Pixels;
        int Width = 0;
        int Height = 0;
        EXPECT_TRUE(FRenderModule::ReadGameViewPixels(Pixels, Width, Height));
        return Width == 1280 && Height == 720 ? ReticlePixels(Pixels, Width, Height) : 0;
    };
    const int Bare = Draw("BareHands");
    EXPECT_GT(Bare, 12) << "the ring and dot over the stage";
    for (const ERBLWeapon Kind :
         {ERBLWeapon::Pistol, ERBLWeapon::RiotShield, ERBLWeapon::MissileLauncher, ERBLWeapon::Shotgun})
    {
        const std::string Name = RBLWeaponDisplayName(Kind);
        P->SetHandWeapon(1, Kind);
        Game().Step(2);
        EXPECT_GE(Draw(Name), Bare * 3 / 4) << Name;
    }
    // What the fault looked like: in the world's layer the shield hides it.
    P->SetHandWeapon(1, ERBLWeapon::RiotShield);
    Reticle->SetDepthPriorityGroup(SDPG_World);
    Game().Step(2);
    EXPECT_LT(Draw("RiotShieldUnderTheWorld"), Bare / 4) << "the shield no longer covers the view's centre";
}

// The director's edit at a flat screen, pointed at the rifleman, with the cut reason under the
// edit line: the title, its lines and the hover label apart and readable, the desktop hand behind
// the lines. The picture stays in the test's working folder for a person to look at.
TEST_F(FPawnViewPicture, TheEditsTitleAndHoverLabel)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    OpenTestStage();
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* P = Pawn();
    GM->StartTake();
    Game().Step(1);
    GM->EnterDirectorsEdit();
    GM->HintText = "Take 1 was cut: The lead was hit by GUNMAN";
    GM->HintSeconds = 1000.f;
    for (int Frame = 0; Frame < 60; ++Frame)
    {
        P->SetScriptedInput(false, false, false, true, FVector(2400.0, -150.0, 140.0));
        Game().Step(1);
    }
    ASSERT_EQ(GM->Hovered.Get() ? GM->Hovered->GetName() : "", "Rifleman");
    const std::string Path = (std::filesystem::current_path() / "PawnEditView.png").string();
    FScreenshotRequest::RequestScreenshot(Path, true, false);
    Game().Step(1);
    EXPECT_TRUE(FScreenshotRequest::LastWriteSucceeded());

    // The label's words are drawn where its glyphs lie, whatever stands between it and the lead.
    std::vector<FColor> Pixels;
    int Width = 0;
    int Height = 0;
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(Pixels, Width, Height));
    const UCameraComponent& Eye = *P->Camera;
    const double Focal = Width / 2.0 / std::tan(FMath::DegreesToRadians(Eye.FieldOfView / 2.0));
    const FBox Glyphs = P->HoverLabel->GetLocalBounds();
    int Left = Width;
    int Right = 0;
    int Top = Height;
    int Bottom = 0;
    for (const double Y : {Glyphs.Min.Y, Glyphs.Max.Y})
    {
        for (const double Z : {Glyphs.Min.Z, Glyphs.Max.Z})
        {
            const FVector D = P->HoverLabel->GetComponentTransform().TransformPosition(FVector(0.0, Y, Z)) -
                              Eye.GetComponentLocation();
            const double Depth = FVector::DotProduct(D, Eye.GetForwardVector());
            const int X = static_cast<int>(Width / 2.0 + Focal * FVector::DotProduct(D, Eye.GetRightVector()) / Depth);
            const int Up = static_cast<int>(Height / 2.0 - Focal * FVector::DotProduct(D, Eye.GetUpVector()) / Depth);
            Left = std::min(Left, X);
            Right = std::max(Right, X);
            Top = std::min(Top, Up);
            Bottom = std::max(Bottom, Up);
        }
    }
    ASSERT_TRUE(Left >= 0 && Right < Width && Top >= 0 && Bottom < Height) << Left << " " << Right << " " << Top;
    int Lit = 0;
    for (int Y = Top; Y <= Bottom; ++Y)
    {
        for (int X = Left; X <= Right; ++X)
        {
            const FColor C = Pixels[static_cast<size_t>(Y) * Width + X];
            Lit += std::min({C.R, C.G, C.B}) > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(Lit, 150) << "the label's words in " << Left << ".." << Right << " x " << Top << ".." << Bottom;
}
} // namespace
