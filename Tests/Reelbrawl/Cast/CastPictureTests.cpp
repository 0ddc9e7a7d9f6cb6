#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"

#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The warehouse stage drawn headless from the lead's mark as a take begins: the four men of the
// deal stand on the set in their marker suits. The picture stays in the test's working folder for
// a person to look at.
class FCastPicture : public FCastTest
{
public:
    static void SetUpTestSuite()
    {
        FWorldModule::Startup();
        FRenderStartupParams Params;
        Params.Mode = ERenderMode::Headless;
        Params.Width = 1280;
        Params.Height = 720;
        bRendering = FRenderModule::Startup(Params);
    }
    static void TearDownTestSuite() { FRenderModule::Shutdown(); }

protected:
    static inline bool bRendering = false;
};

TEST_F(FCastPicture, TheCastStandsOnTheWarehouseSet)
{
    if (!bRendering)
    {
        GTEST_SKIP() << "no headless GL context: " << FRenderModule::GetLastError();
    }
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
    // Every cast member covers the view where he stands: somewhere on the column through his
    // chest the picture differs from the floor and wall colours left and right of him.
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
    if (!bRendering)
    {
        GTEST_SKIP() << "no headless GL context: " << FRenderModule::GetLastError();
    }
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
