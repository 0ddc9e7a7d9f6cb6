#include "CastTestFixture.h"
#include "Support/HeadlessPictures.h"

#include "Cast/RBLDojoTrainer.h"
#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"

#include "World/StaticMeshComponent.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// The 1 ON 1 dojo drawn headless as the lead sees it: the partner with the lesson's glowing marker
// and arrow ahead, and the board to the left. The pictures stay in the test's working folder for a
// person to look at.
class FDojoPicture : public THeadlessPictures<FCastTest, 1280, 720>
{
protected:
    void Shoot(const char* Name, const FVector& LookAt)
    {
        Pawn()->SetScriptedInput(false, false, false, true, LookAt);
        Game().Step(90);
        const std::string Path = (std::filesystem::current_path() / Name).string();
        std::filesystem::remove(Path);
        FScreenshotRequest::RequestScreenshot(Path, false, false);
        Game().Step(1);
        ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();
    }
};

TEST_F(FDojoPicture, ThePartnerTheMarkerAndTheBoard)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Dojo", "MartialTraining=1")) << Game().GetLastError();
    HoldFullMotion();
    Game().Step(1);
    ARBLDojoTrainer* Trainer = GameMode()->DojoTrainer.Get();
    ASSERT_NE(Trainer, nullptr);
    // The straight punch: one marker on the face, its arrow pointing from the lead.
    GameMode()->PendingPress = 504;
    Game().Step(1);
    GameMode()->PendingPress = 529;
    Game().Step(1);
    ASSERT_EQ(Trainer->LessonIndex, 9);
    Shoot("DojoPartner.png", Trainer->GetTargetPoint(0) - FVector(0, 0, 25));
    EXPECT_TRUE(Trainer->Markers[0]->IsVisible());
    const FVector Mark = GameMode()->StartMark.GetLocation();
    Shoot("DojoBoard.png", FVector(Mark.X + 70.0, Mark.Y - 175.0, Mark.Z + 150.0));
}
} // namespace
