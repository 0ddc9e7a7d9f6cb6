#include "CastTestFixture.h"
#include "Support/HeadlessPictures.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"

#include "World/PhysicsTypes.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/SkeletalMeshComponent.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The warehouse stage drawn headless from the lead's mark as a take begins: the four men of the
// deal stand on the set in their marker suits. The picture stays in the test's working folder for
// a person to look at.
using FCastPicture = THeadlessPictures<FCastTest, 1280, 720>;

TEST_F(FCastPicture, TheCastStandsOnTheWarehouseSet)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Scene02_Warehouse")) << Game().GetLastError();
    Game().Step(1);
    RollTake();
    Game().StepSeconds(2.0); // the slate has gone
    const std::string Path = (std::filesystem::current_path() / "CastWarehouse.png").string();
    std::filesystem::remove(Path);
    FScreenshotRequest::RequestScreenshot(Path, false, false);
    Game().Step(1);
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();
    std::vector<FColor> Pixels;
    int Width = 0;
    int Height = 0;
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(Pixels, Width, Height));
    ASSERT_EQ(Width, 1280);
    // All four men of the deal are on the set (how well each reads is FStagePicture's check).
    int Seen = 0;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode()->Enemies)
    {
        ARBLEnemy* E = Weak.Get();
        ASSERT_NE(E, nullptr);
        Seen += E->IsHidden() ? 0 : 1;
    }
    EXPECT_EQ(Seen, 4);
}
} // namespace

namespace
{
// The breach: the first man through the doors has reached his mark and aims at the lead (his
// first round is still to come), the second runs in behind him. The picture stays in the test's
// working folder.
TEST_F(FCastPicture, TheFirstMenThroughTheDoorsAim)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Scene07_Breach")) << Game().GetLastError();
    Game().Step(1);
    RollTake();
    StartAction();
    ASSERT_TRUE(StepUntil([&] { return Enemy("First")->bEngaged; }, 6.0));
    Game().StepSeconds(0.3);
    EXPECT_EQ(Enemy("First")->GetCurrentAnim(), Enemy("First")->AimAnim);
    EXPECT_FALSE(Enemy("Second")->bWaitingToEnter);
    EXPECT_EQ(Pawn()->HeartsLeft, 3);
    EXPECT_TRUE(Enemy("Third")->IsHidden()) << "the next men are still behind the doors";
    const std::string Path = (std::filesystem::current_path() / "CastBreach.png").string();
    std::filesystem::remove(Path);
    FScreenshotRequest::RequestScreenshot(Path, false, false);
    Game().Step(1);
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();
}
} // namespace

namespace
{
// A person's view of a scene stage as its take begins: sky above the set, the floor and the walls
// lit by the key light, and every cast member the lead can see reading clearly against what stands
// behind him, his gun too. Each one is checked by drawing the frame again without him (and then
// without his gun only) and comparing the pixels where he stands. The pictures stay in the test's
// working folder for a person to look at.
struct FStageShot
{
    const char* Map;
    int32_t MinCastInView;
};

class FStagePicture : public FCastPicture, public testing::WithParamInterface<FStageShot>
{
protected:
    struct FRect
    {
        int32_t Left = 0;
        int32_t Top = 0;
        int32_t Right = -1;
        int32_t Bottom = -1;
    };

    // The next frame's picture (headless, a frame is drawn for a screenshot: the scratch one is
    // removed again).
    std::vector<FColor> Draw(const std::string& Path = "")
    {
        const std::string Scratch = (std::filesystem::current_path() / "CastStage_scratch.png").string();
        FScreenshotRequest::RequestScreenshot(Path.empty() ? Scratch : Path, false, false);
        Game().Step(1);
        EXPECT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();
        std::filesystem::remove(Scratch);
        std::vector<FColor> Pixels;
        int W = 0;
        int H = 0;
        EXPECT_TRUE(FRenderModule::ReadGameViewPixels(Pixels, W, H));
        EXPECT_EQ(W, Width);
        EXPECT_EQ(H, Height);
        return Pixels;
    }

    // Where the world point lies in the last frame's picture; false behind the view.
    bool Project(const FVector& Point, double& OutX, double& OutY) const
    {
        const APlayerCameraManager* Camera = GetWorld()->GetFirstPlayerController()->PlayerCameraManager;
        const FRotator R = Camera->GetCameraRotation();
        const FVector D = Point - Camera->GetCameraLocation();
        const double Ahead = FVector::DotProduct(D, R.Vector());
        if (Ahead < 10.0)
        {
            return false;
        }
        const FQuat Q(R);
        const double Focal = Width * 0.5 / std::tan(Camera->GetFOVAngle() * 3.14159265358979 / 360.0);
        OutX = Width * 0.5 + FVector::DotProduct(D, Q.GetRightVector()) / Ahead * Focal;
        OutY = Height * 0.5 - FVector::DotProduct(D, Q.GetUpVector()) / Ahead * Focal;
        return true;
    }

    // The picture's rectangle round his bones (Margin pixels wider); empty when he is out of the view.
    FRect Bounds(const ARBLEnemy& E, int32_t Margin) const
    {
        FRect Out{Width, Height, -1, -1};
        for (const char* Bone : {"head", "hand_l", "hand_r", "foot_l", "foot_r", "pelvis", "upperarm_l", "upperarm_r"})
        {
            double X = 0.0;
            double Y = 0.0;
            if (!Project(E.Body->GetBoneLocation(Bone), X, Y))
            {
                return FRect{};
            }
            Out.Left = std::min(Out.Left, int32_t(X) - Margin);
            Out.Right = std::max(Out.Right, int32_t(X) + Margin);
            Out.Top = std::min(Out.Top, int32_t(Y) - Margin);
            Out.Bottom = std::max(Out.Bottom, int32_t(Y) + Margin);
        }
        Out.Left = std::max(Out.Left, 0);
        Out.Top = std::max(Out.Top, 60); // below the status line
        Out.Right = std::min(Out.Right, Width - 1);
        Out.Bottom = std::min(Out.Bottom, Height - 1);
        return Out.Right > Out.Left && Out.Bottom > Out.Top ? Out : FRect{};
    }

    // True when nothing stands between the view and his head, chest or hips.
    bool InSight(const ARBLEnemy& E) const
    {
        const FVector Eye = GetWorld()->GetFirstPlayerController()->PlayerCameraManager->GetCameraLocation();
        FCollisionQueryParams Params;
        Params.AddIgnoredActor(Pawn());
        for (const char* Bone : {"head", "spine_03", "pelvis"})
        {
            FHitResult Hit;
            if (!GetWorld()->LineTraceSingleByChannel(Hit, Eye, E.Body->GetBoneLocation(Bone), ECC_Visibility,
                                                      Params) ||
                Hit.GetActor() == &E)
            {
                return true;
            }
        }
        return false;
    }

    // Pixels inside the rectangle that differ between the two pictures, and their mean difference.
    static int32_t Changed(const std::vector<FColor>& A, const std::vector<FColor>& B, const FRect& Box,
                           double& OutMeanDifference)
    {
        int32_t Count = 0;
        double Sum = 0.0;
        for (int32_t Y = Box.Top; Y <= Box.Bottom; ++Y)
        {
            for (int32_t X = Box.Left; X <= Box.Right; ++X)
            {
                const FColor P = A[size_t(Y) * Width + X];
                const FColor Q = B[size_t(Y) * Width + X];
                const int Difference = std::abs(P.R - Q.R) + std::abs(P.G - Q.G) + std::abs(P.B - Q.B);
                if (Difference > 24)
                {
                    ++Count;
                    Sum += Difference;
                }
            }
        }
        OutMeanDifference = Count ? Sum / Count : 0.0;
        return Count;
    }

    static constexpr int32_t Width = 1280;
    static constexpr int32_t Height = 720;
};

TEST_P(FStagePicture, TheSetIsLitAndTheCastReadsClearly)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    const FStageShot Shot = GetParam();
    ASSERT_TRUE(Game().OpenMap(std::string("/Game/RBL/Maps/") + Shot.Map)) << Game().GetLastError();
    Game().Step(1);
    RollTake();
    // Close-combat men walk up to the lead as soon as the take rolls; the picture is of the cast as
    // laid out, so they hold their marks.
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode()->Enemies)
    {
        if (ARBLEnemy* E = Weak.Get(); E && E->bCloseCombat)
        {
            E->bPassive = true;
        }
    }
    Game().StepSeconds(2.0);        // the slate has gone
    Game().SetBeforeFrame(nullptr); // the lead stands still: the scene all but stops
    Game().Step(2);
    const std::string Path =
        (std::filesystem::current_path() / (std::string("CastStage_") + Shot.Map + ".png")).string();
    std::filesystem::remove(Path);
    const std::vector<FColor> Whole = Draw(Path);
    ASSERT_EQ(Whole.size(), size_t(Width) * Height);

    // Sky above (blue over red), and no black void anywhere: the floor and walls are lit.
    int32_t Sky = 0;
    int32_t Black = 0;
    for (int32_t Y = 0; Y < Height; ++Y)
    {
        for (int32_t X = 0; X < Width; ++X)
        {
            const FColor P = Whole[size_t(Y) * Width + X];
            Sky += Y >= 60 && Y < 140 && P.B > P.R + 20 && P.B > 90 ? 1 : 0;
            Black += P.R + P.G + P.B < 24 ? 1 : 0;
        }
    }
    EXPECT_GT(Sky, Width * 80 / 4) << "sky over a quarter of the band below the status line";
    EXPECT_LT(Black, Width * Height / 100) << "black pixels";

    // Each cast member in sight, then his gun: near men's guns show as guns, far men's as a few pixels.
    int32_t InView = 0;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode()->Enemies)
    {
        ARBLEnemy* E = Weak.Get();
        ASSERT_NE(E, nullptr);
        const FRect Tight = Bounds(*E, 0);
        const FRect Box = Bounds(*E, 8);
        if (E->IsHidden() || Box.Right < 0 || !InSight(*E))
        {
            continue;
        }
        ++InView;
        SCOPED_TRACE(E->GetName());
        const int32_t Area = (Tight.Right - Tight.Left + 1) * (Tight.Bottom - Tight.Top + 1);
        E->SetActorHiddenInGame(true);
        const std::vector<FColor> Without = Draw();
        E->SetActorHiddenInGame(false);
        double Contrast = 0.0;
        const int32_t Figure = Changed(Whole, Without, Box, Contrast);
        EXPECT_GT(Figure, std::max(Area / 10, 20)) << "his figure, in a box of " << Area << " pixels round his bones";
        EXPECT_GT(Contrast, 90.0) << "his figure against what stands behind him";
        if (E->Weapon && E->Weapon->IsVisible() && E->WeaponType != ERBLWeapon::None && !E->bCloseCombat &&
            !E->bUnarmed)
        {
            const bool bNear = FVector::Dist(E->GetActorLocation(), Pawn()->GetActorLocation()) < 2500.0;
            E->Weapon->SetHiddenInGame(true);
            const std::vector<FColor> Unarmed = Draw();
            E->Weapon->SetHiddenInGame(false);
            const int32_t Gun = Changed(Whole, Unarmed, Box, Contrast);
            EXPECT_GE(Gun, bNear ? 6 : 2) << "his gun";
            EXPECT_GT(Contrast, 60.0) << "his gun against what lies behind it";
        }
    }
    EXPECT_GE(InView, Shot.MinCastInView);
}

// Stages whose cast the lead sees from his mark (the sniper stages' scope draws a second view
// every frame, too slow for a test; the underpass's cast stands below the rail).
INSTANTIATE_TEST_SUITE_P(Stages, FStagePicture,
                         testing::Values(FStageShot{"L_Scene02_Warehouse", 4}, FStageShot{"L_Scene03_BarBrawl", 3},
                                         FStageShot{"L_Scene04_Rooftop", 3}, FStageShot{"L_Scene05_Showdown", 3},
                                         FStageShot{"L_Scene06_Crossfire", 3}, FStageShot{"L_Scene11_Boss", 1},
                                         FStageShot{"L_Scene14_EmptyHands", 3}, FStageShot{"L_Scene15_SwordCircle", 2}),
                         [](const testing::TestParamInfo<FStageShot>& Info) { return std::string(Info.param.Map); });
} // namespace

namespace
{
// THE BREACH in the director's edit, seen from the lead's mark: over each doorway its readout
// names who is due through it and when. THE UNDERPASS as its take runs: the VIP's car comes down
// the road toward the bridge. The pictures stay in the test's working folder for a person to look
// at.
TEST_F(FCastPicture, TheBreachReadoutsAndTheUnderpassCar)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Scene07_Breach")) << Game().GetLastError();
    Game().Step(1);
    GameMode()->EnterDirectorsEdit();
    Game().StepSeconds(0.5);
    std::string Path = (std::filesystem::current_path() / "CastBreachReadouts.png").string();
    std::filesystem::remove(Path);
    FScreenshotRequest::RequestScreenshot(Path, false, false);
    Game().Step(1);
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();

    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Scene08_Underpass")) << Game().GetLastError();
    Game().Step(1);
    RollTake();
    Game().StepSeconds(3.0);
    Path = (std::filesystem::current_path() / "CastUnderpassCar.png").string();
    std::filesystem::remove(Path);
    FScreenshotRequest::RequestScreenshot(Path, false, false);
    Game().Step(1);
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();
}
} // namespace
